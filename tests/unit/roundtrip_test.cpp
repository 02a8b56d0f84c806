// Every drop-file format read by its real reader at start-up and written back
// at the session end, compared byte for byte with what the BBS wrote. The
// session: ALICE MORROW starts the door at 14:05 with 45 minutes left (she
// logged on at 13:50) and leaves at 14:15 through a session end without
// goodbye. The tables list every place where the written file may differ
// from the BBS's, the bytes it must hold there and why; everything else,
// the bytes the door does not interpret included, must come back as read.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <algorithm>
#include <filesystem>
#include <fstream>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

// One place where the write-back differs from the file as the BBS wrote it:
// a 1-based line of a text file, or a byte offset of a binary one.
struct Change {
  const char* file;
  int line;       // > 0: the whole line becomes `bytes`
  size_t offset;  // line 0: `bytes` stand at this offset
  std::string bytes;
  const char* why;
};

std::string I16(int v) { return {static_cast<char>(v & 0xFF), static_cast<char>((v >> 8) & 0xFF)}; }

struct Format {
  const char* name;
  std::vector<std::pair<const char*, const char*>> files;  // name in the session's directory, fixture
  const char* drop_path;                                   // configuration line 1
  std::vector<const char*> replaced;                       // files written beside and renamed over
  std::vector<Change> changes;                             // a session without sysop keys
  std::vector<Change> up_arrow;                            // what the sysop's Up arrow changes besides
};

// What the PCBoard kinds change in PCBOARD.SYS, whichever entry read it.
std::vector<Change> PcBoardSysChanges(int time_left) {
  return {
      {"PCBOARD.SYS", 0, 8, "X", "a blank sysop-next flag became X: PCBOARD.DAT line 78 is -1"},
      {"PCBOARD.SYS", 0, 54, I16(25), "minutes used, counted again since the 13:50 logon"},
      {"PCBOARD.SYS", 0, 109, I16(time_left), "time left, recomputed"},
  };
}

std::vector<Change> UsersSysChanges() {
  return {
      {"USERS.SYS", 0, 39, "\x01", "always set to 1"},
      {"USERS.SYS", 0, 134, "14:15 ", "the time of the write-back"},
      {"USERS.SYS", 0, 222, I16(36524), "the day number of the expiration date 991231, counted"},
  };
}

template <class... V>
std::vector<Change> Join(V... parts) {
  std::vector<Change> all;
  (all.insert(all.end(), parts.begin(), parts.end()), ...);
  return all;
}

const std::vector<Format>& Formats() {
  static const std::vector<Format> kFormats = {
      {"DOOR.SYS",
       {{"DOOR.SYS", "DOOR.SYS"}},
       "DOOR.SYS",
       {"DOOR.SYS"},
       {{"DOOR.SYS", 17, 0, "05-17-96", "the last-call date in the mm-dd-yy form the reader made of 05/17/96"},
        {"DOOR.SYS", 19, 0, "35", "time left, recomputed: 45 less 10 minutes in the door"},
        {"DOOR.SYS", 52, 0, "0", "read but not kept; the value only USERS.SYS fills"}},
       {{"DOOR.SYS", 19, 0, "40", "5 minutes given"}}},
      {"CALLINFO.BBS",
       {{"CALLINFO.BBS", "CALLINFO.BBS"}},
       "CALLINFO.BBS",
       {"CALLINFO.BBS"},
       {{"CALLINFO.BBS", 5, 0, "35", "time left, recomputed"},
        {"CALLINFO.BBS", 9, 0, "25", "minutes used, counted again since the 13:50 logon"}},
       {{"CALLINFO.BBS", 5, 0, "40", "5 minutes given"}}},
      {"USERINFO.DAT with its DOOR.SYS",
       {{"USERINFO.DAT", "USERINFO.DAT"}, {"DOOR.SYS", "DOOR.SYS"}},
       "USERINFO.DAT",
       {"USERINFO.DAT"},  // the DOOR.SYS read with it is not written
       {{"USERINFO.DAT", 8, 0, "35", "time left, recomputed"}},
       {{"USERINFO.DAT", 8, 0, "40", "5 minutes given"}}},
      {"DORINFO1.DEF",
       {{"DORINFO1.DEF", "DORINFO1.DEF"}},
       "DORINFO1.DEF",
       {"DORINFO1.DEF"},
       {{"DORINFO1.DEF", 11, 0, " 110", "numbers go back with the sign blank in this format"},
        {"DORINFO1.DEF", 12, 0, " 35", "time left, recomputed, with the sign blank"}},
       {{"DORINFO1.DEF", 12, 0, " 40", "5 minutes given"}}},
      {"SFDOORS.DAT",
       {{"SFDOORS.DAT", "SFDOORS.DAT"}},
       "SFDOORS.DAT",
       {"SFDOORS.DAT"},
       {{"SFDOORS.DAT", 7, 0, "35", "time left, recomputed"}},
       {{"SFDOORS.DAT", 7, 0, "40", "5 minutes given"}}},
      {"TRIBBS.SYS",
       {{"TRIBBS.SYS", "TRIBBS.SYS"}},
       "TRIBBS.SYS",
       {"TRIBBS.SYS"},
       {{"TRIBBS.SYS", 7, 0, "35", "time left, recomputed"}},
       {{"TRIBBS.SYS", 7, 0, "40", "5 minutes given"}}},
      {"PCBOARD.SYS",
       {{"PCBOARD.SYS", "PCBOARD.SYS"}, {"PCBOARD.DAT", "PCBOARD.DAT"}, {"MAIN/USERS", "MAIN/USERS"}},
       "PCBOARD.SYS",
       {"PCBOARD.SYS"},  // the user file is written in place: other nodes share it
       Join(PcBoardSysChanges(35),
            std::vector<Change>{{"PCBOARD.SYS", 0, 80, "12  ", "trimmed, then left-aligned in its 4 bytes"}}),
       {{"PCBOARD.SYS", 0, 109, I16(40), "5 minutes given"}}},
      {"PCBOARD.SYS of 144 bytes",
       {{"PCBOARD.SYS", "PCBOARD-144.SYS"}, {"PCBOARD.DAT", "PCBOARD.DAT"}, {"MAIN/USERS", "MAIN/USERS"}},
       "PCBOARD.SYS",
       {"PCBOARD.SYS"},
       Join(PcBoardSysChanges(35),
            std::vector<Change>{{"PCBOARD.SYS", 0, 80, "12  ", "trimmed, then left-aligned in its 4 bytes"}}),
       {{"PCBOARD.SYS", 0, 109, I16(40), "5 minutes given"}}},
      {"USERS.SYS, 258-byte header",
       {{"USERS.SYS", "USERS-258.SYS"},
        {"PCBOARD.SYS", "PCBOARD.SYS"},
        {"PCBOARD.DAT", "PCBOARD.DAT"},
        {"MAIN/USERS", "MAIN/USERS"}},
       "USERS.SYS",
       {"USERS.SYS", "PCBOARD.SYS"},
       Join(PcBoardSysChanges(35), UsersSysChanges()),
       {{"PCBOARD.SYS", 0, 109, I16(40), "5 minutes given"},
        {"USERS.SYS", 0, 220, I16(35), "5 fewer minutes used today"}}},
      {"USERS.SYS, 285-byte header, beside a PCBOARD.SYS of 151 bytes",
       {{"USERS.SYS", "USERS-285.SYS"},
        {"PCBOARD.SYS", "PCBOARD-151.SYS"},
        {"PCBOARD.DAT", "PCBOARD.DAT"},
        {"MAIN/USERS", "MAIN/USERS"}},
       "USERS.SYS",
       {"USERS.SYS", "PCBOARD.SYS"},
       Join(PcBoardSysChanges(35), UsersSysChanges(),
            std::vector<Change>{{"USERS.SYS", 0, 259, "Ali" + std::string(23, ' '),
                                 "the alias, read NUL-padded, goes back padded with blanks"}}),
       {{"PCBOARD.SYS", 0, 109, I16(40), "5 minutes given"},
        {"USERS.SYS", 0, 220, I16(35), "5 fewer minutes used today"}}},
      {"USERS.SYS, 285-byte header, alias switch 0",
       {{"USERS.SYS", "USERS-NOALIAS.SYS"},
        {"PCBOARD.SYS", "PCBOARD.SYS"},
        {"PCBOARD.DAT", "PCBOARD.DAT"},
        {"MAIN/USERS", "MAIN/USERS"}},
       "USERS.SYS",
       {"USERS.SYS", "PCBOARD.SYS"},
       Join(PcBoardSysChanges(35), UsersSysChanges()),  // the alias bytes stay: the door read no alias there
       {{"PCBOARD.SYS", 0, 109, I16(40), "5 minutes given"},
        {"USERS.SYS", 0, 220, I16(35), "5 fewer minutes used today"}}},
      {"USERS.SYS whose version says 285 bytes, holding 258",
       {{"USERS.SYS", "USERS-SHORT.SYS"},
        {"PCBOARD.SYS", "PCBOARD.SYS"},
        {"PCBOARD.DAT", "PCBOARD.DAT"},
        {"MAIN/USERS", "MAIN/USERS"}},
       "USERS.SYS",
       {"USERS.SYS", "PCBOARD.SYS"},
       Join(PcBoardSysChanges(35), UsersSysChanges()),  // no alias: the file ends before it
       {{"PCBOARD.SYS", 0, 109, I16(40), "5 minutes given"},
        {"USERS.SYS", 0, 220, I16(35), "5 fewer minutes used today"}}},
      {"GTUSER.BBS, read but never written", {{"GTUSER.BBS", "GTUSER.BBS"}}, "GTUSER.BBS", {}, {}, {}},
  };
  return kFormats;
}

std::string Slurp(const fs::path& p) {
  std::ifstream in(p, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

std::string Fixture(const std::string& name) { return Slurp(fs::path(TACKWALL_TESTDATA) / "roundtrip" / name); }

// The file as the change puts it. A text line must exist, a binary change
// must lie inside the file: a change outside the file is a fault of the table.
void Apply(std::string& bytes, const Change& c) {
  if (c.line == 0) {
    ASSERT_LE(c.offset + c.bytes.size(), bytes.size()) << c.file << " offset " << c.offset;
    bytes.replace(c.offset, c.bytes.size(), c.bytes);
    return;
  }
  size_t at = 0;
  for (int n = 1; n < c.line; ++n) {
    at = bytes.find("\r\n", at);
    ASSERT_NE(at, std::string::npos) << c.file << " line " << c.line;
    at += 2;
  }
  size_t end = bytes.find("\r\n", at);
  ASSERT_NE(end, std::string::npos) << c.file << " line " << c.line;
  bytes.replace(at, end - at, c.bytes);
}

struct FileState {
  std::string bytes;
  unsigned mode = 0;
  ino_t inode = 0;
};

// Every file under the current directory, by its relative name.
std::map<std::string, FileState> Snapshot() {
  std::map<std::string, FileState> all;
  for (const auto& e : fs::recursive_directory_iterator(".")) {
    if (!e.is_regular_file()) continue;
    struct stat st;
    ::stat(e.path().c_str(), &st);
    all[fs::relative(e.path(), ".").string()] = {Slurp(e.path()), static_cast<unsigned>(st.st_mode & 07777), st.st_ino};
  }
  return all;
}

class RoundTrip : public testing::Test {
 protected:
  // Lays the format's files in a fresh directory, runs the session and checks
  // every file afterwards.
  void Run(const Format& f, bool up_arrow) {
    TempDir dir;
    Harness h({5, 17, 1996}, {14, 5, 9});
    for (const auto& [name, fixture] : f.files) {
      dir.Write(name, Fixture(fixture));
      fs::permissions(name, fs::perms(0640));  // a mode of the BBS's own, kept by the write-back
    }
    std::string config = std::string(f.drop_path) + "\r\nTack BBS\r\nPat\r\nSysop\r\n";
    if (std::string(f.drop_path) == "GTUSER.BBS") config += "2\r\n3\r\n";  // port and node
    dir.Write("DOOR.CFG", config);
    const auto before = Snapshot();

    DoorSession& s = h.Start("DOOR.CFG");
    if (up_arrow) {
      h.keys->Press(pf::key::kUp).Type("\r");
      DoorInput(s, {});
      ASSERT_EQ(s.supervision.TimeAdjust, -5);
    }
    h.clock.AdvanceTo({14, 15, 30});
    ASSERT_EQ(h.Ends([&] { DoorShutdown(s, "N"); }), 0);

    std::map<std::string, std::string> expected;
    for (const auto& [name, state] : before) expected[name] = state.bytes;
    for (const Change& c : f.changes) Apply(expected[c.file], c);
    if (up_arrow)
      for (const Change& c : f.up_arrow) Apply(expected[c.file], c);

    const auto after = Snapshot();
    std::set<std::string> names_before, names_after;
    for (const auto& [name, state] : before) names_before.insert(name);
    for (const auto& [name, state] : after) names_after.insert(name);
    EXPECT_EQ(names_after, names_before) << "files made or left behind";
    for (const auto& [name, state] : after) {
      if (!before.count(name)) continue;
      SCOPED_TRACE(name);
      EXPECT_EQ(state.bytes, expected[name]);
      EXPECT_EQ(state.mode, before.at(name).mode);
      const bool replaced = std::find(f.replaced.begin(), f.replaced.end(), name) != f.replaced.end();
      // Written beside and renamed over: a new file in the old one's place,
      // never the old one truncated and rewritten.
      EXPECT_EQ(state.inode != before.at(name).inode, replaced);
    }
  }
};

TEST_F(RoundTrip, EveryFormatComesBackAsReadButForItsListedFields) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    Run(f, false);
  }
}

TEST_F(RoundTrip, TheSysopsUpArrowShowsAsFiveMoreMinutesInEveryFormat) {
  for (const Format& f : Formats()) {
    SCOPED_TRACE(f.name);
    Run(f, true);
  }
}

// A BBS that gives more minutes than 16 bits hold (line 19 = 40000 or
// 99999): the session holds the most its time fields take and runs on, and
// the drop file gets the BBS's whole figure back, less the minutes used.
TEST_F(RoundTrip, MinutesLeftBeyondSixteenBitsComeBackWhole) {
  struct Where {
    const char* drop_path;
    int line;          // where the format keeps the minutes left
    const char* sign;  // what the write-back puts before a number
  };
  const Where kWhere[] = {{"DOOR.SYS", 19, ""},      {"CALLINFO.BBS", 5, ""}, {"USERINFO.DAT", 8, ""},
                          {"DORINFO1.DEF", 12, " "}, {"SFDOORS.DAT", 7, ""},  {"TRIBBS.SYS", 7, ""}};
  for (const Where& w : kWhere) {
    const Format& f = *std::find_if(Formats().begin(), Formats().end(),
                                    [&](const Format& x) { return std::string(x.drop_path) == w.drop_path; });
    for (int given : {32768, 40000, 65537, 99999}) {
      SCOPED_TRACE(std::string(w.drop_path) + " " + std::to_string(given));
      TempDir dir;
      Harness h({5, 17, 1996}, {14, 5, 9});
      for (const auto& [name, fixture] : f.files) {
        std::string bytes = Fixture(fixture);
        if (std::string(name) == w.drop_path)
          Apply(bytes, {name, w.line, 0, std::to_string(given), "the BBS's figure"});
        dir.Write(name, bytes);
      }
      dir.Write("DOOR.CFG", std::string(w.drop_path) + "\r\nTack BBS\r\nPat\r\nSysop\r\n");
      DoorSession& s = h.Start("DOOR.CFG");
      EXPECT_EQ(s.supervision.MinutesLeft, 32767);
      EXPECT_EQ(s.supervision.TimeLeft, 32767);
      EXPECT_EQ(h.Text(25, 70, 5), "32767");
      EXPECT_EQ(h.Ends([&] { DoorCheckTime(s, s.supervision.LastKeySecond); }), -1) << "the time has not run out";
      h.clock.AdvanceTo({14, 15, 30});
      ASSERT_EQ(h.Ends([&] { DoorShutdown(s, "N"); }), 0);
      std::string back = dir.Read(w.drop_path);
      std::string expected = Fixture(w.drop_path);
      Apply(expected, {w.drop_path, w.line, 0, w.sign + std::to_string(given - 10), "less the 10 minutes used"});
      for (const Change& c : f.changes)
        if (std::string(c.file) == w.drop_path && c.line != w.line) Apply(expected, c);
      EXPECT_EQ(back, expected);
    }
  }
}

// Every line that the door keeps in a 16-bit field and writes back, given a
// number beyond 16 bits: the session holds the field's end of the range, and
// the BBS gets its number back as it wrote it. A node number the door
// raises to 1 goes back as the 1 the door made of it.
TEST_F(RoundTrip, SixteenBitNumbersBeyondTheirRangeComeBackAsRead) {
  struct Where {
    const char* drop_path;
    int line;
    const char* what;
    const char* below_back = nullptr;  // what -40000 comes back as, when not itself
  };
  const Where kWhere[] = {
      {"DOOR.SYS", 3, "data bits"},        {"DOOR.SYS", 4, "node"},
      {"DOOR.SYS", 16, "times on"},        {"DOOR.SYS", 21, "page length"},
      {"DOOR.SYS", 26, "user record"},     {"DOOR.SYS", 41, "default colour"},
      {"DOOR.SYS", 42, "time credits"},    {"DOOR.SYS", 51, "doors opened"},
      {"CALLINFO.BBS", 8, "user record"},  {"CALLINFO.BBS", 22, "times on"},
      {"CALLINFO.BBS", 23, "page length"}, {"CALLINFO.BBS", 35, "node", "1"},
      {"USERINFO.DAT", 10, "line 10"},     {"USERINFO.DAT", 11, "line 11"},
      {"USERINFO.DAT", 13, "line 13"},     {"SFDOORS.DAT", 1, "user record"},
      {"SFDOORS.DAT", 6, "port"},          {"SFDOORS.DAT", 14, "line 14"},
      {"SFDOORS.DAT", 24, "node"},         {"TRIBBS.SYS", 1, "user record"},
      {"TRIBBS.SYS", 11, "node"},          {"TRIBBS.SYS", 12, "port"},
  };
  for (const Where& w : kWhere) {
    const Format& f = *std::find_if(Formats().begin(), Formats().end(),
                                    [&](const Format& x) { return std::string(x.drop_path) == w.drop_path; });
    for (int given : {32768, 70000, -32769, -40000}) {
      SCOPED_TRACE(std::string(w.drop_path) + " line " + std::to_string(w.line) + " (" + w.what + ") " +
                   std::to_string(given));
      TempDir dir;
      Harness h({5, 17, 1996}, {14, 5, 9});
      for (const auto& [name, fixture] : f.files) {
        std::string bytes = Fixture(fixture);
        if (std::string(name) == w.drop_path) Apply(bytes, {name, w.line, 0, std::to_string(given), "the BBS's"});
        dir.Write(name, bytes);
      }
      dir.Write("DOOR.CFG", std::string(w.drop_path) + "\r\nTack BBS\r\nPat\r\nSysop\r\n");
      DoorSession& s = h.Start("DOOR.CFG");
      h.clock.AdvanceTo({14, 15, 30});
      ASSERT_EQ(h.Ends([&] { DoorShutdown(s, "N"); }), 0);
      std::string expected = Fixture(w.drop_path);
      for (const Change& c : f.changes)
        if (std::string(c.file) == w.drop_path) Apply(expected, c);
      const bool changed = given < 0 && w.below_back != nullptr;
      Apply(expected, {w.drop_path, w.line, 0, changed ? w.below_back : std::to_string(given), "as read"});
      EXPECT_EQ(dir.Read(w.drop_path), expected);
    }
  }
}

// A DOOR.SYS without a last-call date (line 17 blank) gets none back,
// however many sessions read and write it: no dashes that grow each round.
TEST_F(RoundTrip, ABlankLastCallDateStaysBlankRoundAfterRound) {
  TempDir dir;
  std::string bytes = Fixture("DOOR.SYS");
  Apply(bytes, {"DOOR.SYS", 17, 0, "", "no last call"});
  dir.Write("DOOR.SYS", bytes);
  dir.Write("DOOR.CFG", "DOOR.SYS\r\nTack BBS\r\nPat\r\nSysop\r\n");
  std::string expected = bytes;
  Apply(expected, {"DOOR.SYS", 19, 0, "45", "time left, none used"});
  Apply(expected, {"DOOR.SYS", 52, 0, "0", "read but not kept"});
  for (int round = 1; round <= 3; ++round) {
    SCOPED_TRACE(round);
    Harness h({5, 17, 1996}, {14, 5, 9});
    DoorSession& s = h.Start("DOOR.CFG");
    EXPECT_EQ(s.caller.LastCallDate, "");
    ASSERT_EQ(h.Ends([&] { DoorShutdown(s, "N"); }), 0);
    EXPECT_EQ(dir.Read("DOOR.SYS"), expected);
  }
}

}  // namespace
}  // namespace tw::test
