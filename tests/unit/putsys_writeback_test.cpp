// The session end's write-back as a whole: which files each drop-file kind
// writes, the sysop's Up arrow in every format, and failures that leave the
// BBS its old file.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstdlib>
#include <functional>
#include <map>
#include <set>

#include "door/putsys/putsys.h"
#include "door/text.h"
#include "platform/files/files.h"
#include "putsys_common_test.h"
#include "support/tempdir.h"

namespace tw::putsys_test {
namespace {

namespace fs = std::filesystem;

// One drop-file kind: the files its session starts with and how the reader
// leaves the session.
struct Kind {
  int kind;
  std::vector<std::pair<std::string, std::string>> files;  // name in the directory, bbs/ fixture
  std::function<void(DoorSession&, const fs::path&)> as_read;
};

std::vector<Kind> Kinds() {
  auto text = [](int kind, const char* name, void (*read)(DoorSession&, const std::string&)) {
    return Kind{kind, {{name, name}}, [=](DoorSession& s, const fs::path& d) { read(s, (d / name).string()); }};
  };
  return {
      {1,
       {{"PCBOARD.SYS", "PCBOARD.SYS"}, {"PCBUSERS", "PCBUSERS"}},
       [](DoorSession& s, const fs::path& d) {
         AsReadPcBoardSys(s, (d / "PCBOARD.SYS").string(), (d / "PCBUSERS").string());
       }},
      {2,
       {{"USERS.SYS", "USERS.SYS"}, {"PCBOARD.SYS", "PCBOARD.SYS"}, {"PCBUSERS", "PCBUSERS"}},
       [](DoorSession& s, const fs::path& d) {
         AsReadUsersSys(s, (d / "USERS.SYS").string(), (d / "PCBUSERS").string(), "USERS.SYS");
       }},
      text(3, "DOOR.SYS", AsReadDoorSys),
      text(4, "CALLINFO.BBS", AsReadCallInfoBbs),
      text(6, "DORINFO1.DEF", AsReadDorInfoDef),
      text(7, "SFDOORS.DAT", AsReadSfDoorsDat),
      {8,
       {{"USERINFO.DAT", "USERINFO.DAT"}, {"DOOR.SYS", "DOOR.SYS"}},
       [](DoorSession& s, const fs::path& d) { AsReadUserInfoDat(s, (d / "USERINFO.DAT").string()); }},
      text(10, "TRIBBS.SYS", AsReadTriBbsSys),
  };
}

class PutSysWriteBack : public PutSysTest {
 protected:
  void Start(const Kind& k) {
    for (const auto& [name, fixture] : k.files) Put(name, Fixture("bbs/" + fixture));
    k.as_read(s, dir);
    SessionEnd();
  }
  std::map<std::string, std::string> Snapshot() const {
    std::map<std::string, std::string> all;
    for (const auto& e : fs::directory_iterator(dir)) all[e.path().filename().string()] = ReadBytes(e.path());
    return all;
  }
  std::set<std::string> ChangedSince(const std::map<std::string, std::string>& before) const {
    std::set<std::string> changed;
    auto now = Snapshot();
    for (const auto& [name, bytes] : now) {
      auto it = before.find(name);
      if (it == before.end() || it->second != bytes) changed.insert(name);
    }
    for (const auto& [name, bytes] : before)
      if (!now.count(name)) changed.insert(name + " (gone)");
    return changed;
  }
  static int16_t Int16At(const std::string& b, size_t at) {
    return static_cast<int16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
  }
};

TEST_F(PutSysWriteBack, EachKindWritesExactlyItsFiles) {
  const std::map<int, std::set<std::string>> expected = {
      {1, {"PCBOARD.SYS", "PCBUSERS"}},
      {2, {"USERS.SYS", "PCBOARD.SYS", "PCBUSERS"}},
      {3, {"DOOR.SYS"}},
      {4, {"CALLINFO.BBS"}},
      {6, {"DORINFO1.DEF"}},
      {7, {"SFDOORS.DAT"}},
      {8, {"USERINFO.DAT"}},  // not the DOOR.SYS read with it
      {10, {"TRIBBS.SYS"}},
  };
  for (const auto& k : Kinds()) {
    SCOPED_TRACE(k.kind);
    fs::remove_all(dir);
    fs::create_directories(dir);
    Start(k);
    // Something the session changed, so that every written file differs.
    s.caller.SecurityLevel = 111;
    auto before = Snapshot();
    EXPECT_TRUE(WriteDropFileBack(s));
    EXPECT_EQ(ChangedSince(before), expected.at(k.kind));
  }
}

// A later session of the node has been given its own drop file while this
// door still ran (an orphaned door that ends long after its caller): the
// file renamed over with the same bytes, rewritten in place, or only touched
// (seconds later, or within the same second: the same size and second, only
// the nanoseconds of its modification time differ).
// Nothing of the write-back is written, not even the files of the format
// that did not change, and DFRAME.ERR says so with the reader's location.
TEST_F(PutSysWriteBack, AnotherSessionsDropFileIsNeverOverwritten) {
  const std::map<int, int> location = {{1, 50}, {2, 55}, {3, 30}, {4, 20}, {6, 40}, {7, 120}, {8, 75}, {10, 73}};
  enum Change { kRenamedOver, kRewritten, kTouched, kTouchedWithinTheSecond };
  for (const auto& k : Kinds()) {
    for (Change change : {kRenamedOver, kRewritten, kTouched, kTouchedWithinTheSecond}) {
      SCOPED_TRACE(testing::Message() << "kind " << k.kind << ", change " << change);
      test::TempDir cwd;  // for DFRAME.ERR
      fs::remove_all(dir);
      fs::create_directories(dir);
      Start(k);
      NoteDropFileVersions(s, FormatOf(s));
      ASSERT_EQ(s.DropFileVersions.size(), k.kind == 2 ? 2u : 1u);
      s.caller.SecurityLevel = 111;
      // The one file of the format that the next session changes: the drop
      // file, or for USERS.SYS the PCBOARD.SYS beside it.
      const std::string changed = s.DropFileVersions.front().first;
      const std::string bytes = ReadBytes(changed);
      if (change == kRenamedOver) {
        WriteBytes(changed + ".next", bytes);
        fs::rename(changed + ".next", changed);
      } else if (change == kRewritten) {
        WriteBytes(changed, "the next caller's\r\n");
      } else if (change == kTouched) {
        fs::last_write_time(changed, fs::last_write_time(changed) + std::chrono::seconds(3));
      } else {
        struct stat st {};
        ASSERT_EQ(::stat(changed.c_str(), &st), 0);
        const timespec was = st.st_mtim;
        const timespec times[2] = {{0, UTIME_OMIT}, {was.tv_sec, (was.tv_nsec + 500000000) % 1000000000}};
        ASSERT_EQ(::utimensat(AT_FDCWD, changed.c_str(), times, 0), 0);
        ASSERT_EQ(::stat(changed.c_str(), &st), 0);
        ASSERT_TRUE(st.st_mtim.tv_sec == was.tv_sec && st.st_mtim.tv_nsec != was.tv_nsec) << "no nanoseconds here";
      }
      const auto before = Snapshot();
      EXPECT_TRUE(WriteDropFileBack(s));
      EXPECT_EQ(ChangedSince(before), std::set<std::string>{});
      EXPECT_EQ(cwd.Read("DFRAME.ERR"),
                "RovaRiduv: ERROR #  58  AT LINE  " + Num(location.at(k.kind)) + "  ON 05-17-1996 AT 14:27:40\r\n");
    }
  }
}

// The files as the door started with them are written back as ever.
TEST_F(PutSysWriteBack, TheFilesAsReadAreWrittenBack) {
  for (const auto& k : Kinds()) {
    SCOPED_TRACE(k.kind);
    test::TempDir cwd;
    fs::remove_all(dir);
    fs::create_directories(dir);
    Start(k);
    NoteDropFileVersions(s, FormatOf(s));
    s.caller.SecurityLevel = 111;
    const auto before = Snapshot();
    EXPECT_TRUE(WriteDropFileBack(s));
    EXPECT_FALSE(ChangedSince(before).empty());
    EXPECT_FALSE(cwd.Exists("DFRAME.ERR"));
  }
}

TEST_F(PutSysWriteBack, GtUserDoor32AndUnknownKindsWriteNothing) {
  for (const auto& k : Kinds()) Start(k);
  Put("GTUSER.BBS", "0 ALICE MORROW X 2400 ANSI 05-17-96 60 60 14:05\r\n");
  Put("DOOR32.SYS", "2\r\n5\r\n38400\r\nBBS\r\n7\r\nALICE MORROW\r\n\r\n50\r\n60\r\n1\r\n1\r\n");
  for (const auto& [kind, file] : std::vector<std::pair<int, const char*>>{{9, "GTUSER.BBS"},
                                                                           {11, "DOOR32.SYS"},
                                                                           {0, "GTUSER.BBS"},
                                                                           {5, "GTUSER.BBS"},
                                                                           {12, "DOOR32.SYS"},
                                                                           {-1, "GTUSER.BBS"}}) {
    SCOPED_TRACE(kind);
    s.DropPath = Path(file);
    s.format = static_cast<DropFormat>(kind);  // none of the formats for 0, 5, 12 and -1
    auto before = Snapshot();
    EXPECT_EQ(WriteDropFileBack(s), kind == 9 || kind == 11);
    EXPECT_EQ(ChangedSince(before), std::set<std::string>{});
  }
}

// The sysop's Up arrow gives 5 minutes more: the caller recomputes TimeLeft
// as 30 - (-5) - 10 = 25 instead of 20, and every format shows it where it
// keeps the time left; USERS.SYS counts 5 minutes fewer used today.
TEST_F(PutSysWriteBack, UpArrowShowsInEveryFormatsTimeLeft) {
  struct Where {
    const char* file;
    int line;       // 1-based line of a text file, or 0
    size_t offset;  // int16 of a binary file
  };
  const std::map<int, Where> time_left = {
      {1, {"PCBOARD.SYS", 0, 109}}, {2, {"PCBOARD.SYS", 0, 109}}, {3, {"DOOR.SYS", 19, 0}},
      {4, {"CALLINFO.BBS", 5, 0}},  {6, {"DORINFO1.DEF", 12, 0}}, {7, {"SFDOORS.DAT", 7, 0}},
      {8, {"USERINFO.DAT", 8, 0}},  {10, {"TRIBBS.SYS", 7, 0}},
  };
  for (const auto& k : Kinds()) {
    for (int adjust : {0, -5}) {
      SCOPED_TRACE(std::to_string(k.kind) + " adjust " + std::to_string(adjust));
      Start(k);
      s.supervision.TimeAdjust = static_cast<int16_t>(adjust);
      s.supervision.TimeLeft =
          static_cast<int16_t>(s.supervision.MinutesLeft - s.supervision.TimeAdjust - s.supervision.MinutesInDoor);
      ASSERT_TRUE(WriteDropFileBack(s));
      const Where& w = time_left.at(k.kind);
      const int minutes = adjust == 0 ? 20 : 25;
      if (w.line > 0) {
        auto l = Lines(w.file);
        ASSERT_GE(l.size(), static_cast<size_t>(w.line));
        EXPECT_EQ(Trim(l[w.line - 1]), std::to_string(minutes));
      } else {
        EXPECT_EQ(Int16At(Bytes(w.file), w.offset), minutes);
      }
      if (k.kind == 2) {
        EXPECT_EQ(Int16At(Bytes("USERS.SYS"), 220), adjust == 0 ? 95 : 90);
      }
    }
  }
}

int WriteBackErrorNumber(DoorSession& s) {
  try {
    WriteDropFileBack(s);
  } catch (const pf::DosError& e) {
    return e.number();
  }
  return 0;
}

TEST_F(PutSysWriteBack, MissingDirectoryIsPathNotFound) {
  for (const auto& k : Kinds()) {
    SCOPED_TRACE(k.kind);
    Start(k);
    s.DropPath = Path("GONE/" + fs::path(s.DropPath).filename().string());
    s.pcboard.PcbUsersPath = Path("GONE/PCBUSERS");
    EXPECT_EQ(WriteBackErrorNumber(s), 76);
    EXPECT_FALSE(fs::exists(dir / "GONE"));
  }
}

// A directory the door may not write to: the write-back reports permission
// denied and every drop file stays as the BBS wrote it. Root ignores
// permission bits, so the write runs in a child that has given root up.
TEST_F(PutSysWriteBack, DeniedWriteReportsItAndLeavesTheOldFilesWhole) {
  for (const auto& k : Kinds()) {
    SCOPED_TRACE(k.kind);
    fs::remove_all(dir);
    fs::create_directories(dir);
    Start(k);
    s.caller.SecurityLevel = 111;
    auto before = Snapshot();
    fs::permissions(dir, fs::perms::owner_read | fs::perms::owner_exec | fs::perms::group_read | fs::perms::group_exec |
                             fs::perms::others_read | fs::perms::others_exec);
    for (const auto& [name, bytes] : before)
      fs::permissions(dir / name, fs::perms::owner_read | fs::perms::group_read | fs::perms::others_read);
    EXPECT_EXIT(
        {
          if (geteuid() == 0 && setuid(65534) != 0) std::_Exit(99);
          std::_Exit(WriteBackErrorNumber(s));
        },
        ::testing::ExitedWithCode(70), "");
    fs::permissions(dir, fs::perms::owner_all, fs::perm_options::add);
    EXPECT_EQ(ChangedSince(before), std::set<std::string>{});
  }
}

}  // namespace
}  // namespace tw::putsys_test
