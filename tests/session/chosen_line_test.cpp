// A drop file that says the caller is local (port 0, a LOCAL or 0 speed,
// DOOR32.SYS comm type 0), in every format: the session is local unless the
// sysop named the caller's line, with /FD or with TACKWALL_COM<n> for the
// drop file's port; then it is remote on that line, the caller gets the
// door's bytes and a hang-up ends the session.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

std::string Fixture(const std::string& name) { return TestData("roundtrip/" + name); }

// A text file with line n (from 1) replaced, its lines ended by CR LF.
std::string WithLine(const std::string& bytes, size_t n, const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
  lines.at(n - 1) = text;
  std::string out;
  for (const std::string& l : lines) out += l + "\r\n";
  return out;
}

std::string WithBytes(std::string bytes, size_t offset, const std::string& put) {
  return bytes.replace(offset, put.size(), put);
}

struct LocalDrop {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // name, bytes
  std::string config_line1;
  int port;                      // the drop file's port, whose variable names the line
  bool sysop;                    // the caller counts as the sysop in the local session
  std::string config_tail = {};  // configuration lines 5 and 6 (GTUSER.BBS)
};

std::vector<LocalDrop> LocalDrops() {
  const std::string pcboard_sys = WithBytes(Fixture("PCBOARD.SYS"), 18, "LOCAL");
  const std::vector<std::pair<std::string, std::string>> pcboard = {{"PCBOARD.DAT", Fixture("PCBOARD.DAT")},
                                                                    {"MAIN/USERS", Fixture("MAIN/USERS")}};
  auto with = [](std::vector<std::pair<std::string, std::string>> files,
                 const std::vector<std::pair<std::string, std::string>>& more) {
    files.insert(files.end(), more.begin(), more.end());
    return files;
  };
  return {
      {"DOOR.SYS on COM0:", {{"DOOR.SYS", WithLine(Fixture("DOOR.SYS"), 1, "COM0:")}}, "DOOR.SYS", 0, false},
      {"DOOR.SYS on LOCAL", {{"DOOR.SYS", WithLine(Fixture("DOOR.SYS"), 1, "LOCAL")}}, "DOOR.SYS", 0, false},
      {"CALLINFO.BBS on COM0",
       {{"CALLINFO.BBS", WithLine(Fixture("CALLINFO.BBS"), 29, "COM0")}},
       "CALLINFO.BBS",
       0,
       false},
      {"CALLINFO.BBS at the local speed code",
       {{"CALLINFO.BBS", WithLine(Fixture("CALLINFO.BBS"), 2, "5")}},
       "CALLINFO.BBS",
       2,
       false},
      {"USERINFO.DAT at LOCAL beside a DOOR.SYS on COM0:",
       {{"USERINFO.DAT", WithLine(Fixture("USERINFO.DAT"), 2, "LOCAL")},
        {"DOOR.SYS", WithLine(Fixture("DOOR.SYS"), 1, "COM0:")}},
       "USERINFO.DAT",
       0,
       false},
      {"DORINFO1.DEF on COM0",
       {{"DORINFO1.DEF", WithLine(Fixture("DORINFO1.DEF"), 4, "COM0")}},
       "DORINFO1.DEF",
       0,
       true},
      {"SFDOORS.DAT at speed 0", {{"SFDOORS.DAT", WithLine(Fixture("SFDOORS.DAT"), 5, "0")}}, "SFDOORS.DAT", 2, false},
      {"TRIBBS.SYS at speed 0", {{"TRIBBS.SYS", WithLine(Fixture("TRIBBS.SYS"), 13, "0")}}, "TRIBBS.SYS", 2, false},
      {"GTUSER.BBS at LOCAL",
       {{"GTUSER.BBS", "0 ALICE MORROW X LOCAL ANSI 05-17-96 45 60 13:50\r\n"}},
       "GTUSER.BBS",
       2,
       false,
       "2\r\n3\r\n"},
      {"DOOR32.SYS of comm type 0",
       {{"DOOR32.SYS", "0\r\n0\r\n38400\r\nBBS 1.0\r\n7\r\nALICE MORROW\r\nAli\r\n110\r\n45\r\n1\r\n3\r\n"}},
       "DOOR32.SYS",
       1,
       true},
      {"PCBOARD.SYS at LOCAL", with({{"PCBOARD.SYS", pcboard_sys}}, pcboard), "PCBOARD.SYS", 2, false},
      {"USERS.SYS beside a PCBOARD.SYS at LOCAL",
       with({{"USERS.SYS", Fixture("USERS-258.SYS")}, {"PCBOARD.SYS", pcboard_sys}}, pcboard), "USERS.SYS", 2, false},
  };
}

enum class Chosen { kNothing, kSwitch, kPortVariable };

// One session: start-up, the ANSI probe and, on a line, the caller's hang-up.
void Session(const LocalDrop& d, Chosen chosen) {
  const std::string probe = E("[6n");
  TempDir dir;
  Harness h;
  for (const auto& [name, bytes] : d.files) dir.Write(name, bytes);
  dir.Write("DOOR.CFG", d.config_line1 + "\r\nTack BBS\r\nPat\r\nSysop\r\n" + d.config_tail);
  const std::string variable = "TACKWALL_COM" + std::to_string(d.port);
  if (chosen == Chosen::kPortVariable) h.env[variable] = "telnet:3";
  // Another port's variable names nothing for this drop file.
  h.env["TACKWALL_COM" + std::to_string(d.port + 1)] = "telnet:4";
  DoorSession& s = h.Start(chosen == Chosen::kSwitch ? "DOOR.CFG /FD" : "DOOR.CFG");
  DoorDetectTerminal(s);
  if (chosen == Chosen::kNothing) {
    EXPECT_TRUE(s.line.LocalMode);
    EXPECT_TRUE(h.opener->requests.empty());
    EXPECT_EQ(s.caller.IsSysop, d.sysop ? 1 : 0);
    EXPECT_EQ(s.m.describe().line, "local");
    EXPECT_EQ(h.line->Sent(), "");
    return;
  }
  EXPECT_FALSE(s.line.LocalMode);
  EXPECT_FALSE(s.caller.IsSysop);  // a caller on a line is no sysop at the keyboard
  ASSERT_EQ(h.opener->requests.size(), 1u);
  EXPECT_EQ(h.opener->requests[0].port, d.port);
  EXPECT_EQ(h.opener->requests[0].fossil, chosen == Chosen::kSwitch);
  EXPECT_NE(s.m.describe().line, "local");
  EXPECT_EQ(h.line->Sent().substr(0, probe.size()), probe);  // the caller is asked for ANSI
  h.line->Wait(1).HangUp();
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1}); }), 0);
  EXPECT_EQ(h.Text(10, 20, 16), "Carrier lost ...");
}

TEST(ChosenLine, ALineTheSysopNamedIsTheCallersOverALocalDropFile) {
  for (const LocalDrop& d : LocalDrops()) {
    for (Chosen chosen : {Chosen::kNothing, Chosen::kSwitch, Chosen::kPortVariable}) {
      const char* how = chosen == Chosen::kNothing ? "nothing" : chosen == Chosen::kSwitch ? "/FD" : "TACKWALL_COM";
      SCOPED_TRACE(std::string(d.what) + ", the line named by " + how);
      Session(d, chosen);
    }
  }
}

}  // namespace
}  // namespace tw::test
