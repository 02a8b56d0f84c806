// The sysop's wall tools on a small fixture wall in a node directory: what
// each command prints, byte for byte, what it leaves in the files, and that
// bad input changes nothing.
#include "wall/wall.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <map>
#include <span>
#include <sstream>
#include <string>
#include <vector>

#include "door/text.h"
#include "platform/machine/fake_clock.h"
#include "support/in_child.h"
#include "support/tempdir.h"

namespace tw {
namespace {

namespace fs = std::filesystem;

std::string Blanks(size_t n) { return std::string(n, ' '); }

// Records built field by field, independently of the store's encoder.
std::string Board(std::string_view number, std::string_view owner, const std::vector<std::string>& lines) {
  std::string r = PadRight(number, 3) + PadRight(owner, 30);
  for (size_t i = 0; i < 7; ++i) r += PadRight(i < lines.size() ? lines[i] : "", 50);
  return r;
}
std::string Board(int number, std::string_view owner, const std::vector<std::string>& lines) {
  return Board(Num(number), owner, lines);
}
std::string Caller(std::string_view name, std::string_view last, std::string_view date, std::string_view own) {
  return PadRight(name, 30) + PadRight(last, 3) + PadRight(date, 10) + PadRight(own, 3);
}

// The fixture's boards: an owner spelt in mixed case, the same owner with a
// leading blank in lower case, code page 437 box characters and letters, a
// board whose only text is on line 7, quotes and a backslash.
const std::string kBox = "\xC9\xCD\xCD\xBB caf\x82 \xAE<&>\xAF";  // ╔══╗ café «<&>»
const std::string kBoxEnd = "\xC8\xCD\xCD\xBC";                   // ╚══╝
std::string Board1(int n) { return Board(n, "Jane Doe", {"Hello, wall!", "  indented"}); }
std::string Board2(int n) { return Board(n, "BoB sMiTh", {"", kBox, kBoxEnd}); }
std::string Board3(int n) { return Board(n, " bob smith", {"", "", "", "", "", "", "only the last line"}); }
std::string Board4(int n) { return Board(n, "Jane Doe", {"Fourth", "say \"hi\" \\ bye"}); }

const std::string kJane = Caller("JANE DOE", "4", "03-07-2026", "2");
const std::string kBob = Caller("Bob Smith", "1", "02-28-2026", "1");  // the wall has 2 of his
const std::string kGhost = Caller("Ghost", "0", "01-01-2026", "0");

struct Result {
  int status;
  std::string out, err;
};

class WallTest : public ::testing::Test {
 protected:
  WallTest() {
    // A node directory whose SETUP.DAT names its data directory DOS-style.
    dir_.Write("SETUP.DAT", "data\\\r\nline 2\r\nline 3\r\nY\r\n");
    dir_.Write("data/TACKWALL.DAT", Board1(1) + Board2(2) + Board3(3) + Board4(4));
    dir_.Write("data/PLAYERS.DAT", kJane + kBob + kGhost);
    dir_.Write("data/TACKWALL.LCK", "");
  }

  Result Run(const std::vector<std::string>& words, bool terminal = false) {
    std::ostringstream out, err;
    WallIo io{out, err, terminal, clock_};
    const int status = RunWall(words, io);
    return {status, out.str(), err.str()};
  }

  // Every file under the node directory and its bytes.
  std::map<std::string, std::string> Files() const {
    std::map<std::string, std::string> files;
    for (const auto& e : fs::recursive_directory_iterator(dir_.path()))
      if (e.is_regular_file()) files[fs::relative(e.path(), dir_.path()).string()] = dir_.Read(e.path().string());
    return files;
  }

  std::string Read(const std::string& name) const { return dir_.Read(name); }

  test::TempDir dir_;  // also the current directory
  pf::FakeClock clock_{{3, 7, 2026}, {14, 5, 9}};
};

// ---- reading commands ----

struct Case {
  std::vector<std::string> words;
  int status;
  std::string out;
};

TEST_F(WallTest, ReadingCommandsPrintTheWall) {
  const std::string list =
      "1  Jane Doe   Hello, wall!\n"
      "2  BoB sMiTh  ╔══╗ café «<&>»\n"
      "3  bob smith  only the last line\n"
      "4  Jane Doe   Fourth\n";
  const std::string frame_blank = "[ " + Blanks(50) + " ]\n";
  const std::vector<Case> cases = {
      {{"list"}, 0, list},
      // Names compared as the eraser compares them: trimmed, any case.
      {{"list", "--owner", "bob SMITH   "}, 0, "2  BoB sMiTh  ╔══╗ café «<&>»\n3  bob smith  only the last line\n"},
      {{"--owner=jane doe", "list"}, 0, "1  Jane Doe  Hello, wall!\n4  Jane Doe  Fourth\n"},
      {{"list", "--owner", "Nobody"}, 0, "No boards by Nobody.\n"},
      {{"show", "3", "1"},
       0,
       "Board 3 of 4\n" + frame_blank + frame_blank + frame_blank + frame_blank + frame_blank + frame_blank + "[ " +
           PadRight("only the last line", 50) + " ]\nOwner: bob smith\n\nBoard 1 of 4\n[ " +
           PadRight("Hello, wall!", 50) + " ]\n[ " + PadRight("  indented", 50) + " ]\n" + frame_blank + frame_blank +
           frame_blank + frame_blank + frame_blank + "Owner: Jane Doe\n"},
      {{"callers"},
       0,
       "Name                            Last read  Last visit  Boards\n"
       "JANE DOE                                4  03-07-2026       2\n"
       "Bob Smith                               1  02-28-2026       1 (2 on the wall)\n"
       "Ghost                                   0  01-01-2026       0\n"},
      {{"check"}, 1, "caller record 2 (Bob Smith) counts 1 board, the wall has 2 (check --repair mends it)\n"},
      {{"export", "--format", "json"},
       0,
       "{\"boards\": [\n"
       "  {\"number\": 1, \"owner\": \"Jane Doe\", \"lines\": [\"Hello, wall!\", \"  indented\", \"\", \"\", \"\", "
       "\"\", \"\"]},\n"
       "  {\"number\": 2, \"owner\": \"BoB sMiTh\", \"lines\": [\"\", \"╔══╗ café «<&>»\", \"╚══╝\", \"\", \"\", "
       "\"\", \"\"]},\n"
       "  {\"number\": 3, \"owner\": \"bob smith\", \"lines\": [\"\", \"\", \"\", \"\", \"\", \"\", \"only the last "
       "line\"]},\n"
       "  {\"number\": 4, \"owner\": \"Jane Doe\", \"lines\": [\"Fourth\", \"say \\\"hi\\\" \\\\ bye\", \"\", \"\", "
       "\"\", \"\", \"\"]}\n"
       "]}\n"},
      {{"help"}, 0, ""},
      {{"list", "--help"}, 0, ""},
  };
  const auto before = Files();
  for (const Case& c : cases) {
    Result r = Run(c.words);
    const std::string what = c.words[0] + (c.words.size() > 1 ? " " + c.words[1] : "");
    EXPECT_EQ(r.status, c.status) << what << "\n" << r.err;
    if (c.words.back().ends_with("help")) {
      EXPECT_NE(r.out.find("Usage: tackwall --wall COMMAND"), std::string::npos);
    } else {
      EXPECT_EQ(r.out, c.out) << what;
    }
    EXPECT_EQ(r.err, "") << what;
    EXPECT_EQ(Files(), before) << what << " changed a file";
  }
}

TEST_F(WallTest, CodePage437BytesOnlyWhenAskedAndNotToATerminal) {
  const std::string line2_utf8 = "2  BoB sMiTh  ╔══╗ café «<&>»\n";
  const std::string line2_cp437 = "2  BoB sMiTh  " + kBox + "\n";
  Result piped = Run({"list", "--cp437"});
  EXPECT_EQ(piped.status, 0);
  EXPECT_NE(piped.out.find(line2_cp437), std::string::npos);
  EXPECT_EQ(piped.err, "");
  Result plain = Run({"list"});
  EXPECT_NE(plain.out.find(line2_utf8), std::string::npos);
  Result terminal = Run({"list", "--cp437"}, true);
  EXPECT_EQ(terminal.out, plain.out);
  EXPECT_EQ(terminal.err, "tackwall: --cp437 ignored: standard output is a terminal, which gets UTF-8\n");
}

TEST_F(WallTest, BytesATerminalWouldActOnAreNeverPrinted) {
  dir_.Write("data/TACKWALL.DAT", Board(1, "Eve", {std::string("a\x1b[2Jb\a\0c", 9)}));
  EXPECT_EQ(Run({"list"}).out, "1  Eve  a←[2Jb• c\n");
  EXPECT_EQ(Run({"list", "--cp437"}).out, "1  Eve  a?[2Jb? c\n");
  // In the pictures every byte of a line is a character of the text area,
  // and none moves the picture.
  EXPECT_NE(Run({"export", "--format", "html"}).out.find("a←[2Jb• c" + Blanks(41) + "</span>"), std::string::npos);
  const std::string ansi = Run({"export", "--format", "ansi"}).out;
  EXPECT_NE(ansi.find("a←[2Jb• c" + Blanks(41) + "\x1b[0;37;40m \x1b[1;37;40m]"), std::string::npos);
  EXPECT_EQ(ansi.find("\x1b[2J"), std::string::npos);
  EXPECT_NE(Run({"export", "--format", "ansi", "--cp437"}).out.find("a?[2Jb? c" + Blanks(41)), std::string::npos);
}

TEST_F(WallTest, AnEmptyWallAndNoCallers) {
  fs::remove(fs::path(dir_.path()) / "data/TACKWALL.DAT");
  fs::remove(fs::path(dir_.path()) / "data/PLAYERS.DAT");
  const std::vector<Case> cases = {
      {{"list"}, 0, "The wall is empty.\n"},
      {{"callers"}, 0, "No caller records.\n"},
      {{"export", "--format", "json"}, 0, "{\"boards\": []}\n"},
      {{"export", "--format", "ansi"}, 0, "\x1b[0mThe wall is empty.\r\n"},
      {{"check"}, 0, ""},
      {{"check", "--repair"}, 0, ""},
      {{"erase", "--owner", "Jane Doe"}, 0, "No boards by Jane Doe.\n"},
  };
  for (const Case& c : cases) {
    Result r = Run(c.words);
    EXPECT_EQ(r.status, c.status) << c.words[0] << "\n" << r.err;
    EXPECT_EQ(r.out, c.out) << c.words[0];
  }
  const Result html = Run({"export", "--format", "html"});
  EXPECT_NE(html.out.find("<h1>Tackwall: the wall is empty</h1>"), std::string::npos);
  EXPECT_EQ(html.out.find("<section"), std::string::npos);
  // Reading an empty wall creates no board or caller file.
  EXPECT_FALSE(dir_.Exists("data/TACKWALL.DAT"));
  EXPECT_FALSE(dir_.Exists("data/PLAYERS.DAT"));
}

// The sysop types UTF-8; the names on the wall are code page 437.
TEST_F(WallTest, AnOwnerTypedInUtf8MatchesItsCodePage437Name) {
  dir_.Write("data/TACKWALL.DAT", Board(1, "Ren\x82 Dupont", {"bonjour"}) + Board(2, "Rene Dupont", {"hello"}));
  EXPECT_EQ(Run({"list", "--owner", "  rené DUPONT"}).out, "1  René Dupont  bonjour\n");
  EXPECT_EQ(Run({"list", "--owner", "Ren\x82 Dupont"}).out, "1  René Dupont  bonjour\n");  // already the bytes
  EXPECT_EQ(Run({"list", "--owner", "Renè Dupont"}).out, "No boards by Renè Dupont.\n");
  EXPECT_EQ(Run({"list", "--owner", "Ren€ Dupont"}).out, "No boards by Ren€ Dupont.\n");
}

// ---- bad input ----

struct BadCase {
  std::vector<std::string> words;
  std::string message;  // the first line on standard error
};

TEST_F(WallTest, BadInputSaysWhyOnStandardErrorAndChangesNothing) {
  const std::vector<BadCase> cases = {
      {{}, "no command given"},
      {{"bogus"}, "unknown command 'bogus'"},
      {{"list", "extra"}, "unexpected word 'extra'"},
      {{"list", "--frobnicate"}, "unknown option '--frobnicate'"},
      {{"list", "--repair"}, "--repair belongs to check"},
      {{"check", "--owner", "x"}, "--owner belongs to list and erase"},
      {{"show"}, "show needs board numbers"},
      {{"show", "2", "x"}, "'x' is not a board number"},
      {{"show", "-3"}, "unknown option '-3'"},
      {{"show", "0"}, "no board 0 on the wall (it has 4 boards)"},
      {{"show", "5", "1"}, "no board 5 on the wall (it has 4 boards)"},
      {{"erase"}, "erase needs board numbers or --owner NAME"},
      // Numbers that are on the wall are not erased either.
      {{"erase", "1", "7", "5"}, "no boards 5 and 7 on the wall (it has 4 boards); nothing was erased"},
      {{"erase", "99999999999"}, "no board past 999 on the wall (it has 4 boards); nothing was erased"},
      {{"erase", "2", "--owner", "Jane Doe"}, "erase takes board numbers or --owner NAME, not both"},
      {{"erase", "--owner", "   "}, "--owner needs a name"},
      {{"erase", "--owner"}, "--owner needs a value"},
      {{"export"}, "export needs --format"},
      {{"export", "--format", "xml"}, "unknown export format 'xml' (json, html or ansi)"},
      {{"export", "--format=json", "--cp437"},
       "--cp437 applies to text and the ansi export; json and html are always UTF-8"},
      {{"list", "--setup", "elsewhere/SETUP.DAT"}, "cannot read the set-up file elsewhere/SETUP.DAT: Path not found"},
      {{"list", "--setup", "data"}, "cannot read the set-up file data/SETUP.DAT: File not found"},
  };
  const auto before = Files();
  for (const BadCase& c : cases) {
    const std::string what = c.words.empty() ? "(nothing)" : c.words[0] + " " + (c.words.size() > 1 ? c.words[1] : "");
    Result r = Run(c.words);
    EXPECT_EQ(r.status, 2) << what;
    EXPECT_EQ(r.out, "") << what;
    EXPECT_EQ(r.err.substr(0, r.err.find('\n')), "tackwall: " + c.message) << what;
    EXPECT_EQ(Files(), before) << what << " changed a file";
  }
}

TEST_F(WallTest, AMissingOrShortSetUpFileOrDataDirectory) {
  struct SetupCase {
    const char* setup;  // SETUP.DAT's bytes, nullptr for none
    std::string message;
  };
  const std::vector<SetupCase> cases = {
      {nullptr,
       "cannot read the set-up file SETUP.DAT: File not found (run it in a node directory, or name one with --setup "
       "PATH)"},
      {"data\\\r\n\r\nY\r\n", "the set-up file SETUP.DAT has fewer than four lines"},
      {"nowhere\\\r\n\r\n\r\nY\r\n", "the data directory \"nowhere\\\" named in SETUP.DAT does not exist"},
      {"data\\TACKWALL.DAT\\\r\n\r\n\r\nY\r\n",
       "the data directory \"data\\TACKWALL.DAT\\\" named in SETUP.DAT does not exist"},
  };
  for (const SetupCase& c : cases) {
    fs::remove(fs::path(dir_.path()) / "SETUP.DAT");
    if (c.setup) dir_.Write("SETUP.DAT", c.setup);
    const auto before = Files();
    Result r = Run({"list"});
    EXPECT_EQ(r.status, 2) << c.message;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(r.err, "tackwall: " + c.message + "\n");
    EXPECT_EQ(Files(), before) << c.message;
  }
  // A board file that cannot be read.
  dir_.Write("SETUP.DAT", "data\\\r\n\r\n\r\nY\r\n");
  fs::remove(fs::path(dir_.path()) / "data/TACKWALL.DAT");
  fs::create_directory(fs::path(dir_.path()) / "data/TACKWALL.DAT");
  Result unreadable = Run({"list"});
  EXPECT_EQ(unreadable.status, 2);
  EXPECT_EQ(unreadable.out, "");
  EXPECT_EQ(unreadable.err.substr(0, 29), "tackwall: DOS error 75: read ") << unreadable.err;
  EXPECT_NE(unreadable.err.find("(Path/File access error)\n"), std::string::npos) << unreadable.err;

  // A set-up file that is a link is not read: the message says what it is.
  fs::create_directory(fs::path(dir_.path()) / "node5");
  fs::create_symlink("../SETUP.DAT", fs::path(dir_.path()) / "node5/SETUP.DAT");
  Result linked = Run({"list", "--setup", "node5"});
  EXPECT_EQ(linked.status, 2);
  EXPECT_EQ(linked.err, "tackwall: cannot read the set-up file node5/SETUP.DAT: Path/File access error (" +
                            fs::canonical(dir_.path()).string() + "/node5/SETUP.DAT is a symbolic link)\n");

  fs::create_directory(fs::path(dir_.path()) / "SETUP.DAT2");
  Result r = Run({"list", "--setup", "SETUP.DAT2/"});
  EXPECT_EQ(r.err, "tackwall: cannot read the set-up file SETUP.DAT2/SETUP.DAT: File not found\n");
}

// The door in another node directory reads its SETUP.DAT there, and a data
// directory written relative to it is found from there.
TEST_F(WallTest, SetupNamesAnotherNodeDirectory) {
  dir_.Write("node2/SETUP.DAT", "..\\DATA\\\r\n\r\n\r\nY\r\n");
  dir_.Write("node3/SETUP.DAT", "\r\n\r\n\r\nY\r\n");
  dir_.Write("node3/TACKWALL.DAT", Board(1, "Node Three", {"a wall of its own"}));
  dir_.Write("node4/SETUP.DAT", dir_.path() + "/data/\r\n\r\n\r\nY\r\n");
  const std::string full = Run({"list"}).out;
  EXPECT_EQ(Run({"list", "--setup", "node2/SETUP.DAT"}).out, full);
  EXPECT_EQ(Run({"list", "--setup=node2"}).out, full);
  EXPECT_EQ(Run({"list", "--setup", dir_.path() + "/node4/SETUP.DAT"}).out, full);
  EXPECT_EQ(Run({"list", "--setup", "node3"}).out, "1  Node Three  a wall of its own\n");
}

// ---- erasing ----

TEST_F(WallTest, EraseTakesTheNumbersAsTheyWereWhenItStarted) {
  Result r = Run({"erase", "3", "1", "3"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Erased board 1 by Jane Doe: Hello, wall!\n"
            "Erased board 3 by bob smith: only the last line\n"
            "The wall now has 2 boards.\n");
  EXPECT_EQ(Read("data/TACKWALL.DAT"), Board2(1) + Board4(2));
  // Each owner's count is the boards left on the wall; nothing else in a
  // caller record changes, and a record already right is left alone.
  EXPECT_EQ(Read("data/PLAYERS.DAT"), Caller("JANE DOE", "4", "03-07-2026", "1") + kBob + kGhost);
  EXPECT_FALSE(dir_.Exists("data/REORG.DBF"));
}

TEST_F(WallTest, EraseByOwnerTakesEveryBoardTheNameMatches) {
  Result r = Run({"erase", "--owner", "  BOB smith "});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out,
            "Erased board 2 by BoB sMiTh: ╔══╗ café «<&>»\n"
            "Erased board 3 by bob smith: only the last line\n"
            "The wall now has 2 boards.\n");
  EXPECT_EQ(Read("data/TACKWALL.DAT"), Board1(1) + Board4(2));
  EXPECT_EQ(Read("data/PLAYERS.DAT"), kJane + Caller("Bob Smith", "1", "02-28-2026", "0") + kGhost);
  const auto before = Files();
  r = Run({"erase", "--owner", "bob smith"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "No boards by bob smith.\n");
  EXPECT_EQ(Files(), before);
}

TEST_F(WallTest, ErasingADeletedRecordSaysSo) {
  dir_.Write("data/TACKWALL.DAT", Board1(1) + Blanks(383) + Board4(3));
  Result r = Run({"erase", "2"});
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(r.out, "Erased board 2 (a deleted record)\nThe wall now has 2 boards.\n");
  EXPECT_EQ(Read("data/TACKWALL.DAT"), Board1(1) + Board4(2));
  EXPECT_EQ(Read("data/PLAYERS.DAT"), kJane + kBob + kGhost);
}

// ---- check and repair ----

TEST_F(WallTest, CheckReportsAndRepairMendsWhatCanBeMended) {
  const std::string boards = Board(1, "Jane Doe", {"Hello"}) + Board(7, "Jane Doe", {"Second"}) + Blanks(383) +
                             Board(4, "Bob Smith", {"", "bad\x1b[2Jbyte"}) + std::string(100, 'x');
  const std::string callers = Caller("JANE DOE", "2", "03-07-2026", "3") + kBob + std::string(20, 'y');
  dir_.Write("data/TACKWALL.DAT", boards);
  dir_.Write("data/PLAYERS.DAT", callers);
  const std::string unreadable = "board 4, line 2: 1 unreadable character, the first (0x1B) at column 4\n";
  Result r = Run({"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out,
            "data\\TACKWALL.DAT ends in a partial record (100 bytes) (check --repair mends it)\n"
            "board 2 carries the number \"7\" (check --repair mends it)\n"
            "board 3 is a deleted record (its owner is blank) (check --repair mends it)\n" +
                unreadable +
                "data\\PLAYERS.DAT ends in a partial record (20 bytes) (check --repair mends it)\n"
                "caller record 1 (JANE DOE) counts 3 boards, the wall has 2 (check --repair mends it)\n");

  r = Run({"check", "--repair"});
  EXPECT_EQ(r.status, 1);  // the unreadable characters are left for the sysop
  EXPECT_EQ(r.out,
            "Kept a copy of data\\TACKWALL.DAT as data\\TACKWALL.DAT.bak and dropped its partial last record (100 "
            "bytes).\n"
            "Kept a copy of data\\PLAYERS.DAT as data\\PLAYERS.DAT.bak and dropped its partial last record (20 "
            "bytes).\n"
            "Dropped 1 deleted record.\n"
            "Renumbered 2 boards.\n"
            "Caller record 1 (JANE DOE): board count 3 set to 2.\n"
            "Left as it is: board 3, line 2: 1 unreadable character, the first (0x1B) at column 4\n");
  EXPECT_EQ(Read("data/TACKWALL.DAT"), Board(1, "Jane Doe", {"Hello"}) + Board(2, "Jane Doe", {"Second"}) +
                                           Board(3, "Bob Smith", {"", "bad\x1b[2Jbyte"}));
  EXPECT_EQ(Read("data/TACKWALL.DAT.bak"), boards);
  EXPECT_EQ(Read("data/PLAYERS.DAT"), Caller("JANE DOE", "2", "03-07-2026", "2") + kBob);
  EXPECT_EQ(Read("data/PLAYERS.DAT.bak"), callers);

  // Again: nothing more to mend, no second copy.
  const auto before = Files();
  r = Run({"check", "--repair"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "Left as it is: board 3, line 2: 1 unreadable character, the first (0x1B) at column 4\n");
  EXPECT_EQ(Files(), before);
}

TEST_F(WallTest, ASoundWallChecksQuietlyAndRepairTouchesNothing) {
  dir_.Write("data/PLAYERS.DAT", kJane + Caller("Bob Smith", "1", "02-28-2026", "2") + kGhost);
  const auto before = Files();
  for (const std::vector<std::string>& words : {std::vector<std::string>{"check"}, {"check", "--repair"}}) {
    Result r = Run(words);
    EXPECT_EQ(r.status, 0) << r.out;
    EXPECT_EQ(r.out, "");
    EXPECT_EQ(Files(), before);
  }
}

// A wall whose only fault is its numbering: the file keeps its length, and
// the boards are still renumbered (no copy is kept: nothing is dropped).
TEST_F(WallTest, RepairRenumbersAWallWhoseOnlyFaultIsItsNumbering) {
  dir_.Write("data/TACKWALL.DAT", Board1(1) + Board4(7));
  dir_.Write("data/PLAYERS.DAT", kJane);
  Result r = Run({"check"});
  EXPECT_EQ(r.status, 1);
  EXPECT_EQ(r.out, "board 2 carries the number \"7\" (check --repair mends it)\n");

  r = Run({"check", "--repair"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "Renumbered 1 board.\n");
  EXPECT_EQ(Files(), (std::map<std::string, std::string>{{"SETUP.DAT", Read("SETUP.DAT")},
                                                         {"data/TACKWALL.DAT", Board1(1) + Board4(2)},
                                                         {"data/PLAYERS.DAT", kJane},
                                                         {"data/TACKWALL.LCK", ""}}));
  r = Run({"check"});
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(r.out, "");
}

TEST_F(WallTest, RepairKeepsEveryEarlierCopy) {
  dir_.Write("data/TACKWALL.DAT", Board1(1) + "partial");
  dir_.Write("data/TACKWALL.DAT.bak", "an older copy");
  Result r = Run({"check", "--repair"});
  EXPECT_NE(r.out.find("as data\\TACKWALL.DAT.bak2 and dropped"), std::string::npos) << r.out;
  EXPECT_EQ(Read("data/TACKWALL.DAT.bak"), "an older copy");
  EXPECT_EQ(Read("data/TACKWALL.DAT.bak2"), Board1(1) + "partial");
  EXPECT_EQ(Read("data/TACKWALL.DAT"), Board1(1));
}

// ---- what is planted in the data directory ----

// Owner, group and mode: "65534:65534 660".
std::string Owned(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%o", st.st_mode & 07777);
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + mode;
}

// A group member plants things by the store's names: each command is
// refused in no time, naming the file and what it is, and nothing is
// written anywhere (neither through a link nor a copy of what it leads to).
TEST_F(WallTest, PlantedFilesAreRefusedAndNothingIsWritten) {
  struct Planted {
    std::vector<std::string> words;
    const char* name;  // under data/
    std::function<void(const std::string&)> plant;
    std::string message;
    bool needs_root = false;
  };
  const auto fifo = [](const std::string& p) { ASSERT_EQ(::mkfifo(p.c_str(), 0666), 0); };
  const auto to_secret = [](const std::string& p) { fs::create_symlink("../secret", p); };
  const std::string link = "is a symbolic link, not a regular file (Path/File access error)\n";
  const std::vector<Planted> cases = {
      {{"callers"},
       "PLAYERS.DAT",
       fifo,
       "read data\\PLAYERS.DAT (data/PLAYERS.DAT): is a FIFO, not a regular file "
       "(Path/File access error)\n"},
      {{"export", "--format", "json"},
       "TACKWALL.DAT",
       fifo,
       "read data\\TACKWALL.DAT (data/TACKWALL.DAT): is a FIFO, not a regular file (Path/File access error)\n"},
      {{"list"},
       "TACKWALL.DAT",
       [](const std::string& p) { fs::create_symlink("/dev/null", p); },
       "read data\\TACKWALL.DAT (data/TACKWALL.DAT): " + link},
      // Root's nightly repair: the copy of what the link leads to, and the
      // cut, would both be made.
      {{"check", "--repair"}, "PLAYERS.DAT", to_secret, "read data\\PLAYERS.DAT (data/PLAYERS.DAT): " + link},
      {{"erase", "2"}, "PLAYERS.DAT", to_secret, "open data\\PLAYERS.DAT (data/PLAYERS.DAT): " + link},
      {{"list"},
       "TACKWALL.DAT",
       [](const std::string& p) { ASSERT_EQ(::mknod(p.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0); },
       "read data\\TACKWALL.DAT (data/TACKWALL.DAT): is a character device, not a regular file (Path/File access "
       "error)\n",
       true},
  };
  // A partial record in the board file: a repair would copy and cut it.
  const std::string boards = Board1(1) + Board2(2) + Board3(3) + Board4(4) + "partial";
  for (const Planted& c : cases) {
    if (c.needs_root && ::geteuid() != 0) continue;  // planting a device needs root
    SCOPED_TRACE(c.words[0] + " on " + c.name);
    dir_.Write("data/TACKWALL.DAT", boards);
    dir_.Write("data/PLAYERS.DAT", kJane + kBob + kGhost);
    dir_.Write("secret", kJane + "a root-only file, not a record");
    ::chmod((dir_.path() + "/secret").c_str(), 0600);
    const std::string planted = "data/" + std::string(c.name);
    fs::remove(planted);
    c.plant(planted);
    const auto before = Files();
    const auto got = test::InChild(
        [&] {
          Result r = Run(c.words);
          return std::to_string(r.status) + "|" + r.out + "|" + r.err;
        },
        5);
    EXPECT_EQ(got, "2||tackwall: DOS error 75: " + c.message);
    EXPECT_EQ(Files(), before);
    EXPECT_EQ(Owned(dir_.path() + "/secret").substr(Owned(dir_.path() + "/secret").find(' ')), " 600");
    fs::remove(planted);
  }
}

// A board file longer than the door reads (more than 999 boards): the check
// says what it can, of the boards the door would read; every other command
// refuses it, naming its size, and the repair changes nothing.
TEST_F(WallTest, CheckSaysWhatItCanOfAWallTooLongForTheDoor) {
  std::string boards;
  for (int n = 1; n <= 1001; ++n) boards += Board(Num(n).substr(0, 3), "Nobody Known", {"board " + Num(n)});
  dir_.Write("data/TACKWALL.DAT", boards);
  const auto before = Files();
  Result r = Run({"check"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "data\\TACKWALL.DAT holds 1001 boards, more than the 999 its number field can hold\n"
            "the door refuses a board file this long; only its first 999 boards were checked\n"
            "caller record 1 (JANE DOE) counts 2 boards, the wall has 0\n"
            "caller record 2 (Bob Smith) counts 1 board, the wall has 0\n");
  const std::string refused =
      "tackwall: DOS error 75: read data\\TACKWALL.DAT (data/TACKWALL.DAT): is 383383 bytes, more than the 382999 "
      "the door reads of it (Path/File access error)\n";
  for (const std::vector<std::string>& words :
       {std::vector<std::string>{"list"}, {"check", "--repair"}, {"erase", "1"}, {"export", "--format", "json"}}) {
    Result refusal = Run(words);
    EXPECT_EQ(refusal.status, 2) << words[0];
    EXPECT_EQ(refusal.out, "") << words[0];
    EXPECT_EQ(refusal.err, refused) << words[0];
  }
  EXPECT_EQ(Files(), before);

  // A caller file of more records than the door reads: the first are
  // checked (blank records, nothing to say of them).
  dir_.Write("data/TACKWALL.DAT", Board1(1));
  dir_.Write("data/PLAYERS.DAT", kJane + std::string(100000 * 46, ' '));
  r = Run({"check"});
  EXPECT_EQ(r.status, 1) << r.err;
  EXPECT_EQ(r.out,
            "data\\PLAYERS.DAT holds 100001 caller records, more than the 100000 the door reads; only the first "
            "100000 were checked\n"
            "caller record 1 (JANE DOE) counts 2 boards, the wall has 1\n");
}

// Erasing replaces the board file: the new one keeps the old one's mode
// (0660 for a group of door users), whatever this user's umask.
TEST_F(WallTest, ErasingKeepsTheBoardFilesMode) {
  ::chmod((dir_.path() + "/data/TACKWALL.DAT").c_str(), 0660);
  const mode_t umask = ::umask(022);
  Result r = Run({"erase", "2"});
  ::umask(umask);
  EXPECT_EQ(r.status, 0) << r.err;
  EXPECT_EQ(Read("data/TACKWALL.DAT"), Board1(1) + Board3(2) + Board4(3));
  const std::string owned = Owned(dir_.path() + "/data/TACKWALL.DAT");
  EXPECT_EQ(owned.substr(owned.find(' ')), " 660");
}

// The wall tools under sudo or in root's cron leave every file the doors'
// own: replaced files keep their owner, group and mode, the copy of a file
// has its original's, and the lock file root makes is the data directory's
// owner's and group's, writable by the group that may write there.
TEST_F(WallTest, ARootWallToolLeavesTheFilesToTheDoors) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of another user need root";
  constexpr int kDoors = 65534;
  const std::string data = dir_.path() + "/data";
  ::chmod(dir_.path().c_str(), 0755);
  fs::remove(data + "/TACKWALL.LCK");
  ASSERT_EQ(::chown(data.c_str(), kDoors, kDoors), 0);
  ASSERT_EQ(::chmod(data.c_str(), 02775), 0);
  for (const char* name : {"/TACKWALL.DAT", "/PLAYERS.DAT"}) {
    ASSERT_EQ(::chown((data + name).c_str(), kDoors, kDoors), 0);
    ASSERT_EQ(::chmod((data + name).c_str(), 0660), 0);
  }
  const mode_t umask = ::umask(022);
  Result erased = Run({"erase", "2"});
  std::ofstream(data + "/PLAYERS.DAT", std::ios::binary | std::ios::app) << "partial";
  Result repaired = Run({"check", "--repair"});
  ::umask(umask);
  EXPECT_EQ(erased.status, 0) << erased.err;
  EXPECT_EQ(repaired.status, 0) << repaired.err;
  EXPECT_EQ(Read("data/PLAYERS.DAT.bak"), Caller("JANE DOE", "4", "03-07-2026", "2") + kBob + kGhost + "partial");
  const std::string doors = std::to_string(kDoors) + ":" + std::to_string(kDoors);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"TACKWALL.DAT", doors + " 660"},
      {"PLAYERS.DAT", doors + " 660"},
      {"PLAYERS.DAT.bak", doors + " 660"},
      {"TACKWALL.LCK", doors + " 664"},
  };
  std::vector<std::string> names;
  for (const auto& e : fs::directory_iterator(data)) names.push_back(e.path().filename().string());
  EXPECT_EQ(names.size(), want.size());
  for (const auto& [name, owned] : want) EXPECT_EQ(Owned(data + "/" + name), owned) << name;
}

// ---- the pictures ----

std::vector<std::string> Split(const std::string& s, const std::string& by) {
  std::vector<std::string> parts;
  size_t at = 0;
  for (size_t next; (next = s.find(by, at)) != std::string::npos; at = next + by.size())
    parts.push_back(s.substr(at, next - at));
  parts.push_back(s.substr(at));
  return parts;
}

const std::string kEsc = "\x1b";
std::string Sgr(const std::string& colours) { return kEsc + "[" + colours + "m"; }

TEST_F(WallTest, AnsiExportDrawsEachBoardInTheDoorsFrameAndColours) {
  Result r = Run({"export", "--format", "ansi"});
  EXPECT_EQ(r.status, 0);
  const std::vector<std::string> rows = Split(r.out, "\r\n");
  // Four pictures of 17 rows, a blank line between them, a final line end.
  ASSERT_EQ(rows.size(), 4u * 17 + 3 + 1);
  EXPECT_EQ(rows.back(), "");
  const std::string grey = Sgr("0;37;40"), white = Sgr("1;37;40"), frame = Sgr("1;34;40"), brown = Sgr("0;33;40"),
                    rule = Sgr("0;34;40"), bar = Sgr("1;33;43"), reset = Sgr("0");
  EXPECT_EQ(rows[0].substr(0, 4 + grey.size() + 3), reset + grey + "   ");
  // Board 2 starts after board 1 and a blank line; its text rows are screen
  // rows 8-14, its owner bar row 18.
  const size_t board2 = 18;
  EXPECT_EQ(rows[17], "");
  EXPECT_EQ(rows[board2 + (9 - 4)], grey + "   " + frame + "├────" + brown + "█" + grey + "    " + white + "[" + grey +
                                        " " + white + "╔══╗ café «<&>»" + Blanks(35) + grey + " " + white + "]" + grey +
                                        "    " + brown + "█" + rule + "────" + frame + "┤" + reset);
  std::string blocks16, blocks18;
  for (int i = 0; i < 16; ++i) blocks16 += "█";
  for (int i = 0; i < 18; ++i) blocks18 += "█";
  EXPECT_EQ(rows[board2 + (18 - 4)], grey + "   " + frame + "├────" + brown + blocks16 + bar + Blanks(10) +
                                         "BoB sMiTh" + Blanks(11) + brown + blocks18 + rule + "────" + frame + "┤" +
                                         reset);
  EXPECT_NE(rows[board2 + (16 - 4)].find(white + "Board:" + grey + " " + white + "2 of 4  "), std::string::npos);

  // As code page 437 for a bulletin: the same bytes the door sends.
  Result cp = Run({"export", "--format", "ansi", "--cp437"});
  const std::vector<std::string> cp_rows = Split(cp.out, "\r\n");
  ASSERT_EQ(cp_rows.size(), rows.size());
  EXPECT_NE(cp_rows[board2 + 5].find(white + kBox + Blanks(35) + grey), std::string::npos);
  EXPECT_NE(cp_rows[board2 + 5].find(frame + "\xC3\xC4\xC4\xC4\xC4" + brown + "\xDB"), std::string::npos);
}

TEST_F(WallTest, HtmlExportIsOnePageInTheDoorsColours) {
  Result r = Run({"export", "--format", "html"});
  EXPECT_EQ(r.status, 0);
  const std::string& page = r.out;
  EXPECT_EQ(page.substr(0, 15), "<!DOCTYPE html>");
  EXPECT_NE(page.find("<meta charset=\"utf-8\">"), std::string::npos);
  EXPECT_NE(page.find("<h1>Tackwall: 4 boards</h1>"), std::string::npos);
  for (int n = 1; n <= 4; ++n) EXPECT_NE(page.find("id=\"board-" + Num(n) + "\""), std::string::npos) << n;
  // Self-contained: nothing fetched from elsewhere.
  EXPECT_EQ(page.find("src="), std::string::npos);
  EXPECT_EQ(page.find("href="), std::string::npos);
  // Board text white on black, escaped; the frame light blue; the owner bar
  // yellow on brown.
  EXPECT_NE(page.find("<span class=\"f15 b0\">╔══╗ café «&lt;&amp;&gt;»" + Blanks(35) + "</span>"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"f9 b0\">┌────"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"f14 b6\">" + Blanks(10) + "BoB sMiTh" + Blanks(11) + "</span>"),
            std::string::npos);
  EXPECT_NE(page.find(".f9{color:#5555ff}"), std::string::npos);
  EXPECT_NE(page.find(".b6{background:#aa5500}"), std::string::npos);
}

// The pictures are of a board for a web page or a bulletin, where nobody
// answers the viewer's command prompt: its row keeps the frame and the
// board's number, the prompt's cells are blanks on black.
TEST_F(WallTest, ThePicturesLeaveOutTheCommandPrompt) {
  const std::vector<std::string> rows = Split(Run({"export", "--format", "ansi"}).out, "\r\n");
  const std::string grey = Sgr("0;37;40"), white = Sgr("1;37;40"), frame = Sgr("1;34;40"), brown = Sgr("0;33;40"),
                    rule = Sgr("0;34;40");
  EXPECT_EQ(rows[16 - 4], grey + "   " + frame + "├────" + brown + "█" + grey + Blanks(37) + white + "Board:" + grey +
                              " " + white + "1 of 4  " + grey + Blanks(10) + brown + "█" + rule + "────" + frame + "┤" +
                              Sgr("0"));
  const std::string page = Run({"export", "--format", "html"}).out;
  EXPECT_EQ(page.find("Command"), std::string::npos);
  EXPECT_NE(page.find("<span class=\"f7 b0\">" + Blanks(37) + "</span><span class=\"f15 b0\">Board:</span>"),
            std::string::npos);
}

// A clock that moves on by a millisecond at every reading of the date or
// the time.
struct TickingClock final : pf::Clock {
  explicit TickingClock(pf::FakeClock& clock) : c(clock) {}
  pf::TimeOfDay Time() override {
    const pf::TimeOfDay t = c.Time();
    c.Advance(1);
    return t;
  }
  pf::Date Today() override {
    const pf::Date d = c.Today();
    c.Advance(1);
    return d;
  }
  int MillisIntoSecond() override { return c.MillisIntoSecond(); }
  int64_t MonotonicMs() override { return c.MonotonicMs(); }
  using Clock::Block;
  bool Block(int ms, std::span<const int> fds, std::span<const int> write_fds) override {
    return c.Block(ms, fds, write_fds);
  }
  pf::FakeClock& c;
};

// The page says when it was made, by the machine's clock: to the minute
// for its reader, to the second for machines.
TEST_F(WallTest, HtmlPageHasATitleAndTheTimeItWasMade) {
  const std::string page = Run({"export", "--format", "html"}).out;
  EXPECT_NE(page.find("<title>Tackwall: 4 boards</title>"), std::string::npos);
  EXPECT_NE(page.find("<header>\n<h1>Tackwall: 4 boards</h1>\n"
                      "<p class=\"made\">Made <time datetime=\"2026-03-07T14:05:09\">2026-03-07 14:05</time></p>\n"
                      "</header>\n"),
            std::string::npos);
  clock_.Set({12, 31, 2026}, {23, 59, 59});
  clock_.Advance(999);
  // Read just before midnight by a clock that moves on at every reading:
  // the date and the time are of one moment, before midnight or after it.
  TickingClock ticking(clock_);
  std::ostringstream out, err;
  WallIo io{out, err, false, ticking};
  ASSERT_EQ(RunWall({"export", "--format", "html"}, io), 0);
  const std::string moment = out.str().substr(out.str().find("<time"), 60);
  EXPECT_TRUE(moment.starts_with("<time datetime=\"2027-01-01T00:00:00\">2027-01-01 00:00</time>") ||
              moment.starts_with("<time datetime=\"2026-12-31T23:59:59\">2026-12-31 23:59</time>"))
      << moment;
}

// The frame's lines and blocks are drawn over the text, in the units of a
// cell 48 wide and 100 high: each rail one line or one block from its top
// row to its bottom row, whatever the font.
TEST_F(WallTest, HtmlPictureDrawsEachRailInOnePiece) {
  const std::string page = Run({"export", "--format", "html"}).out;
  const size_t board = page.find("id=\"board-1\""), end = page.find("</section>", board);
  const std::string drawing = page.substr(page.find("<svg", board), end - page.find("<svg", board));
  EXPECT_TRUE(drawing.starts_with("<svg viewBox=\"0 0 3552 1700\" preserveAspectRatio=\"none\" aria-hidden=\"true\">"))
      << drawing.substr(0, 120);
  // The outer frame's sides: from the middle of row 4 to the middle of row
  // 20, in columns 4 and 77 (the middles of cells 0 and 73).
  const size_t lines = drawing.find("<path class=\"f9 l\" d=\"");
  ASSERT_NE(lines, std::string::npos);
  const std::string blue = drawing.substr(lines, drawing.find("\"/>", lines) - lines);
  EXPECT_NE(blue.find("M24 50V1650"), std::string::npos) << blue;
  EXPECT_NE(blue.find("M3528 50V1650"), std::string::npos) << blue;
  // The inner frame's block sides, rows 7 to 17, columns 9 and 72.
  const size_t blocks = drawing.find("<path class=\"f6\" shape-rendering=\"crispEdges\" d=\"");
  ASSERT_NE(blocks, std::string::npos);
  const std::string brown = drawing.substr(blocks, drawing.find("\"/>", blocks) - blocks);
  EXPECT_NE(brown.find("M240 300h48v1100h-48z"), std::string::npos) << brown;
  EXPECT_NE(brown.find("M3264 300h48v1100h-48z"), std::string::npos) << brown;
  // Under the drawing the text stays whole, box characters and all.
  std::string top = "┌";
  for (int i = 0; i < 72; ++i) top += "─";
  EXPECT_NE(page.find("<pre><span class=\"f9 b0\">" + top + "┐</span>\n", board), std::string::npos);
}

// SETUP.DAT's fourth line hides the owners in the door; the pictures a BBS
// shows its callers hide them too (the sysop's own commands show them).
TEST_F(WallTest, PicturesHideTheOwnersWhenTheDoorDoes) {
  dir_.Write("SETUP.DAT", "data\\\r\n\r\n\r\nN\r\n");
  for (const char* format : {"html", "ansi"}) {
    Result r = Run({"export", "--format", format});
    EXPECT_EQ(r.out.find("BoB sMiTh"), std::string::npos) << format;
    EXPECT_EQ(r.out.find("Jane Doe"), std::string::npos) << format;
    EXPECT_NE(r.out.find("Hello, wall!"), std::string::npos) << format;
  }
  EXPECT_NE(Run({"export", "--format", "json"}).out.find("BoB sMiTh"), std::string::npos);
}

}  // namespace
}  // namespace tw
