// What the sysop is told when the door ends through the error trap or a
// refused start: one plain line naming what failed and where, left on the
// sysop's terminal after the door's last printed line and given to standard
// error. An orderly end tells nothing.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "board/app.h"
#include "door/door.h"
#include "platform/files/files.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& rel) { return TestData("drop/" + rel); }

const char kConfig[] = "NODE1\\DOOR.SYS\r\nTest BBS\r\nJane\r\nSysop\r\n";

struct FailureCase {
  const char* what;
  std::function<void(const TempDir&, Harness&)> files;
  std::string tail;
  std::string failure;  // "~" stands for the test's directory
  std::string last_printed;
};

void PrintTo(const FailureCase& c, std::ostream* os) { *os << c.what; }

class FailureLine : public testing::TestWithParam<FailureCase> {};

TEST_P(FailureLine, NamesWhatFailedAndWhere) {
  const FailureCase& c = GetParam();
  TempDir dir;
  Harness h;
  std::vector<std::string> told;
  h.machine.tell_standard_error = [&](const std::string& line) { told.push_back(line); };
  c.files(dir, h);
  h.machine.command_tail = c.tail;
  ASSERT_EQ(RunBoardProgram(h.machine), 0);

  std::string want = c.failure;
  if (size_t at = want.find('~'); at != std::string::npos) want.replace(at, 1, fs::canonical(dir.path()).string());
  EXPECT_EQ(h.machine.failure, want);
  EXPECT_EQ(h.keys->farewell_, want);
  EXPECT_TRUE(h.keys->closed_);
  EXPECT_EQ(told, std::vector<std::string>{want});
  // The text the sysop's terminal keeps above it: what the door printed last.
  const pf::LocalScreen& scr = h.keys->Painted();
  const pf::LocalScreen::Printed p = scr.LastPrinted();
  ASSERT_NE(p.row, 0);
  EXPECT_EQ(scr.RowText(p.row).substr(static_cast<size_t>(p.from - 1), static_cast<size_t>(p.to - p.from + 1)),
            c.last_printed);
  // Nothing of the files' contents, nothing for the caller.
  EXPECT_EQ(want.find("SECRET"), std::string::npos);
  EXPECT_EQ(h.line->Sent(), "");
}

const FailureCase kFailureCases[] = {
    {"no SETUP.DAT", [](const TempDir&, Harness&) {}, "LOCAL", "tackwall: ~/SETUP.DAT: file not found (error 53)",
     "File not found  Aborting......."},
    {"no configuration file", [](const TempDir&, Harness&) {}, "door.cfg",
     "tackwall: ~/DOOR.CFG: file not found (error 53)", "File not found  Aborting......."},
    {"no configuration directory", [](const TempDir&, Harness&) {}, "nowhere\\door.cfg",
     "tackwall: ~/NOWHERE/DOOR.CFG (NOWHERE\\DOOR.CFG): path not found (error 76)", "Path not found  Aborting......."},
    {"a short configuration file, found in another case",
     [](const TempDir& d, Harness&) { d.Write("door.cfg", "NODE1\\DOOR.SYS\r\nTest BBS\r\n"); }, "DOOR.CFG",
     "tackwall: ~/door.cfg (DOOR.CFG): input past end (error 62)", "Input Past End  Aborting......."},
    {"no drop file",
     [](const TempDir& d, Harness&) {
       d.Write("DOOR.CFG", kConfig);
       d.Write("node1/other", "");
     },
     "DOOR.CFG", "tackwall: ~/node1/DOOR.SYS (NODE1\\DOOR.SYS): file not found (error 53)",
     "File not found  Aborting......."},
    // A drop path with a variable put in empty names a file that is not
    // there for that reason, and the failure says so.
    {"a drop path whose variable is empty",
     [](const TempDir& d, Harness&) { d.Write("DOOR.CFG", "node%SBBSNNUM%\\door32.sys\r\nBBS\r\nJane\r\nSysop\r\n"); },
     "DOOR.CFG",
     "tackwall: ~/NODE/DOOR32.SYS (NODE\\DOOR32.SYS): file not found: %SBBSNNUM% in the drop path is empty (error 53)",
     "File not found  Aborting......."},
    {"a drop path whose variables are empty",
     [](const TempDir& d, Harness& h) {
       d.Write("DOOR.CFG", "%PCBDRIVE%%BBS%/node%SBBSNNUM%/door.sys\r\nBBS\r\nJane\r\nSysop\r\n");
       h.env["BBS"] = "/bbs";
     },
     "DOOR.CFG",
     "tackwall: /bbs/NODE/DOOR.SYS: file not found: %PCBDRIVE%, %SBBSNNUM% in the drop path are empty (error 53)",
     "File not found  Aborting......."},
    {"a drop path whose variable is set",
     [](const TempDir& d, Harness& h) {
       d.Write("DOOR.CFG", "node%SBBSNNUM%\\door32.sys\r\nBBS\r\nJane\r\nSysop\r\n");
       h.env["SBBSNNUM"] = "7";
     },
     "DOOR.CFG", "tackwall: ~/NODE7/DOOR32.SYS (NODE7\\DOOR32.SYS): file not found (error 53)",
     "File not found  Aborting......."},
    {"the caller's line cannot be opened",
     [](const TempDir& d, Harness& h) {
       d.Write("DOOR.CFG", kConfig);
       d.Write("node1/door.sys", Fixture("doorsys/full.sys"));
       h.opener->fail = true;
     },
     "DOOR.CFG", "tackwall: TACKWALL_COM2=fake: device unavailable (error 68)", "Device unavailable  Aborting......."},
    {"an unreadable GTUSER.BBS, its contents kept to itself",
     [](const TempDir& d, Harness&) {
       d.Write("DOOR.CFG", "GTUSER.BBS\r\nTest BBS\r\nJane\r\nSysop\r\n1\r\n1\r\n");
       d.Write("GTUSER.BBS", "A SECRET SMITH SY 19200\r\n");
     },
     "DOOR.CFG", "tackwall: ~/GTUSER.BBS: illegal function call (error 5)", "Illegal Function Call  Aborting......."},
    // What the door refuses to open: a link (the file it leads to is never
    // read), a file far longer than its kind (never read whole).
    {"a drop file that is a symbolic link",
     [](const TempDir& d, Harness&) {
       d.Write("DOOR.CFG", kConfig);
       d.Write("elsewhere/SECRET", Fixture("doorsys/full.sys"));
       fs::create_directory(fs::path(d.path()) / "node1");
       fs::create_symlink("../elsewhere/SECRET", fs::path(d.path()) / "node1/DOOR.SYS");
     },
     "DOOR.CFG", "tackwall: ~/node1/DOOR.SYS (NODE1\\DOOR.SYS) is a symbolic link: path/file access error (error 75)",
     "Path/File access error  Aborting......."},
    {"a drop file longer than any drop file",
     [](const TempDir& d, Harness&) {
       d.Write("DOOR.CFG", kConfig);
       d.Write("node1/door.sys", Fixture("doorsys/full.sys"));
       fs::resize_file(fs::path(d.path()) / "node1/door.sys", (1 << 20) + 1);
     },
     "DOOR.CFG",
     "tackwall: ~/node1/door.sys (NODE1\\DOOR.SYS) is 1048577 bytes, more than the 1048576 the door reads of it: "
     "path/file access error (error 75)",
     "Path/File access error  Aborting......."},
    {"no configuration path", [](const TempDir&, Harness&) {}, "",
     "tackwall: no configuration file given (tackwall CONFIGFILE, or tackwall LOCAL; see tackwall --help)",
     "No Configuration file has been specified!"},
    {"a drop file of no known kind",
     [](const TempDir& d, Harness&) { d.Write("DOOR.CFG", "c:\\bbs\\exitinfo.bbs\r\nTest BBS\r\nJane\r\nSysop\r\n"); },
     "DOOR.CFG",
     "tackwall: ~/DOOR.CFG: line 1 names no drop file the door reads (\"C:\\BBS\\EXITINFO.BBS\"; it must end in "
     "DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS, USERINFO.DAT, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS, "
     "PCBOARD.SYS or USERS.SYS)",
     "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS."},
    {"--drop naming a drop file of no known kind",
     [](const TempDir& d, Harness&) { d.Write("DOOR.CFG", "door.sys\r\nTest BBS\r\nJane\r\nSysop\r\n"); },
     "DOOR.CFG --drop /bbs/exitinfo.bbs",
     "tackwall: --drop: names no drop file the door reads (\"/BBS/EXITINFO.BBS\"; it must end in DOOR.SYS, "
     "DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS, USERINFO.DAT, SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS, PCBOARD.SYS or "
     "USERS.SYS)",
     "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS."},
};

INSTANTIATE_TEST_SUITE_P(Ends, FailureLine, testing::ValuesIn(kFailureCases),
                         [](const testing::TestParamInfo<FailureCase>& info) {
                           std::string name;
                           for (const char* p = info.param.what; *p; ++p)
                             if (std::isalnum(static_cast<unsigned char>(*p))) name += *p;
                           return name;
                         });

TEST(FailureLineOrderlyEnd, TellsNothing) {
  TempDir dir;
  dir.Write("SETUP.DAT", "\r\nname\r\n\r\n\r\n");
  Harness h;
  int told = 0;
  h.machine.tell_standard_error = [&](const std::string&) { ++told; };
  // F8 after the menu's flush of typed-ahead keys, so that F8 ends it, not
  // the keyboard time-out.
  h.keys->Type("\r").Snap("menu").Press(pf::key::kF8);
  h.machine.command_tail = "LOCAL";
  ASSERT_EQ(RunBoardProgram(h.machine), 0);
  EXPECT_EQ(h.log->Lines().back(), "node 1 end: caller \"SysOp\", line local, the sysop ended it (F8)");
  EXPECT_EQ(h.machine.failure, "");
  EXPECT_EQ(h.keys->farewell_, "");
  EXPECT_EQ(told, 0);
  // F8 at the menu prints over the menu's rows: the last printed text is
  // the line alone, not the menu's cells after it.
  const pf::LocalScreen& scr = h.keys->Painted();
  const pf::LocalScreen::Printed p = scr.LastPrinted();
  ASSERT_NE(p.row, 0);
  EXPECT_EQ(p.from, 1);
  EXPECT_EQ(scr.RowText(p.row).substr(0, static_cast<size_t>(p.to)), "Returning you to DOS");
}

TEST(FailureLineDirectTrap, NamesTheErrorAndItsLocation) {
  TempDir dir;
  Harness h;
  DoorSession& s = h.Remote();
  EXPECT_EQ(h.Ends([&] { DoorErrorTrap(s, 57, 50); }), 0);
  EXPECT_EQ(h.machine.failure, "tackwall: device I/O error (error 57, location 50)");
  Harness again;
  DoorSession& s2 = again.Remote();
  EXPECT_EQ(again.Ends([&] { DoorErrorTrap(s2, pf::DosError(75, "open X", 0, "/srv/x")); }), 0);
  EXPECT_EQ(again.machine.failure, "tackwall: /srv/x: path/file access error (error 75)");
  // What the system said follows what failed; DFRAME.ERR keeps its line.
  Harness third;
  DoorSession& s3 = third.Remote();
  EXPECT_EQ(
      third.Ends([&] { DoorErrorTrap(s3, pf::DosError(68, "open", 0, "TACKWALL_COM1=/dev/ttyS9", "no such file")); }),
      0);
  EXPECT_EQ(third.machine.failure, "tackwall: TACKWALL_COM1=/dev/ttyS9: device unavailable: no such file (error 68)");
  EXPECT_EQ(third.log->Lines(), std::vector<std::string>{"node 1 failure: TACKWALL_COM1=/dev/ttyS9: device "
                                                         "unavailable: no such file (error 68)"});
  EXPECT_EQ(dir.Read("DFRAME.ERR"),
            "RovaRiduv: ERROR #  57  in Line 50  ON 05-17-1996 AT 14:05:10\r\n"
            "RovaRiduv: ERROR #  75  in Line 0  ON 05-17-1996 AT 14:05:10\r\n"
            "RovaRiduv: ERROR #  68  in Line 0  ON 05-17-1996 AT 14:05:10\r\n");
}

// With no word on the command line the door shows why it cannot start, and
// standard error gets the failure and then the usage, even where the sysop's
// terminal has the failure already.
TEST(FailureLineUsage, FollowsTheFailureOnStandardError) {
  TempDir dir;
  Harness h;
  std::vector<std::string> told, written;
  h.machine.tell_standard_error = [&](const std::string& line) { told.push_back(line); };
  h.machine.write_standard_error = [&](const std::string& text) { written.push_back(text); };
  h.machine.usage = "Usage: tackwall CONFIGFILE";
  h.machine.command_tail = "";
  ASSERT_EQ(RunBoardProgram(h.machine), 0);
  const std::string failure =
      "tackwall: no configuration file given (tackwall CONFIGFILE, or tackwall LOCAL; see tackwall --help)";
  EXPECT_EQ(told, std::vector<std::string>{failure});
  EXPECT_EQ(written, std::vector<std::string>{"Usage: tackwall CONFIGFILE"});
  EXPECT_EQ(h.keys->farewell_, failure);
  EXPECT_EQ(h.log->Lines(), std::vector<std::string>{"failure: " + failure.substr(10)});
  EXPECT_FALSE(dir.Exists("DFRAME.ERR"));
}

}  // namespace
}  // namespace tw::test
