// What the sysop's log gets of a session, line for line: its start and end
// with the node, the caller and the line, every failure with its subject and
// cause, and the notes on what the door read otherwise than written (a short
// drop file, a data directory without its separator). Nothing in a line can
// begin another.
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>
#include <vector>

#include "board/app.h"
#include "door/door.h"
#include "door/text.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return TestData("roundtrip/" + name); }

// The first n lines of a text file, each ended by CR LF.
std::string FirstLines(const std::string& bytes, size_t n) {
  std::string out;
  std::istringstream in(bytes);
  for (std::string line; n > 0 && std::getline(in, line); --n) {
    if (!line.empty() && line.back() == '\r') line.pop_back();
    out += line + "\r\n";
  }
  return out;
}

std::string Here(const TempDir& d) { return fs::canonical(d.path()).string(); }

}  // namespace
}  // namespace tw::test

namespace pf {
void PrintTo(const FakeLog::Entry& e, std::ostream* os) { *os << static_cast<int>(e.level) << ": " << e.line; }
}  // namespace pf

namespace tw::test {
namespace {

TEST(SysopLog, ALocalSessionFromStartToEnd) {
  TempDir dir;
  dir.Write("SETUP.DAT", "\r\nname\r\n\r\n\r\n");
  Harness h;
  h.keys->Type("\r").Snap("menu").Press(pf::key::kF8);  // past the menu's flush of typed-ahead keys
  h.machine.command_tail = "LOCAL";
  ASSERT_EQ(RunBoardProgram(h.machine), 0);
  EXPECT_EQ(h.log->entries,
            (std::vector<pf::FakeLog::Entry>{
                {pf::EventLog::Level::kInfo, "node 1 start: caller \"SysOp\", line local"},
                {pf::EventLog::Level::kInfo, "node 1 end: caller \"SysOp\", line local, the sysop ended it (F8)"}}));
}

TEST(SysopLog, AnErrorIsLoggedBetweenTheStartAndTheEnd) {
  TempDir dir;
  Harness h;
  h.keys->Type("\r");
  h.machine.command_tail = "LOCAL";
  ASSERT_EQ(RunBoardProgram(h.machine), 0);
  EXPECT_EQ(h.log->entries,
            (std::vector<pf::FakeLog::Entry>{
                {pf::EventLog::Level::kInfo, "node 1 start: caller \"SysOp\", line local"},
                {pf::EventLog::Level::kError, "node 1 failure: " + Here(dir) + "/SETUP.DAT: file not found (error 53)"},
                {pf::EventLog::Level::kInfo, "node 1 end: caller \"SysOp\", line local, error 53"}}));
  // DFRAME.ERR as it always was.
  EXPECT_EQ(dir.Read("DFRAME.ERR"), "RovaRiduv: ERROR #  53  in Line 0  ON 05-17-1996 AT 14:05:09\r\n");
}

// A caller's name and a path come from elsewhere: what they hold is shown,
// never written, so neither can end the line or forge another.
TEST(SysopLog, ControlBytesOfANameOrAPathAreShown) {
  TempDir dir;
  std::string drop = Fixture("DOOR.SYS");
  drop.replace(drop.find("ALICE MORROW"), 12, "EVE\x1b[2J\x08\x7fnode 9 end");
  dir.Write("DOOR.SYS", drop);
  dir.Write("DOOR.CFG", "DOOR.SYS\r\nTack BBS\r\nPat\r\nSysop\r\n");
  Harness h;
  h.Start("DOOR.CFG");
  EXPECT_EQ(h.log->Lines(), std::vector<std::string>{"node 3 start: caller \"EVE^[[2J^H^?node 9 end\", line none, "
                                                     "drop file " +
                                                     Here(dir) + "/DOOR.SYS"});

  Harness again;
  dir.Write("DOOR.CFG", "X\x1b]0;owned\x07\\DOOR.SYS\r\nTack BBS\r\nPat\r\nSysop\r\n");
  again.machine.command_tail = "DOOR.CFG";
  ASSERT_EQ(RunBoardProgram(again.machine), 0);
  EXPECT_EQ(again.log->Lines(), std::vector<std::string>{"failure: " + Here(dir) +
                                                         "/X^[]0;OWNED^G/DOOR.SYS (X^[]0;OWNED^G\\DOOR.SYS): file "
                                                         "not found (error 53)"});
}

// A text drop file of fewer lines than its kind is read as before, the
// missing lines empty; the log says which file it was and what it had.
TEST(SysopLog, AShortDropFileIsNoted) {
  struct Case {
    const char* file;  // named so in DOOR.CFG
    std::string full;
    size_t lines;
    const char* beside = nullptr;  // a DOOR.SYS read before it
  };
  const std::string door32 = "2\r\n7\r\n115200\r\nBBS 1.0\r\n42\r\nJane Caller\r\nJaney\r\n50\r\n60\r\n1\r\n3\r\n";
  const Case cases[] = {
      {"DOOR.SYS", Fixture("DOOR.SYS"), 52},
      {"CALLINFO.BBS", Fixture("CALLINFO.BBS"), 36},
      {"DORINFO1.DEF", Fixture("DORINFO1.DEF"), 13},
      {"SFDOORS.DAT", Fixture("SFDOORS.DAT"), 33},
      {"TRIBBS.SYS", Fixture("TRIBBS.SYS"), 18},
      {"DOOR32.SYS", door32, 11},
      {"USERINFO.DAT", Fixture("USERINFO.DAT"), 19, "DOOR.SYS"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.file);
    for (size_t had : {c.lines, c.lines - 1, size_t{1}}) {
      SCOPED_TRACE(had);
      TempDir dir;
      dir.Write("DOOR.CFG", std::string(c.file) + "\r\nTack BBS\r\nPat\r\nSysop\r\n");
      dir.Write(c.file, FirstLines(c.full, had));
      if (c.beside) dir.Write(c.beside, Fixture(c.beside));
      Harness h;
      DoorSession& s = h.Start("DOOR.CFG");
      std::vector<std::string> notes;
      for (const std::string& l : h.log->Lines())
        if (l.find("note: ") != std::string::npos) notes.push_back(l);
      if (had == c.lines) {
        EXPECT_EQ(notes, std::vector<std::string>{});
      } else {
        EXPECT_EQ(notes, std::vector<std::string>{
                             (s.line.NodeNumber > 0 ? "node " + Num(s.line.NodeNumber) + " " : std::string()) +
                             "note: " + Here(dir) + "/" + c.file + " has " + Num(static_cast<int>(had)) +
                             (had == 1 ? " line" : " lines") + " of the " + Num(static_cast<int>(c.lines)) +
                             " of its kind; the missing ones read as empty or 0"});
      }
    }
  }
  // The DOOR.SYS beside a USERINFO.DAT has a kind of its own.
  TempDir dir;
  dir.Write("DOOR.CFG", "USERINFO.DAT\r\nTack BBS\r\nPat\r\nSysop\r\n");
  dir.Write("USERINFO.DAT", Fixture("USERINFO.DAT"));
  dir.Write("DOOR.SYS", FirstLines(Fixture("DOOR.SYS"), 20));
  Harness h;
  h.Start("DOOR.CFG");
  ASSERT_FALSE(h.log->Lines().empty());
  EXPECT_EQ(h.log->Lines().front(), "node 3 note: " + Here(dir) +
                                        "/DOOR.SYS has 20 lines of the 52 of its kind; the missing ones read as "
                                        "empty or 0");
}

// A data directory named without its separator is used as that directory,
// and the log says so; the boards land inside it.
TEST(SysopLog, ADataDirectoryWithoutItsSeparatorIsNoted) {
  TempDir dir;
  dir.Write("SETUP.DAT", "wall\r\nname\r\n\r\n\r\n");
  fs::create_directory(dir.path() + "/wall");
  Harness h;
  h.keys->Type("\r").Snap("menu").Press(pf::key::kF8);  // past the menu's flush of typed-ahead keys
  h.machine.command_tail = "LOCAL";
  ASSERT_EQ(RunBoardProgram(h.machine), 0);
  ASSERT_EQ(h.log->Lines().size(), 3u);
  EXPECT_EQ(h.log->Lines()[1], "node 1 note: " + Here(dir) +
                                   "/SETUP.DAT line 1 \"wall\" names a directory: the data "
                                   "files are in it (" +
                                   Here(dir) + "/wall/TACKWALL.DAT, ...)");
  EXPECT_TRUE(dir.Exists("wall/PLAYERS.DAT"));
  EXPECT_FALSE(dir.Exists("wallPLAYERS.DAT"));
}

}  // namespace
}  // namespace tw::test
