// The door's start-up on fakes: the command line, the configuration file, the
// drop file chosen by its name, the status line, the caller's line and the
// ANSI probe, with what the sysop and the caller see when any of it fails.
#include "door/dframex/startup.h"

#include <gtest/gtest.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>
#include <initializer_list>
#include <map>
#include <optional>
#include <set>
#include <sstream>
#include <string>
#include <string_view>
#include <vector>

#include "board/app.h"
#include "door/door.h"
#include "door/text.h"
#include "platform/files/files.h"
#include "session/board_session.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

constexpr int kTrapped = -2;  // Start() result: a run-time error left DoorStartup

std::string Fixture(const std::string& rel) { return TestData("drop/" + rel); }

std::string Joined(const std::vector<std::string>& lines, std::string_view end = "\r\n") {
  std::string out;
  for (const std::string& l : lines) out += l + std::string(end);
  return out;
}

// Lines of a CR LF text file.
std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> out;
  std::string line;
  for (size_t i = 0; i < bytes.size(); ++i) {
    if (bytes[i] == '\r' && i + 1 < bytes.size() && bytes[i + 1] == '\n') {
      out.push_back(line);
      line.clear();
      ++i;
    } else {
      line += bytes[i];
    }
  }
  if (!line.empty()) out.push_back(line);
  return out;
}

// The DOOR.SYS of a remote caller on COM2 (node 3, "JOHN SMITH", graphics on,
// local display on) with some of its lines replaced (numbered from 1).
std::string DoorSys(std::initializer_list<std::pair<int, std::string>> changes = {}, std::string_view end = "\r\n") {
  std::vector<std::string> l = Lines(Fixture("doorsys/full.sys"));
  for (const auto& [n, text] : changes) l[static_cast<size_t>(n - 1)] = text;
  return Joined(l, end);
}

// Keeps every paint of the sysop console with the moment it was made.
PaintLog* Watch(Harness& run) {
  auto log = std::make_unique<PaintLog>(std::move(run.machine.console), run.clock);
  PaintLog* kept = log.get();
  run.machine.console = std::move(log);
  return kept;
}

class Startup : public testing::Test {
 protected:
  Startup() : paints(Watch(h)), start_ms(h.clock.MonotonicMs()) {}

  // A door configuration file: drop path, BBS name, sysop's first and last
  // name, and for GTUSER.BBS the port and node.
  void Config(const std::string& name, const std::vector<std::string>& lines) const { dir.Write(name, Joined(lines)); }
  // The usual remote set-up: node1/door.cfg naming node1\door.sys.
  void RemoteFiles(const std::string& door_sys = DoorSys()) const {
    Config("node1/door.cfg", {"node1\\door.sys", "Test BBS", "Jane", "Sysop"});
    dir.Write("node1/door.sys", door_sys);
  }

  // DoorStartup on the command tail: -1 when it returned, the exit code of a
  // session end, or kTrapped for a run-time error (it names the file in the
  // test's output).
  int Start(const std::string& tail) {
    try {
      return h.Ends([&] { h.Start(tail); });
    } catch (const pf::DosError& e) {
      ADD_FAILURE() << e.what();
      return kTrapped;
    }
  }
  // The whole program, as the BBS starts it.
  int Run(const std::string& tail) {
    h.machine.command_tail = tail;
    return RunBoardProgram(h.machine);
  }
  DoorSession& s() { return h.session(); }
  int64_t Elapsed() { return h.clock.MonotonicMs() - start_ms; }

  // The first paint showing text at (row, col), or null.
  const PaintLog::Frame* Shown(std::string_view text, int row, int col) const {
    for (const PaintLog::Frame& f : paints->frames)
      if (Cells(f.screen, row, col, static_cast<int>(text.size())) == text) return &f;
    return nullptr;
  }
  // The last paint: what the sysop saw when the program ended.
  const pf::LocalScreen& Last() const { return paints->frames.back().screen; }

  TempDir dir;
  Harness h;
  PaintLog* paints;
  int64_t start_ms;
};

// "ERROR!" in the block letters of the font, top-left at (8, 20): every set bit
// a "#" blinking bright white on red, every other cell of the block blank.
testing::AssertionResult ErrorLetters(const pf::LocalScreen& scr) {
  const std::string word = "ERROR!";
  for (size_t k = 0; k < word.size(); ++k) {
    const auto& glyph = pf::FontGlyph(static_cast<uint8_t>(word[k]));
    for (int r = 0; r < 8; ++r) {
      for (int b = 0; b < 8; ++b) {
        const pf::Cell c = scr.At(8 + r, 20 + static_cast<int>(k) * 8 + b);
        const bool set = (glyph[static_cast<size_t>(r)] >> (7 - b)) & 1;
        if (set && (c.ch != '#' || c.attr != pf::PackAttribute(31, 4)))
          return testing::AssertionFailure() << "letter " << k << " row " << r << " bit " << b;
        if (!set && c.ch != ' ') return testing::AssertionFailure() << "stray cell in letter " << k;
      }
    }
  }
  return testing::AssertionSuccess();
}

// ---- DOS version ----

TEST_F(Startup, DosBeforeThreeIsRefusedAndEndsWithoutADropFile) {
  RemoteFiles();
  h.machine.dos_major = 2;
  EXPECT_EQ(Start("node1\\door.cfg"), 0);
  const PaintLog::Frame* refused = Shown("This program requires the use of DOS 3.x and above!!", 2, 1);
  ASSERT_NE(refused, nullptr);
  EXPECT_EQ(Cells(refused->screen, 1, 1, 80), Spaces(80));
  EXPECT_EQ(refused->screen.BellCount(), 2);
  EXPECT_EQ(refused->ms, start_ms);
  // The end goes through DoorShutdown("N"): no drop file has been read, so
  // its write-back has nothing to write and says so for 4 seconds.
  const PaintLog::Frame* failed = Shown("Error writing System File!!", 20, 20);
  ASSERT_NE(failed, nullptr);
  EXPECT_EQ(failed->ms - start_ms, pf::TicksToMs(3 * 18));
  EXPECT_TRUE(ErrorLetters(failed->screen));
  EXPECT_EQ(Elapsed(), pf::TicksToMs(3 * 18) + pf::TicksToMs(4 * 18));
  EXPECT_TRUE(h.opener->requests.empty());
  EXPECT_EQ(h.line->Sent(), "");
  EXPECT_EQ(dir.Read("node1/door.sys"), DoorSys());
  EXPECT_FALSE(dir.Exists("DFRAME.ERR"));
}

// A write-back cut short by a kill leaves its work file beside the drop
// file; the next door on the node removes the ones of a process that is
// gone, and nothing else.
TEST_F(Startup, StaleWriteBackWorkFilesOfAGoneDoorAreRemoved) {
  RemoteFiles();
  const pid_t gone = fork();
  if (gone == 0) std::_Exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string dead = std::to_string(gone), alive = std::to_string(getpid());
  const std::vector<std::string> stale = {".door.sys." + dead + ".0.tmp", ".door.sys." + dead + ".17.tmp"};
  const std::vector<std::string> kept = {".door.sys." + alive + ".0.tmp", ".door.sys.1.0.tmp",
                                         ".other.sys." + dead + ".0.tmp", ".door.sys." + dead + ".x.tmp",
                                         "door.sys." + dead + ".0.tmp",   ".door.sys." + dead + ".0.tmp.bak"};
  for (const std::string& name : stale) dir.Write("node1/" + name, "half a drop file");
  for (const std::string& name : kept) dir.Write("node1/" + name, "not ours to remove");
  EXPECT_EQ(Start("node1\\door.cfg"), -1);
  for (const std::string& name : stale) EXPECT_FALSE(dir.Exists("node1/" + name)) << name;
  for (const std::string& name : kept) EXPECT_TRUE(dir.Exists("node1/" + name)) << name;
  EXPECT_EQ(dir.Read("node1/door.sys"), DoorSys());
}

// The same work file of a gone door, made by another user (a door of the
// node run under another account): not this door's to remove.
TEST_F(Startup, StaleWriteBackWorkFilesOfAnotherUserAreLeft) {
  RemoteFiles();
  const pid_t gone = fork();
  if (gone == 0) std::_Exit(0);
  ASSERT_GT(gone, 0);
  ASSERT_EQ(waitpid(gone, nullptr, 0), gone);
  const std::string theirs = ".door.sys." + std::to_string(gone) + ".0.tmp";
  const std::string ours = ".door.sys." + std::to_string(gone) + ".1.tmp";
  dir.Write("node1/" + theirs, "half of their drop file");
  dir.Write("node1/" + ours, "half of ours");
  // Only root makes a file another user's (and a user namespace entered
  // by an earlier test only looks like root).
  if (chown((dir.path() + "/node1/" + theirs).c_str(), 65534, 65534) != 0)
    GTEST_SKIP() << "a file of another user cannot be made here: " << std::strerror(errno);
  EXPECT_EQ(Start("node1\\door.cfg"), -1);
  EXPECT_EQ(dir.Read("node1/" + theirs), "half of their drop file");
  EXPECT_FALSE(dir.Exists("node1/" + ours));
}

TEST_F(Startup, DosThreeIsEnough) {
  RemoteFiles();
  h.machine.dos_major = 3;
  EXPECT_EQ(Start("node1\\door.cfg"), -1);
  EXPECT_EQ(s().format, tw::DropFormat::kDoorSys);
}

// ---- The command tail ----

struct TailCase {
  std::string tail;
  std::map<std::string, std::string> env;
  std::string config_path;  // for a remote session
  bool local;
  int fossil, irq;
};

TEST_F(Startup, CommandTail) {
  using namespace std::string_literals;
  const TailCase cases[] = {
      {"c:\\bbs\\door.cfg", {}, "C:\\BBS\\DOOR.CFG", false, 0, 0},
      {"   c:\\bbs\\door.cfg", {}, "C:\\BBS\\DOOR.CFG", false, 0, 0},
      {"c:\\bbs\\door.cfg and more words", {}, "C:\\BBS\\DOOR.CFG", false, 0, 0},
      {"C:\\BBS\\NODE1.CFG /fd", {}, "C:\\BBS\\NODE1.CFG", false, 1, 0},
      {"C:\\BBS\\NODE1.CFG /7", {}, "C:\\BBS\\NODE1.CFG", false, 0, 7},
      {"C:\\BBS\\NODE1.CFG /10", {}, "C:\\BBS\\NODE1.CFG", false, 0, 10},
      {"C:\\BBS\\NODE1.CFG /FD /7", {}, "C:\\BBS\\NODE1.CFG", false, 1, 0},
      {"C:\\BBS\\NODE1.CFG /5 /FD", {}, "C:\\BBS\\NODE1.CFG", false, 1, 5},
      {"C:\\BBS\\NODE1.CFG /%IRQ%", {{"IRQ", "11"}}, "C:\\BBS\\NODE1.CFG", false, 0, 11},
      {"C:\\BBS\\NODE1.CFG %irq% /FD", {{"IRQ", "4"}}, "C:\\BBS\\NODE1.CFG", false, 1, 4},
      {"C:\\BBS\\NODE1.CFG /%IRQ%", {}, "C:\\BBS\\NODE1.CFG", false, 0, 0},
      {"C:\\BBS\\NODE1.CFG %IRQ%", {{"IRQ", "4"}}, "C:\\BBS\\NODE1.CFG", false, 0, 0},  // no slash, no parse
      // The tail ends at the first CR or NUL.
      {"C:\\BBS\\NODE1.CFG\r /FD /7", {}, "C:\\BBS\\NODE1.CFG", false, 0, 0},
      {"C:\\BBS\\NODE1.CFG\0 LOCAL"s, {}, "C:\\BBS\\NODE1.CFG", false, 0, 0},
      // Linux paths: their slashes and letters are neither switches nor LOCAL.
      {"/srv/bbs/node1/door.cfg", {}, "/SRV/BBS/NODE1/DOOR.CFG", false, 0, 0},
      {"/srv/bbs/node1/door.cfg /7", {}, "/SRV/BBS/NODE1/DOOR.CFG", false, 0, 7},
      {"/srv/fdoors/door.cfg", {}, "/SRV/FDOORS/DOOR.CFG", false, 0, 0},
      {"/usr/local/bbs/door.cfg", {}, "/USR/LOCAL/BBS/DOOR.CFG", false, 0, 0},
      {"C:\\LOCAL\\DOOR.CFG", {}, "C:\\LOCAL\\DOOR.CFG", false, 0, 0},
      {"LOCALE.CFG", {}, "LOCALE.CFG", false, 0, 0},
      // LOCAL as a word of its own, anywhere.
      {"local", {}, "", true, 0, 0},
      {"  LOCAL", {}, "", true, 0, 0},
      {"C:\\BBS\\NODE1.CFG Local /FD /3", {}, "", true, 1, 0},
      // --drop and its path are neither the configuration path nor switches.
      {"door.cfg --drop /srv/10/door32.sys /7", {}, "DOOR.CFG", false, 0, 7},
      {"--drop /srv/node1/door32.sys door.cfg /FD", {}, "DOOR.CFG", false, 1, 0},
      {"door.cfg --drop local", {}, "DOOR.CFG", false, 0, 0},
      {"LOCAL /3", {}, "", true, 0, 3},
  };
  for (const TailCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.tail));
    Harness run;
    run.env = c.env;
    run.machine.command_tail = c.tail;
    DoorSession& ses = run.NewSession();
    bool trapped = false;
    try {
      DoorStartup(ses);
    } catch (const pf::DosError&) {
      trapped = true;  // no such configuration file
    }
    EXPECT_EQ(trapped, !c.local);
    EXPECT_EQ(ses.line.LocalMode, c.local ? 1 : 0);
    if (!c.local) {
      EXPECT_EQ(ses.ConfigPath, c.config_path);
    }
    EXPECT_EQ(ses.line.UseFossil, c.fossil);
    EXPECT_EQ(ses.line.IrqNumber, c.irq);
  }
}

TEST_F(Startup, SwitchesReachTheLine) {
  RemoteFiles();
  ASSERT_EQ(Start("node1\\door.cfg /9"), -1);
  ASSERT_EQ(h.opener->requests.size(), 1u);
  const pf::LineRequest& r = h.opener->requests[0];
  EXPECT_EQ(r.port, 2);
  EXPECT_EQ(r.irq, 9);
  EXPECT_EQ(r.speed, 0);
  EXPECT_EQ(r.handshake, 3);
  EXPECT_FALSE(r.fossil);
}

// ---- No configuration path ----

TEST_F(Startup, NoConfigurationPath) {
  using namespace std::string_literals;
  for (const std::string& tail : {""s, "   "s, "\r"s, "\0c:\\bbs\\door.cfg"s}) {
    SCOPED_TRACE(testing::PrintToString(tail));
    Harness run;
    const PaintLog* seen = Watch(run);
    const int64_t t0 = run.clock.MonotonicMs();
    EXPECT_EQ(run.Ends([&] { run.Start(tail); }), 0);
    ASSERT_EQ(seen->frames.size(), 1u);
    const pf::LocalScreen& scr = seen->frames[0].screen;
    EXPECT_TRUE(ErrorLetters(scr));
    EXPECT_EQ(Cells(scr, 20, 20, 41), "No Configuration file has been specified!");
    for (int r : {1, 7, 16, 19, 21, 24, 25}) EXPECT_EQ(Cells(scr, r, 1, 80), Spaces(80)) << r;
    EXPECT_EQ(scr.BellCount(), 1);
    EXPECT_EQ(run.clock.MonotonicMs() - t0, pf::TicksToMs(3 * 18));
    EXPECT_TRUE(run.opener->requests.empty());
  }
  EXPECT_FALSE(dir.Exists("DFRAME.ERR"));
}

// ---- The configuration file ----

TEST_F(Startup, UnknownDropFileName) {
  for (const char* drop : {"c:\\bbs\\exitinfo.bbs", "", "   ", "C:\\BBS\\DOOR.SYS.BAK"}) {
    SCOPED_TRACE(drop);
    Harness run;
    const PaintLog* seen = Watch(run);
    Config("door.cfg", {drop, "Test BBS", "Jane", "Sysop"});
    const int64_t t0 = run.clock.MonotonicMs();
    EXPECT_EQ(run.Ends([&] { run.Start("door.cfg"); }), 0);
    ASSERT_EQ(seen->frames.size(), 1u);
    const pf::LocalScreen& scr = seen->frames[0].screen;
    EXPECT_EQ(Cells(scr, 1, 1, 80), Spaces(80));
    EXPECT_EQ(TrimRight(scr.RowText(2)), "Configuration error!  You must specify the path to one of the following:");
    EXPECT_EQ(TrimRight(scr.RowText(3)), "USERS.SYS, PCBOARD.SYS, DOOR.SYS, CALLINFO.BBS, USERINFO.DAT,");
    EXPECT_EQ(TrimRight(scr.RowText(4)), "DORINFOx.DEF, SFDOORS.DAT, GTUSER.BBS, or TRIBBS.SYS.");
    EXPECT_EQ(Cells(scr, 5, 1, 80), Spaces(80));
    EXPECT_EQ(scr.BellCount(), 1);
    EXPECT_EQ(run.clock.MonotonicMs() - t0, pf::TicksToMs(3 * 18));
    EXPECT_TRUE(run.opener->requests.empty());
  }
}

struct TrapCase {
  const char* what;
  std::string file;  // the bytes of door.cfg; empty for none
  std::string tail;
  int number;
  std::string text;
};

TEST_F(Startup, ConfigurationFileMissingOrShortGoesToTheErrorTrap) {
  const TrapCase cases[] = {
      {"no such file", "", "door.cfg", 53, "File not found"},
      {"no such directory", "", "nowhere\\door.cfg", 76, "Path not found"},
      {"three lines", "C:\\BBS\\DOOR.SYS\r\nTest BBS\r\nJane\r\n", "door.cfg", 62, "Input Past End"},
      {"empty", "\x1a", "door.cfg", 62, "Input Past End"},
  };
  for (const TrapCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    Harness run;
    if (!c.file.empty()) here.Write("door.cfg", c.file);
    run.machine.command_tail = c.tail;
    EXPECT_EQ(RunBoardProgram(run.machine), 0);
    const pf::LocalScreen& scr = run.keys->Painted();
    EXPECT_EQ(TrimRight(scr.RowText(20)).substr(19), c.text + "  Aborting.......");
    EXPECT_EQ(scr.At(20, 20).attr, pf::PackAttribute(28, 0));
    EXPECT_EQ(here.Read("DFRAME.ERR"),
              "RovaRiduv: ERROR #  " + Num(c.number) + "  in Line 0  ON 05-17-1996 AT 14:05:10\r\n");
    EXPECT_TRUE(run.opener->requests.empty());
    EXPECT_EQ(run.line->Sent(), "");
  }
}

TEST_F(Startup, FourLinesAreEnoughWithoutAFinalLineEnd) {
  dir.Write("node1/door.sys", DoorSys());
  dir.Write("door.cfg", "node1\\door.sys\r\nTest BBS\r\nJane\r\nSysop");
  ASSERT_EQ(Start("door.cfg"), -1);
  EXPECT_EQ(s().bbs.SysopName, "Jane Sysop");
}

TEST_F(Startup, ConfigurationNamesAreTrimmed) {
  dir.Write("node1/door.sys", DoorSys());
  Config("door.cfg", {"   node1\\door.sys  ", "  The Tack Board ", "  Mary Ann ", " Smith  "});
  ASSERT_EQ(Start("door.cfg"), -1);
  EXPECT_EQ(s().DropPath, "NODE1\\DOOR.SYS");
  EXPECT_EQ(s().bbs.BbsName, "The Tack Board");
  EXPECT_EQ(s().bbs.SysopFirstName, "Mary Ann");
  EXPECT_EQ(s().bbs.SysopLastName, "Smith");
  EXPECT_EQ(s().bbs.SysopName, "Mary Ann Smith");
}

struct DropPathCase {
  std::string line1;
  std::map<std::string, std::string> env;
  std::string drop_path;
};

TEST_F(Startup, DropPathTokens) {
  const DropPathCase cases[] = {
      {"%PCBDRIVE%\\PCB\\DOOR.SYS", {{"PCBDRIVE", "D:"}}, "D:\\PCB\\DOOR.SYS"},
      {"%PCBDRIVE%\\PCB\\DOOR.SYS", {}, "\\PCB\\DOOR.SYS"},
      {"%pcbdrive%\\pcb\\door.sys", {{"PCBDRIVE", "d:"}}, "d:\\PCB\\DOOR.SYS"},  // the value as it is
      {"C:%PCBDIR%\\DOOR.SYS", {{"PCBDIR", "\\bbs\\pcb"}}, "C:\\bbs\\pcb\\DOOR.SYS"},
      {"C:\\NODE%PCBNODE%\\DOOR.SYS", {{"PCBNODE", "3"}}, "C:\\NODE3\\DOOR.SYS"},
      {"C:\\N%WCNODEID%\\DOOR.SYS", {{"WCNODEID", "12"}}, "C:\\N12\\DOOR.SYS"},
      {"C:\\N%PCBNODE%\\%PCBNODE%DOOR.SYS", {{"PCBNODE", "3"}}, "C:\\N3\\%PCBNODE%DOOR.SYS"},  // first only
      {"%PCBDRIVE%%PCBDIR%\\%PCBNODE%-%WCNODEID%\\DOOR.SYS",
       {{"PCBDRIVE", "E:"}, {"PCBDIR", "\\W"}, {"PCBNODE", "1"}, {"WCNODEID", "2"}},
       "E:\\W\\1-2\\DOOR.SYS"},
      // Any other variable by its name, at every place: one file for all nodes.
      {"C:\\%PCBNODE\\%IRQ%\\DOOR.SYS", {{"PCBNODE", "3"}, {"IRQ", "5"}}, "C:\\%PCBNODE\\5\\DOOR.SYS"},
      {"/sbbs/node%sbbsnnum%/door.sys", {{"SBBSNNUM", "2"}}, "/SBBS/NODE2/DOOR.SYS"},
      {"/bbs/%BBS_NODE%/n%BBS_NODE%/door.sys", {{"BBS_NODE", "7"}}, "/BBS/7/N7/DOOR.SYS"},
      {"/bbs/n%NOT_SET%/door.sys", {}, "/BBS/N/DOOR.SYS"},
      {"%HOME%/door.sys", {{"HOME", "/home/Bbs"}}, "/home/Bbs/DOOR.SYS"},
      {"\\N%PCBNODE%\\%PCBNODE%\\%NODE%DOOR.SYS", {{"PCBNODE", "3"}, {"NODE", "9"}}, "\\N3\\%PCBNODE%\\9DOOR.SYS"},
      {"%A%\\DOOR.SYS", {{"A", "%B%"}, {"B", "no"}}, "%B%\\DOOR.SYS"},  // a value is not looked into
      // A % that begins no name stays.
      {"C:\\100%\\DOOR.SYS", {}, "C:\\100%\\DOOR.SYS"},
      {"%%NODE%\\DOOR.SYS", {{"NODE", "4"}}, "%4\\DOOR.SYS"},
      {"%1X%\\%\\DOOR.SYS", {{"1X", "no"}}, "%1X%\\%\\DOOR.SYS"},
  };
  for (const DropPathCase& c : cases) {
    SCOPED_TRACE(c.line1);
    Harness run;
    run.env = c.env;
    Config("door.cfg", {c.line1, "Test BBS", "Jane", "Sysop"});
    run.machine.command_tail = "door.cfg";
    DoorSession& ses = run.NewSession();
    // None of these files is there: the DOOR.SYS reader stops at its check.
    try {
      DoorStartup(ses);
      ADD_FAILURE() << "started";
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), 53);
      EXPECT_EQ(e.location(), 30);
    }
    EXPECT_EQ(ses.DropPath, c.drop_path);
  }
}

// --drop on the command line stands in for line 1, in every form and place;
// the switches around it keep their meaning.
TEST_F(Startup, DropPathFromTheCommandLine) {
  struct {
    std::string tail;
    std::map<std::string, std::string> env;
    std::string drop_path;
    int fossil, irq;
  } const cases[] = {
      {"door.cfg --drop node1/door32.sys", {}, "NODE1/DOOR32.SYS", 0, 0},
      {"door.cfg --DROP=node1/door32.sys /FD", {}, "NODE1/DOOR32.SYS", 1, 0},
      {"--drop node1/door32.sys door.cfg /7", {}, "NODE1/DOOR32.SYS", 0, 7},
      {"door.cfg --drop srv/10/door32.sys /5", {}, "SRV/10/DOOR32.SYS", 0, 5},  // not IRQ 10
      {"door.cfg --drop %N%/door32.sys", {{"N", "node1"}}, "node1/DOOR32.SYS", 0, 0},
      {"door.cfg --drop first/door32.sys --drop node1/door32.sys", {}, "NODE1/DOOR32.SYS", 0, 0},
  };
  for (const char* d : {"node1", "srv/10"}) {
    fs::create_directories(dir.path() + "/" + d);
    dir.Write(std::string(d) + "/door32.sys", "2\n-1\n38400\nBBS\n7\nAnn Other\n\n50\n60\n1\n1\n");
  }
  Config("door.cfg", {"no-such/door.sys", "Test BBS", "Jane", "Sysop"});
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    Harness run;
    run.env = c.env;
    DoorSession& ses = run.Start(c.tail);
    EXPECT_EQ(ses.DropPath, c.drop_path);
    EXPECT_EQ(ses.format, tw::DropFormat::kDoor32Sys);
    EXPECT_EQ(ses.caller.UserName, "Ann Other");
    EXPECT_EQ(ses.ConfigPath, "DOOR.CFG");
    EXPECT_EQ(ses.line.UseFossil, c.fossil);
    EXPECT_EQ(ses.line.IrqNumber, c.irq);
    EXPECT_EQ(ses.bbs.BbsName, "Test BBS");  // the rest of the configuration file still counts
  }
  // Without its path, --drop is dropped and line 1 counts.
  Harness run;
  try {
    run.Start("door.cfg --drop");
    ADD_FAILURE() << "started";
  } catch (const pf::DosError& e) {
    EXPECT_EQ(e.location(), 30);
  }
  EXPECT_EQ(run.session().DropPath, "NO-SUCH/DOOR.SYS");
}

TEST(DropSwitch, SplitFromTheTail) {
  struct {
    std::string tail, rest;
    std::optional<std::string> path;
  } const cases[] = {
      {"door.cfg /FD", "door.cfg /FD", std::nullopt},
      {"door.cfg  /7", "door.cfg  /7", std::nullopt},  // untouched without --drop
      {"door.cfg --drop /a/Door32.Sys /FD", "door.cfg /FD", "/a/Door32.Sys"},
      {"--drop=x door.cfg", "door.cfg", "x"},
      {"door.cfg --drop", "door.cfg", std::nullopt},
      {"door.cfg --dropx /FD", "door.cfg --dropx /FD", std::nullopt},
      {"--drop a --drop b LOCAL", "LOCAL", "b"},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.tail);
    const DropSwitch d = SplitDropSwitch(c.tail);
    EXPECT_EQ(d.tail, c.rest);
    EXPECT_EQ(d.path, c.path);
  }
}

// The command line argument by argument, as the real machine has it: the
// argument after a --drop that ends its own is the path whole, blanks and
// all; everything else reads as the same words in one tail would.
TEST(DropSwitch, APathGivenAsAnArgumentOfItsOwnIsTakenWhole) {
  struct {
    const char* what;
    std::vector<std::string> arguments;
    std::string rest;
    std::optional<std::string> path;
  } const cases[] = {
      {"a path with blanks",
       {"door.cfg", "--drop", "/srv/my bbs/node 1/door32.sys", "/FD"},
       "door.cfg /FD",
       "/srv/my bbs/node 1/door32.sys"},
      {"after a tail in one argument",
       {"door.cfg /FD --drop", "/srv/my bbs/door.sys"},
       "door.cfg /FD",
       "/srv/my bbs/door.sys"},
      {"a whole tail in one argument", {"door.cfg /FD --drop /a/door.sys /7"}, "door.cfg /FD /7", "/a/door.sys"},
      {"--drop and its path inside one argument",
       {"--drop /a/door.sys door.cfg", "/FD"},
       "door.cfg /FD",
       "/a/door.sys"},
      {"no --drop", {"door.cfg", "/FD"}, "door.cfg /FD", std::nullopt},
      {"--drop last", {"door.cfg", "--drop"}, "door.cfg", std::nullopt},
      {"an empty path", {"door.cfg", "--drop", ""}, "door.cfg", ""},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    const DropSwitch d = SplitDropSwitch(c.arguments);
    EXPECT_EQ(d.tail, c.rest);
    EXPECT_EQ(d.path, c.path);
  }
}

// The door started by a BBS whose node directories have blanks in their
// names: --drop and the path as two arguments find the drop file.
TEST_F(Startup, DropPathWithBlanksAsAnArgumentOfItsOwn) {
  fs::create_directories(dir.path() + "/my node");
  dir.Write("my node/door32.sys", "2\n-1\n38400\nBBS\n7\nAnn Other\n\n50\n60\n1\n1\n");
  Config("door.cfg", {"no-such/door.sys", "Test BBS", "Jane", "Sysop"});
  Harness run;
  run.machine.arguments = {"door.cfg", "--drop", "my node/door32.sys", "/FD"};
  run.machine.command_tail = "door.cfg --drop my node/door32.sys /FD";
  DoorSession& ses = run.NewSession();
  DoorStartup(ses);
  EXPECT_EQ(ses.DropPath, "MY NODE/DOOR32.SYS");
  EXPECT_EQ(ses.format, tw::DropFormat::kDoor32Sys);
  EXPECT_EQ(ses.caller.UserName, "Ann Other");
  EXPECT_EQ(ses.ConfigPath, "DOOR.CFG");
  EXPECT_TRUE(ses.line.UseFossil);
}

TEST_F(Startup, DropPathFromTheEnvironmentIsRead) {
  fs::create_directories(dir.path() + "/node7");
  dir.Write("node7/door.sys", DoorSys());
  Config("door.cfg", {"%PCBDIR%\\door.sys", "Test BBS", "Jane", "Sysop"});
  h.env["PCBDIR"] = dir.path() + "/node7";
  ASSERT_EQ(Start("door.cfg"), -1);
  EXPECT_EQ(s().DropPath, dir.path() + "/node7\\DOOR.SYS");
  EXPECT_EQ(s().caller.UserName, "JOHN SMITH");
}

// ---- The reader, by how the drop path ends ----

struct ChoiceCase {
  std::string line1;
  int kind;      // the format's number when the reader stopped
  int location;  // of its missing-file error; 0: it ended the program itself
};

// With no drop file there, each reader stops at its own check: the error's
// location number says which reader the name chose.
TEST_F(Startup, ReaderChosenByTheEndOfTheName) {
  const ChoiceCase cases[] = {
      {"c:\\pcb\\pcboard.sys", 1, 50},  {"C:\\PCB\\USERS.SYS", 2, 0},  // wants the PCBOARD.SYS beside it first
      {"C:\\PCB\\XUSERS.SYS", 2, 0},    {"C:\\BBS\\DOOR.SYS", 3, 30},     {"C:\\BBS\\MYDOOR.SYS", 3, 30},
      {"c:\\bbs\\callinfo.bbs", 4, 20}, {"C:\\BBS\\DORINFO1.DEF", 6, 40}, {"C:\\BBS\\DORINFO.DEF", 6, 40},
      {"C:\\DORINFO\\A", 6, 40},                                           // "DORINFO" among the last 12 characters
      {"C:\\BBS\\SFDOORS.DAT", 7, 120}, {"C:\\BBS\\USERINFO.DAT", 3, 30},  // the DOOR.SYS beside it is read first
      {"C:\\BBS\\GTUSER.BBS", 9, 45},   {"C:\\BBS\\TRIBBS.SYS", 10, 73},
  };
  for (const ChoiceCase& c : cases) {
    SCOPED_TRACE(c.line1);
    Harness run;
    Config("door.cfg", {c.line1, "Test BBS", "Jane", "Sysop"});
    run.machine.command_tail = "door.cfg";
    DoorSession& ses = run.NewSession();
    try {
      DoorStartup(ses);
      ADD_FAILURE() << "started";
    } catch (const SessionEnd& e) {
      EXPECT_EQ(c.location, 0);
      EXPECT_EQ(e.exit_code, 0);
      EXPECT_EQ(Cells(run.machine.screen, 1, 1, 25), "Error reading PCBOARD.SYS");
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), 53);
      EXPECT_EQ(e.location(), c.location);
      EXPECT_EQ(Cells(run.machine.screen, 19, 20, 27), "Error reading System File!!");
    }
    EXPECT_EQ(static_cast<int>(ses.format), c.kind);
    EXPECT_TRUE(run.opener->requests.empty());
  }
}

struct ReadCase {
  const char* what;
  std::vector<std::pair<std::string, std::string>> files;  // fixture, name in the scratch directory
  std::string line1;
  int kind;
  std::string user, first, sysop;
  int node, port;  // port -1: local, no line opened
};

TEST_F(Startup, EachReaderFillsTheSession) {
  const ReadCase cases[] = {
      {"DOOR.SYS",
       {{"doorsys/full.sys", "bbs/door.sys"}},
       "bbs\\door.sys",
       3,
       "JOHN SMITH",
       "JOHN",
       "Jane Sysop",
       3,
       2},
      {"CALLINFO.BBS",
       {{"callinfo/full36.bbs", "bbs/callinfo.bbs"}},
       "bbs\\callinfo.bbs",
       4,
       "JOHN SMITH",
       "JOHN",
       "Jane Sysop",
       3,
       1},
      {"DORINFO3.DEF",
       {{"dorinfo/node3/DORINFO3.DEF", "bbs/dorinfo3.def"}},
       "bbs\\dorinfo3.def",
       6,
       "JOHN SMITH",
       "JOHN",
       "Jane Sysop",
       3,
       1},
      {"DORINFO.DEF on COM0",
       {{"dorinfo/local/DORINFO.DEF", "bbs/dorinfo.def"}},
       "bbs\\dorinfo.def",
       6,
       "JOHN SMITH",
       "JOHN",
       "Jane Sysop",
       1,
       -1},
      {"SFDOORS.DAT",
       {{"sfdoors/full/SFDOORS.DAT", "bbs/sfdoors.dat"}},
       "bbs\\sfdoors.dat",
       7,
       "JOHN SMITH",
       "JOHN",
       "Jane Sysop",
       4,
       2},
      // TRIBBS.SYS names the sysop itself and keeps its lines untrimmed.
      {"TRIBBS.SYS",
       {{"tribbs/full/TRIBBS.SYS", "bbs/tribbs.sys"}},
       "bbs\\tribbs.sys",
       10,
       "JOHN SMITH ",
       "JOHN",
       "SYSOP PERSON",
       2,
       1},
      // The speed USERINFO.DAT gives decides: no longer LOCAL, so the port
      // its DOOR.SYS gave (0, no line) is opened.
      {"USERINFO.DAT",
       {{"userinfo/DOOR.SYS", "bbs/door.sys"}, {"userinfo/USERINFO.DAT", "bbs/userinfo.dat"}},
       "bbs\\userinfo.dat",
       8,
       "JANE DOE",
       "JANE",
       "Jane Sysop",
       3,
       0},
      {"GTUSER.BBS",
       {{"gtuser/plain.bbs", "bbs/gtuser.bbs"}},
       "bbs\\gtuser.bbs",
       9,
       "BOB JONES",
       "BOB",
       "Jane Sysop",
       1,
       1},
  };
  for (const ReadCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    Harness run;
    for (const auto& [from, to] : c.files) here.Write(to, Fixture(from));
    here.Write("door.cfg", Joined({c.line1, "Test BBS", "Jane", "Sysop"}));
    DoorSession& ses = run.Start("door.cfg");
    EXPECT_EQ(static_cast<int>(ses.format), c.kind);
    EXPECT_EQ(ses.DropPath, Upper(c.line1));
    EXPECT_EQ(ses.caller.UserName, c.user);
    EXPECT_EQ(ses.caller.FirstName, c.first);
    EXPECT_EQ(ses.line.NodeNumber, c.node);
    EXPECT_EQ(ses.bbs.SysopName, c.sysop);
    if (c.port == -1) {
      EXPECT_TRUE(ses.line.LocalMode);
      EXPECT_TRUE(run.opener->requests.empty());
    } else {
      EXPECT_FALSE(ses.line.LocalMode);
      ASSERT_EQ(run.opener->requests.size(), 1u);
      EXPECT_EQ(run.opener->requests[0].port, c.port);
    }
  }
}

struct GtUserCase {
  std::vector<std::string> extra;  // configuration lines 5 and on
  int port, node;
};

TEST_F(Startup, GtUserTakesPortAndNodeFromTheConfiguration) {
  const GtUserCase cases[] = {
      {{}, 1, 1},        {{"3", "4"}, 3, 4},     {{"0", "-2"}, 1, 1},    {{" 2"}, 2, 1},
      {{"", "7"}, 1, 7}, {{"COM3", "N2"}, 1, 1}, {{"2.5", "3.5"}, 2, 4}, {{"5", "6", "junk"}, 5, 6},
  };
  dir.Write("gtuser.bbs", Fixture("gtuser/plain.bbs"));
  for (const GtUserCase& c : cases) {
    SCOPED_TRACE(testing::PrintToString(c.extra));
    Harness run;
    std::vector<std::string> lines = {"gtuser.bbs", "Test BBS", "Jane", "Sysop"};
    lines.insert(lines.end(), c.extra.begin(), c.extra.end());
    Config("door.cfg", lines);
    DoorSession& ses = run.Start("door.cfg");
    EXPECT_EQ(ses.line.ComPort, c.port);
    EXPECT_EQ(ses.line.NodeNumber, c.node);
    ASSERT_EQ(run.opener->requests.size(), 1u);
    EXPECT_EQ(run.opener->requests[0].port, c.port);
    EXPECT_EQ(Cells(run.machine.screen, 24, 1, 2), PadRight(Num(c.node), 2));
  }
}

TEST_F(Startup, OnlyGtUserReadsConfigurationLinesFiveAndSix) {
  RemoteFiles();
  Config("node1/door.cfg", {"node1\\door.sys", "Test BBS", "Jane", "Sysop", "9", "9"});
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  EXPECT_EQ(s().line.ComPort, 2);
  EXPECT_EQ(s().line.NodeNumber, 3);
}

// ---- After the reader ----

TEST_F(Startup, FirstNameFromAUserNameOfTwoWordsOrMore) {
  const std::pair<std::string, std::string> cases[] = {
      {"JOHN SMITH", "JOHN"},
      {"MARY ANN SMITH", "MARY"},
      {"CHER", ""},
      {"  JOHN SMITH  ", "JOHN"},  // DOOR.SYS lines are trimmed
  };
  for (const auto& [name, first] : cases) {
    SCOPED_TRACE(name);
    Harness run;
    RemoteFiles(DoorSys({{10, name}}));
    DoorSession& ses = run.Start("node1\\door.cfg");
    EXPECT_EQ(ses.caller.FirstName, first);
  }
}

struct LocalModeCase {
  std::string port_line, speed_line;
  int local;
};

// LocalMode is 1 exactly when the connect speed reads LOCAL, whatever the
// reader set; then no line is opened.
TEST_F(Startup, LocalModeFromTheConnectSpeed) {
  const LocalModeCase cases[] = {
      {"COM2:", "19200", 0}, {"COM2:", "LOCAL", 1},
      {"COM2:", "local", 0}, {"COM0:", "19200", 1},  // the port rule makes the speed LOCAL
      {"LOCAL", "19200", 1}, {"COM2:", "LOCAL2", 0},
  };
  for (const LocalModeCase& c : cases) {
    SCOPED_TRACE(c.port_line + " " + c.speed_line);
    Harness run;
    RemoteFiles(DoorSys({{1, c.port_line}, {2, c.speed_line}}));
    DoorSession& ses = run.Start("node1\\door.cfg");
    EXPECT_EQ(ses.line.LocalMode, c.local);
    EXPECT_EQ(run.opener->requests.size(), c.local ? 0u : 1u);
    EXPECT_EQ(ses.line.LineOpened, c.local == 0);
  }
}

TEST_F(Startup, StatusLineIsDrawnAndTheCursorLeftAtTheTop) {
  RemoteFiles();
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  const pf::LocalScreen& scr = h.machine.screen;
  EXPECT_EQ(scr.RowText(24), "3 (19200E) JOHN SMITH       Tackwall  Version 2.2                      15 13:50 ");
  EXPECT_EQ(scr.RowText(25), "A (12-31-95)  Sec(0)=110  Times On=42  Up:Dn=5:12          HOME=Help   60 14:05 ");
  EXPECT_EQ(scr.At(24, 1).attr, pf::PackAttribute(14, 4));
  EXPECT_EQ(scr.At(25, 80).attr, pf::PackAttribute(0, 7));
  for (int r = 1; r <= 23; ++r) EXPECT_EQ(scr.RowText(r), Spaces(80)) << r;
  EXPECT_EQ(s().term.CursorRow, 1);
  EXPECT_EQ(s().term.CursorCol, 1);
  EXPECT_EQ(scr.CursorRow(), 1);
  EXPECT_EQ(scr.CursorCol(), 1);
  EXPECT_EQ(scr.WindowBottom(), 23);
  EXPECT_EQ(h.line->Sent(), "");  // start-up itself sends the caller nothing
  EXPECT_EQ(Elapsed(), 0);
}

// The door tells the local screen which rows are its status rows, so that a
// console on a short terminal keeps those in view: also over a screen that
// was told others before.
TEST_F(Startup, TheStatusRowsAreToldToTheLocalScreen) {
  RemoteFiles();
  h.machine.screen.SetStatusRows(1, 0);
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  EXPECT_EQ(h.machine.screen.StatusFirst(), 24);
  EXPECT_EQ(h.machine.screen.StatusCount(), 2);
}

TEST_F(Startup, NoStatusLineWhenTheLocalDisplayIsOff) {
  RemoteFiles(DoorSys({{6, "N"}}));
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  EXPECT_FALSE(s().sysop.LocalDisplay);
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(h.Row(r), Spaces(80)) << r;
  EXPECT_EQ(s().term.CursorRow, 1);
  EXPECT_EQ(s().term.CursorCol, 1);
  EXPECT_EQ(h.opener->requests.size(), 1u);
}

struct FossilCase {
  const char* what;
  std::string fixture;  // drop file, with the line it is named by
  std::string line1;
  int status;
  std::string sent;
  uint8_t attr;  // of the warning on the local screen
};

TEST_F(Startup, FossilSwitchUsesTheStandardLine) {
  const std::string warning = "Fossil driver not initialized!";
  const FossilCase cases[] = {
      {"driver there", "doorsys/full.sys", "door.sys", 0x1954, "", 0},
      // Plain text to a caller without ANSI: the local screen shows it in the colour it had.
      {"no driver, caller without ANSI", "doorsys/full.sys", "door.sys", 0, "\f" + warning + "\r\n",
       pf::PackAttribute(15, 0)},
      {"no driver, ANSI caller", "sfdoors/full/SFDOORS.DAT", "sfdoors.dat", 0,
       E("[1;37;40m") + E("[2J") + E("[H") + E("[10;25f") + E("[1;31;40m") + E("[5;31;40m") + warning + E("[0m") +
           "\r\n",
       pf::PackAttribute(28, 0)},
  };
  for (const FossilCase& c : cases) {
    SCOPED_TRACE(c.what);
    Harness run;
    run.opener->fossil_status_ = c.status;
    dir.Write(c.line1, Fixture(c.fixture));
    Config("door.cfg", {c.line1, "Test BBS", "Jane", "Sysop"});
    const int64_t t0 = run.clock.MonotonicMs();
    DoorSession& ses = run.Start("door.cfg /FD");
    ASSERT_EQ(run.opener->requests.size(), 1u);
    EXPECT_TRUE(run.opener->requests[0].fossil);
    EXPECT_EQ(ses.line.FossilStatus, c.status);
    EXPECT_EQ(run.line->Sent(), c.sent);
    EXPECT_TRUE(ses.line.LineOpened);
    if (c.sent.empty()) {
      EXPECT_EQ(run.clock.MonotonicMs() - t0, 0);
      EXPECT_EQ(run.machine.screen.RowText(10), Spaces(80));
    } else {
      // Shown for 5 seconds, then start-up goes on.
      EXPECT_EQ(run.clock.MonotonicMs() - t0, pf::TicksToMs(5 * 18));
      EXPECT_EQ(Cells(run.machine.screen, 10, 25, 30), warning);
      EXPECT_EQ(run.machine.screen.At(10, 25).attr, c.attr);
    }
  }
}

TEST_F(Startup, WithoutTheSwitchTheUartIsAskedFor) {
  RemoteFiles();
  h.opener->fossil_status_ = 0;
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  ASSERT_EQ(h.opener->requests.size(), 1u);
  EXPECT_FALSE(h.opener->requests[0].fossil);
  EXPECT_EQ(s().line.FossilStatus, 0);
  EXPECT_EQ(h.line->Sent(), "");
}

TEST_F(Startup, LineThatCannotBeOpenedGoesToTheErrorTrap) {
  RemoteFiles();
  h.opener->fail = true;
  EXPECT_EQ(Run("node1\\door.cfg"), 0);
  EXPECT_EQ(Cells(Last(), 20, 20, 18), "Device unavailable");
  EXPECT_EQ(dir.Read("DFRAME.ERR"), "RovaRiduv: ERROR #  68  in Line 0  ON 05-17-1996 AT 14:05:10\r\n");
  EXPECT_EQ(dir.Read("node1/door.sys"), DoorSys());  // the trap writes nothing back
}

TEST_F(Startup, CarrierLossIsArmedWhenStartUpReturns) {
  RemoteFiles();
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  h.clock.Advance(3 * 60 * 1000);
  h.line->HangUp();
  // The line end after the text finds the caller gone and ends the session.
  EXPECT_EQ(h.Ends([&] { DoorDisplay(s(), "hello", {.row = 5, .col = 1, .lf = 1}); }), 0);
  EXPECT_EQ(h.Text(10, 20, 33), "Carrier lost ... Loading Test BBS");
  EXPECT_TRUE(h.line->Closed());
  EXPECT_EQ(h.line->Sent(), "");  // nobody there to receive it
  // Written back, with the three minutes used.
  EXPECT_EQ(dir.Read("node1/door.sys"), DoorSys({{2, "19200"}, {10, "JOHN SMITH"}, {17, "12-31-95"}, {19, "57"}}));
}

TEST_F(Startup, LocalSetUp) {
  h.line->Receive("x");
  ASSERT_EQ(Start("LOCAL"), -1);
  const DoorSession& ses = s();
  EXPECT_EQ(ses.caller.UserName, "SysOp");
  EXPECT_EQ(ses.caller.FirstName, "SysOp");
  EXPECT_EQ(ses.supervision.MinutesLeft, 999);
  EXPECT_EQ(ses.caller.TimesOn, 1);
  EXPECT_EQ(ses.bbs.BbsName, "Local");
  EXPECT_EQ(ses.line.ComPort, 1);
  EXPECT_TRUE(ses.caller.IsSysop);
  EXPECT_TRUE(ses.line.LocalMode);
  EXPECT_EQ(ses.line.NodeNumber, 1);
  EXPECT_TRUE(ses.sysop.LocalDisplay);
  EXPECT_EQ(ses.supervision.LogonTime, "14:05");
  EXPECT_EQ(ses.supervision.LogonMinute, 14 * 60 + 5);
  EXPECT_EQ(ses.caller.LastCallDate, "051796");
  EXPECT_EQ(ses.line.ConnectSpeed, "LOCAL");
  EXPECT_EQ(ses.line.PortSpeed, "LOCAL");
  EXPECT_TRUE(ses.term.AnsiDetected);
  EXPECT_TRUE(ses.term.Graphics);
  EXPECT_EQ(ses.format, tw::DropFormat::kNone);
  EXPECT_EQ(ses.supervision.StartMinute, 14 * 60 + 5);
  EXPECT_EQ(ses.supervision.LastKeySecond, 14 * 3600 + 5 * 60 + 9);
  EXPECT_EQ(ses.term.CrLf, "\r\n");
  EXPECT_EQ(ses.term.Esc, "\x1b");
  EXPECT_TRUE(ses.supervision.CarrierWatch);
  EXPECT_TRUE(h.opener->requests.empty());
  EXPECT_EQ(Cells(h.machine.screen, 24, 1, 15), "1 (LOCAL) SysOp");
  // The terminal probe is skipped: nothing sent, no wait, nothing read.
  DoorDetectTerminal(s());
  EXPECT_TRUE(s().term.AnsiDetected);
  EXPECT_EQ(h.line->Sent(), "");
  EXPECT_EQ(Elapsed(), 0);
  EXPECT_EQ(h.line->ReadByte(), 'x');
}

// ---- DOS names on the Linux disk ----

// Names from the command line and the configuration file are upper case and
// DOS-style; the files on disk are lower case. Both resolve, and the
// write-back replaces the file that was read.
TEST_F(Startup, UpperCaseDosPathsFindLowerCaseFiles) {
  fs::create_directories(dir.path() + "/door");
  dir.Write("node1/door.sys", DoorSys());
  Config("node1/door.cfg", {"..\\node1\\door.sys", "Test BBS", "Jane", "Sysop"});
  fs::current_path(dir.path() + "/door");
  ASSERT_EQ(Start(dir.path() + "/node1/door.cfg"), -1);
  EXPECT_EQ(s().ConfigPath, Upper(dir.path()) + "/NODE1/DOOR.CFG");
  EXPECT_EQ(s().DropPath, "..\\NODE1\\DOOR.SYS");
  EXPECT_EQ(s().caller.UserName, "JOHN SMITH");
  h.clock.Advance(60 * 1000);
  EXPECT_EQ(h.Ends([&] { DoorShutdown(s(), "N"); }), 0);
  EXPECT_EQ(dir.Read("node1/door.sys"), DoorSys({{2, "19200"}, {10, "JOHN SMITH"}, {17, "12-31-95"}, {19, "59"}}));
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path() + "/node1")) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"door.cfg", "door.sys"}));  // no DOOR.SYS made beside them
}

// Linux BBSes write their files with LF alone; some with CR alone.
TEST_F(Startup, LineEndingsOfConfigurationAndDropFileReadTheSame) {
  for (std::string_view end : {"\r\n", "\n", "\r"}) {
    SCOPED_TRACE(testing::PrintToString(std::string(end)));
    TempDir here;
    Harness run;
    here.Write("node1/door.sys", DoorSys({}, end));
    here.Write("node1/door.cfg", Joined({"node1\\door.sys", "Test BBS", "Jane", "Sysop"}, end));
    DoorSession& ses = run.Start("node1\\door.cfg");
    EXPECT_EQ(ses.format, tw::DropFormat::kDoorSys);
    EXPECT_EQ(ses.bbs.BbsName, "Test BBS");
    EXPECT_EQ(ses.bbs.SysopName, "Jane Sysop");
    EXPECT_EQ(ses.line.ComPort, 2);
    EXPECT_EQ(ses.line.ConnectSpeed, "19200");
    EXPECT_EQ(ses.line.NodeNumber, 3);
    EXPECT_EQ(ses.caller.UserName, "JOHN SMITH");
    EXPECT_EQ(ses.caller.City, "SPRINGFIELD, IL");
    EXPECT_EQ(ses.caller.SecurityLevel, 110);
    EXPECT_EQ(ses.supervision.MinutesLeft, 60);
    EXPECT_TRUE(ses.term.Graphics);
    EXPECT_EQ(ses.caller.Comment, "A comment");
    EXPECT_EQ(ses.supervision.LogonTime, "13:50");
  }
}

// ---- The terminal probe ----

struct ProbeCase {
  const char* what;
  void (*script)(pf::FakeLine&);  // what the caller's terminal sends
  int16_t before;                 // AnsiDetected as the drop file left it
  int16_t after;
  int probes;
};

TEST_F(Startup, TerminalProbe) {
  const ProbeCase cases[] = {
      {"answers the first probe", [](pf::FakeLine& l) { l.Wait(1).Receive(E("[12;40R")); }, 0, -1, 1},
      {"answers the second probe only", [](pf::FakeLine& l) { l.Wait(3).Receive(E("[12;40R")); }, 0, -1, 2},
      {"never answers", [](pf::FakeLine&) {}, 0, 0, 2},
      {"noise holding a bracket", [](pf::FakeLine& l) { l.Wait(1).Receive("ab[cd"); }, 0, -1, 1},
      {"noise without one", [](pf::FakeLine& l) { l.Wait(1).Receive("abc"); }, 0, 0, 2},
      {"bracket typed before the probe", [](pf::FakeLine& l) { l.Receive("x[y"); }, 0, 0, 2},
      {"drop file said ANSI", [](pf::FakeLine&) {}, -1, -1, 2},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir here;
    Harness run;
    here.Write("door.sys", DoorSys());
    here.Write("door.cfg", Joined({"door.sys", "Test BBS", "Jane", "Sysop"}));
    DoorSession& ses = run.Start("door.cfg");
    ses.term.AnsiDetected = c.before != 0;
    c.script(*run.line);
    const int64_t t0 = run.clock.MonotonicMs();
    DoorDetectTerminal(ses);
    EXPECT_EQ(ses.term.AnsiDetected, c.after != 0);
    std::string sent;
    for (int i = 0; i < c.probes; ++i) sent += E("[6n");
    EXPECT_EQ(run.line->Sent(), sent);
    // Each probe waits its two seconds in full, answered early or not.
    EXPECT_EQ(run.clock.MonotonicMs() - t0, c.probes * pf::TicksToMs(2 * 18));
    EXPECT_FALSE(run.line->DataWaiting());  // the rest of the answer, or the noise, is gone
  }
}

TEST_F(Startup, ProbeLeavesLaterKeysAlone) {
  RemoteFiles();
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  h.line->Receive("typed ahead").Wait(1).Receive(E("[1;1R")).Wait(5).Receive("k\r");
  DoorDetectTerminal(s());
  EXPECT_TRUE(s().term.AnsiDetected);
  DoorInput(s(), {.row = 5, .col = 1});
  EXPECT_EQ(s().term.InputTyped, "k");
}

TEST_F(Startup, CarrierLostDuringTheProbe) {
  RemoteFiles();
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  h.line->Wait(1).HangUp();
  EXPECT_EQ(h.Ends([&] { DoorDetectTerminal(s()); }), 0);
  EXPECT_EQ(h.line->Sent(), E("[6n"));
  EXPECT_EQ(h.Text(10, 20, 33), "Carrier lost ... Loading Test BBS");
  EXPECT_TRUE(h.line->Closed());
  EXPECT_EQ(dir.Read("node1/door.sys"), DoorSys({{2, "19200"}, {10, "JOHN SMITH"}, {17, "12-31-95"}}));
}

// ---- The board program's start ----

// A caller whose terminal never answers the probe is told so and sent back;
// the board's own files are never touched.
TEST_F(Startup, BoardRefusesACallerWithoutAnsi) {
  RemoteFiles();
  EXPECT_EQ(Run("node1\\door.cfg"), 0);
  const std::string refusal =
      "\f"
      "This door program requires ANSI.SYS compatibility.\r\n"
      "Returning you back to the BBS...\r\n";
  const std::string goodbye = "\r\n" + Spaces(26) + "Thank you for using Tackwall\r\n\r\n" + Spaces(22) +
                              "Please wait while Test BBS reloads. \r\n";
  EXPECT_EQ(h.line->Sent(), E("[6n") + E("[6n") + refusal + goodbye);
  const PaintLog::Frame* shown = Shown("This door program requires ANSI.SYS compatibility.", 1, 1);
  ASSERT_NE(shown, nullptr);
  EXPECT_EQ(Cells(shown->screen, 2, 1, 32), "Returning you back to the BBS...");
  EXPECT_EQ(shown->ms - start_ms, 2 * pf::TicksToMs(2 * 18));
  EXPECT_EQ(Elapsed(), 2 * pf::TicksToMs(2 * 18) + pf::TicksToMs(3 * 18));
  EXPECT_TRUE(h.line->Closed());
  EXPECT_FALSE(dir.Exists("SETUP.DAT") || dir.Exists("PLAYERS.DAT") || dir.Exists("TACKWALL.DAT"));
  EXPECT_FALSE(dir.Exists("DFRAME.ERR"));
  EXPECT_EQ(dir.Read("node1/door.sys"), DoorSys({{2, "19200"}, {10, "JOHN SMITH"}, {17, "12-31-95"}}));
}

// The probe comes after the line is open and the status line drawn, before
// anything else reaches the caller.
TEST_F(Startup, BoardProbesRightAfterStartUp) {
  RemoteFiles();
  dir.Write("SETUP.DAT", "\r\n\r\n\r\nY\r\n");
  h.line->Wait(1).Receive(E("[1;1R")).Wait(3).HangUp();
  EXPECT_EQ(Run("node1\\door.cfg"), 0);
  ASSERT_GE(h.line->Sent().size(), 4u);
  EXPECT_EQ(h.line->Sent().substr(0, 4), E("[6n"));
  EXPECT_EQ(h.line->Sent().find(E("[6n"), 4), std::string::npos);  // answered the first time
  ASSERT_GE(paints->frames.size(), 1u);
  EXPECT_EQ(Cells(paints->frames[0].screen, 24, 1, 10), "3 (19200E)");
  // Detected: the title screen went out (then the carrier dropped at its pause).
  EXPECT_NE(h.line->Sent().find("Have something to advertise?"), std::string::npos);
}

// ---- The caller's bytes are never sysop keys ----

// A terminal's escape sequences are swallowed whole; a DOS scan-code pair
// loses its zero byte, and an Alt key its ESC.
TEST_F(Startup, CallersFunctionKeysAreNeverSysopKeys) {
  using namespace std::string_literals;
  struct Sent {
    const char* key;
    std::string bytes;  // as a terminal (or a DOS scan-code pair) sends it
    std::string typed;  // what the input keeps of it
  };
  const Sent cases[] = {
      {"F5", E("[15~"), ""},
      {"F5 (DOS)", "\0\x3f"s, "?"},
      {"F8", E("[19~"), ""},
      {"F8 (DOS)", "\0\x42"s, "B"},
      {"F10", E("[21~"), ""},
      {"F10 (DOS)", "\0\x44"s, "D"},
      {"Up", E("[A"), ""},
      {"Up (DOS)", "\0\x48"s, "H"},
      {"Down", E("OB"), ""},
      {"Right", E("[C"), ""},
      {"Left", E("[D"), ""},
      {"Home", E("[H"), ""},
      {"Home (vt)", E("[1~"), ""},
      {"Home (DOS)", "\0\x47"s, "G"},
      {"Alt-X", E("x"), "x"},
      {"Alt-X (DOS)", "\0\x2d"s, "-"},
      {"F3", E("OR"), ""},
      {"F9", E("[20~"), ""},
      {"F1 (Linux console)", E("[[A"), ""},
      {"Esc", E(""), ""},
  };
  RemoteFiles();
  ASSERT_EQ(Start("node1\\door.cfg"), -1);
  DoorSession& ses = s();
  ses.term.AnsiDetected = true;
  const std::string row24 = h.Row(24), row25 = h.Row(25);
  for (const Sent& c : cases) {
    SCOPED_TRACE(c.key);
    h.line->Receive(c.bytes).Receive("\r");
    EXPECT_EQ(h.Ends([&] { DoorInput(ses, {.row = 5, .col = 1}); }), -1);  // F8 would have ended it
    EXPECT_EQ(ses.term.InputTyped, c.typed);
    EXPECT_EQ(ses.supervision.TimeAdjust, 0);
    EXPECT_EQ(ses.caller.SecurityLevel, 110);
    EXPECT_EQ(h.shell->runs, 0);
    EXPECT_FALSE(ses.sysop.ChatActive);
    EXPECT_FALSE(ses.sysop.PrinterOn);
    EXPECT_TRUE(ses.sysop.LocalDisplay);
    EXPECT_FALSE(ses.sysop.HelpShown);
    EXPECT_EQ(h.Row(24), row24);
    EXPECT_EQ(h.Row(25), row25);
    EXPECT_FALSE(h.line->Closed());
  }
  EXPECT_EQ(dir.Read("node1/door.sys"), DoorSys());  // never written back: the session goes on
  // The same key from the sysop's keyboard does act.
  h.keys->Press(pf::key::kUp);
  h.line->Wait(1).Receive("\r");
  DoorInput(ses, {.row = 5, .col = 1});
  EXPECT_EQ(ses.supervision.TimeAdjust, -5);
}

// ---- Throwing typed-ahead keys away ----

TEST_F(Startup, FlushInputChoosesTheLineTheKeyboardOrBoth) {
  const struct {
    int which;
    bool line_left, keys_left;
  } cases[] = {{1, false, true}, {2, true, false}, {0, false, false}, {3, false, false}, {-1, false, false}};
  for (const auto& c : cases) {
    SCOPED_TRACE(c.which);
    Harness run;
    DoorSession& ses = run.Remote();
    run.line->Receive("ab");
    run.keys->Type("cd");
    DoorFlushInput(ses, c.which);
    EXPECT_EQ(run.line->DataWaiting(), c.line_left);
    EXPECT_EQ(run.keys->Pending(), c.keys_left);
  }
}

}  // namespace
}  // namespace tw::test
