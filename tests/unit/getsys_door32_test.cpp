// DOOR32.SYS as tables of lines: what the BBSes write (line ends, a last line
// without its CR, extra lines, the handle, the comm type) in, session fields
// out, with the line it chooses.
#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "door/getsys/getsys.h"
#include "getsys_fixture.h"

namespace {

using getsys_test::Expect;
using getsys_test::ExpectFields;
using getsys_test::Flag;

// A socket door's DOOR32.SYS: telnet on descriptor 7, node 3.
const std::vector<std::string> kSocketDoor = {
    "2", "7", "115200", "Mystic BBS 1.12 A48", "42", "Jane Caller", "Janey", "50", "60", "1", "3",
};

std::vector<std::string> With(std::vector<std::pair<int, std::string>> changes,
                              std::vector<std::string> lines = kSocketDoor) {
  for (const auto& [n, text] : changes) lines[static_cast<size_t>(n - 1)] = text;
  return lines;
}

// Every field the format gives or sets, for the socket door above.
const std::vector<Expect> kSocketDoorFields = {
    {"format", "11"},
    {"line.ComPort", "1"},
    {"line.LocalMode", "false"},
    {"line.ConnectSpeed", "115200"},
    {"line.PortSpeed", "115200"},
    {"bbs.BbsSoftware", "Mystic BBS 1.12 A48"},
    {"caller.UserRecord", "42"},
    {"caller.IsSysop", "false"},
    {"caller.UserName", "Jane Caller"},
    {"caller.FirstName", "Jane"},
    {"caller.LastName", ""},
    {"caller.Alias", "Janey"},
    {"caller.SecurityLevel", "50"},
    {"supervision.MinutesLeft", "60"},
    {"term.Graphics", "true"},
    {"term.AnsiDetected", "false"},
    {"line.NodeNumber", "3"},
    {"line.DropLineHandle", "7"},
    {"line.DropLineStdio", "false"},
    {"sysop.LocalDisplay", "true"},
    {"supervision.LogonTime", "14:05"},
    {"supervision.LogonMinute", "845"},
    {"caller.TimesOn", "1"},
    {"caller.LastCallDate", "01-01-80"},
};

struct Case {
  const char* name;
  std::string bytes;
  std::vector<Expect> want;
  bool fossil = false;  // /FD on the command line
};

std::string Joined(const std::vector<std::string>& lines, const std::string& end) {
  std::string out;
  for (const std::string& l : lines) out += l + end;
  return out;
}

class Door32Test : public getsys_test::ReaderTest {
 protected:
  void RunTable(const std::vector<Case>& cases) {
    for (const Case& c : cases) {
      tw::DoorSession x(m);
      x.line.UseFossil = c.fossil;
      x.DropPath = Write("door32.sys", c.bytes);
      tw::ReadDoor32Sys(x);
      ExpectFields(x, c.want, c.name);
    }
  }
};

TEST_F(Door32Test, EveryLineEndingAndExtraLines) {
  std::string cr_lf_but_last = Joined(kSocketDoor, "\r\n");
  cr_lf_but_last.replace(cr_lf_but_last.size() - 2, 2, "\n");
  std::string no_last_end = Joined(kSocketDoor, "\n");
  no_last_end.pop_back();
  RunTable({
      {"CR LF", Joined(kSocketDoor, "\r\n"), kSocketDoorFields},
      {"LF only", Joined(kSocketDoor, "\n"), kSocketDoorFields},
      {"CR LF, the last line LF alone", cr_lf_but_last, kSocketDoorFields},
      {"no ending on the last line", no_last_end, kSocketDoorFields},
      {"lines after the eleventh", Joined(kSocketDoor, "\r\n") + "0\r\nextra line\r\n\r\n", kSocketDoorFields},
      {"blanks around the values",
       Joined({" 2 ", "  7", "115200 ", "Mystic BBS 1.12 A48  ", " 42", " Jane Caller ", "Janey ", "50", " 60", "1 ",
               " 3"},
              "\r\n"),
       kSocketDoorFields},
  });
}

TEST_F(Door32Test, TheLineFromTheCommTypeAndTheHandle) {
  auto line = [](const char* local, const char* port, const char* speed, const char* handle, const char* stdio) {
    return std::vector<Expect>{{"line.LocalMode", Flag(local)}, {"line.ComPort", port},
                               {"line.ConnectSpeed", speed},    {"line.PortSpeed", speed},
                               {"line.DropLineHandle", handle}, {"line.DropLineStdio", Flag(stdio)}};
  };
  auto file = [](std::vector<std::pair<int, std::string>> changes) { return Joined(With(changes), "\n"); };
  RunTable({
      {"telnet on a descriptor", file({}), line("0", "1", "115200", "7", "0")},
      {"telnet on descriptor 0", file({{2, "0"}}), line("0", "1", "115200", "0", "0")},
      {"telnet without a handle: standard I/O", file({{2, "-1"}}), line("0", "1", "115200", "-1", "1")},
      {"serial on a descriptor", file({{1, "1"}, {2, "5"}, {3, "38400"}}), line("0", "1", "38400", "5", "0")},
      {"serial without a handle: the port's device", file({{1, "1"}, {2, "-1"}}), line("0", "1", "115200", "-1", "0")},
      {"local", file({{1, "0"}, {2, "0"}}), line("1", "0", "LOCAL", "-1", "0")},
      {"local with a handle is still local", file({{1, "0"}, {2, "5"}}), line("1", "0", "LOCAL", "-1", "0")},
      // A BBS that runs its stdio doors on a pty and writes comm type 0 for
      // them: /FD says the caller is there.
      {"comm type 0 with /FD is the caller on standard I/O", file({{1, "0"}, {2, "0"}}),
       line("0", "1", "115200", "-1", "0"), true},
      {"a comm type no BBS writes: no descriptor", file({{1, "3"}, {2, "9"}}), line("0", "1", "115200", "-1", "0")},
  });
}

// A handle is a plain decimal number, a minus sign allowed. Anything else
// names no descriptor (not the one its first digits would read as): it is
// kept to be named when the line is refused, its control bytes shown as "?".
TEST_F(Door32Test, AHandleThatIsNoPlainNumberNamesNoDescriptor) {
  auto file = [](std::string handle) { return Joined(With({{2, std::move(handle)}}), "\r\n"); };
  auto line = [](const char* handle, const char* stdio, const char* bad) {
    return std::vector<Expect>{
        {"line.DropLineHandle", handle}, {"line.DropLineStdio", Flag(stdio)}, {"line.DropLineBadHandle", bad}};
  };
  RunTable({
      {"7", file("7"), line("7", "0", "none")},
      {"007", file("007"), line("7", "0", "none")},
      {"-1", file("-1"), line("-1", "1", "none")},
      {"blanks around it", file("  7 "), line("7", "0", "none")},
      {"3x", file("3x"), line("-1", "0", "\"3x\"")},
      {"+3", file("+3"), line("-1", "0", "\"+3\"")},
      {"0x3", file("0x3"), line("-1", "0", "\"0x3\"")},
      {"3.0", file("3.0"), line("-1", "0", "\"3.0\"")},
      {"two numbers", file("3 4"), line("-1", "0", "\"3 4\"")},
      {"a minus alone", file("-"), line("-1", "0", "\"-\"")},
      {"an empty line", file(""), line("-1", "0", "\"\"")},
      {"control bytes and length", file("\x1b[2J" + std::string(30, '9')),
       line("-1", "0", "\"?[2J9999999999999999...\"")},
      {"a local session reads no handle", Joined(With({{1, "0"}, {2, "3x"}}), "\n"), line("-1", "0", "none")},
  });
}

TEST_F(Door32Test, TheCallersFacts) {
  auto file = [](std::vector<std::pair<int, std::string>> changes) { return Joined(With(changes), "\r\n"); };
  RunTable({
      {"user record 1 is the sysop", file({{5, "1"}}), {{"caller.UserRecord", "1"}, {"caller.IsSysop", "true"}}},
      {"a local session is the sysop's", file({{1, "0"}}), {{"caller.IsSysop", "true"}}},
      {"a one-word name in lower case", file({{6, "sysop"}}), {{"caller.UserName", "sysop"}, {"caller.FirstName", ""}}},
      {"no alias", file({{7, ""}}), {{"caller.Alias", ""}, {"caller.UserName", "Jane Caller"}}},
      {"emulation 0 is plain text", file({{10, "0"}}), {{"term.Graphics", "false"}}},
      {"emulation 2 (Avatar)", file({{10, "2"}}), {{"term.Graphics", "true"}}},
      {"emulation 4 (all)", file({{10, "4"}}), {{"term.Graphics", "true"}}},
      {"node 0 is node 1", file({{11, "0"}}), {{"line.NodeNumber", "1"}}},
      {"no node line",
       Joined({"2", "7", "115200", "x", "42", "Jane Caller", "Janey", "50", "60", "1"}, "\r\n"),
       {{"line.NodeNumber", "1"}, {"term.Graphics", "true"}}},
      {"numbers past 16 bits saturate",
       file({{5, "70000"}, {9, "40000"}, {11, "99999"}}),
       {{"caller.UserRecord", "32767"},
        {"supervision.MinutesLeft", "32767"},
        {"supervision.MinutesLeftBeyond", "7233"},
        {"line.NodeNumber", "32767"}}},
      {"a security level past 16 bits is kept", file({{8, "70000"}}), {{"caller.SecurityLevel", "70000"}}},
  });
}

TEST_F(Door32Test, LogonIsNow) {
  clock.SetTime({0, 7, 59});
  tw::DoorSession x(m);
  x.DropPath = Write("DOOR32.SYS", Joined(kSocketDoor, "\r\n"));
  tw::ReadDoor32Sys(x);
  ExpectFields(x, {{"supervision.LogonTime", "00:07"}, {"supervision.LogonMinute", "7"}}, "after midnight");
}

}  // namespace
