// DOS-style names, text files, atomic replace and record files on a real
// disk, in a fresh directory per test.
#include "platform/files/files.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <chrono>
#include <filesystem>
#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;
using std::string_literals::operator""s;

// Gives each test a fresh directory, makes it the current one and fixes the umask, so the tests
// can use short relative names and exact file modes. The current directory and the umask belong to
// the whole process, so TearDown has to put both back. The suites below are aliases of this class
// and differ only in their names.
class FilesTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp overwrites the six X's in place, so the name needs a writable buffer and root_ is
    // copied only after the call.
    std::string tmpl = (fs::temp_directory_path() / "tackwall-files-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    root_ = tmpl;
    old_cwd_ = fs::current_path();
    fs::current_path(root_);
    // With 022 a file created with mode 0666 comes out as 0644, whatever umask the test runner was
    // started with.
    old_umask_ = ::umask(022);
  }
  void TearDown() override {
    ::umask(old_umask_);
    // Step out before deleting: a process left in a removed directory cannot ask for its current
    // path, and the next SetUp does just that.
    fs::current_path(old_cwd_);
    fs::remove_all(root_);
  }

  // Writes through the standard library under the exact spelling given, so the case on disk does
  // not depend on the functions under test. An existing file is truncated in place and stays the
  // same file.
  static void Put(const fs::path& p, std::string_view bytes) {
    // A bare name such as "door.sys" has an empty parent; "." always exists, so creating it does
    // nothing.
    fs::create_directories(p.parent_path().empty() ? "." : p.parent_path());
    std::ofstream(p, std::ios::binary) << bytes;
  }
  // A missing file gives "" just as an empty one does; where the difference matters, check Names
  // as well.
  static std::string Get(const fs::path& p) {
    std::ifstream in(p, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }
  // Sorted because a directory is listed in no fixed order. Every entry is returned, so comparing
  // the full list also catches temporary files left behind.
  static std::vector<std::string> Names(const fs::path& dir) {
    std::vector<std::string> out;
    for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
    std::sort(out.begin(), out.end());
    return out;
  }
  // The mask drops the file type bits and keeps the permission, set-id and sticky bits.
  static unsigned Mode(const fs::path& p) {
    struct stat st;
    EXPECT_EQ(::stat(p.c_str(), &st), 0) << p;
    return st.st_mode & 07777;
  }
  // The DOS error number the call throws, 0 when it throws none.
  static int ErrorOf(const std::function<void()>& call) {
    // Only DosError is turned into a number; another exception type passes through and fails the
    // test.
    try {
      call();
    } catch (const pf::DosError& e) {
      return e.number();
    }
    return 0;
  }

  std::string root_;
  fs::path old_cwd_;
  mode_t old_umask_ = 0;
};

using FilesNames = FilesTest;

// Names are matched without regard to case, one path component at a time, and the result has the
// spelling found on disk. Relative names stay relative to the current directory.
TEST_F(FilesNames, ResolveTable) {
  Put("srv/bbs/node1/door.cfg", "x");
  Put("srv/bbs/node1/door.sys", "x");
  fs::create_directories("srv/bbs/node2");
  fs::create_directories("Data");
  // Three separate files on a case-sensitive disk. "BOTH.txt" equals none of them, so byte order
  // decides: 'O' (0x4F) sorts before 'o' (0x6F), which puts BOTH.TXT first.
  Put("BOTH.TXT", "x");
  Put("Both.txt", "x");
  Put("both.TXT", "x");
  // The same absolute directory with backslashes, so that a drive letter can be put in front of
  // it.
  std::string dos_root = root_;
  std::replace(dos_root.begin(), dos_root.end(), '/', '\\');

  // From the first component not found, the rest stays as written: SRV\NOPE\BBS becomes
  // srv/NOPE/BBS. A drive letter is dropped, so "C:SRV\BBS" is relative and "C:\" is the root. An
  // empty name stays empty, while a bare "C:" becomes ".".
  struct Case {
    const char* cwd;
    std::string name, want;
  } cases[] = {
      {".", root_ + "/SRV/BBS/NODE1/DOOR.CFG", root_ + "/srv/bbs/node1/door.cfg"},
      {".", "C:" + dos_root + "\\SRV\\BBS\\NODE1\\DOOR.CFG", root_ + "/srv/bbs/node1/door.cfg"},
      {".", "c:" + dos_root + "\\srv\\Bbs\\", root_ + "/srv/bbs"},
      {"srv/bbs/node2", "..\\node1\\door.sys", "../node1/door.sys"},
      {"srv/bbs/node2", "..\\NODE1\\DOOR.SYS", "../node1/door.sys"},
      {".", "C:SRV\\BBS", "srv/bbs"},
      {".", ".\\SRV\\.\\BBS\\NODE1", "./srv/./bbs/node1"},
      {".", "TACKWALL.DAT", "TACKWALL.DAT"},
      {".", "data\\TACKWALL.DAT", "Data/TACKWALL.DAT"},
      {".", "data\\\\TACKWALL.DAT", "Data/TACKWALL.DAT"},
      {".", "SRV/BBS/NODE1/MISSING.TXT", "srv/bbs/node1/MISSING.TXT"},
      {".", "NOPE\\SRV\\X.DAT", "NOPE/SRV/X.DAT"},
      {".", "SRV\\NOPE\\BBS", "srv/NOPE/BBS"},
      // An exact name wins; else the first case variant in byte order.
      {".", "Both.txt", "Both.txt"},
      {".", "both.TXT", "both.TXT"},
      {".", "BOTH.txt", "BOTH.TXT"},
      {".", "", ""},
      {".", "C:", "."},
      {".", "C:\\", "/"},
      {".", "\\", "/"},
  };
  for (const Case& c : cases) {
    // Built from root_ each time, so a case does not depend on the directory the one before it
    // moved to.
    fs::current_path(fs::path(root_) / c.cwd);
    EXPECT_EQ(pf::ResolvePath(c.name), c.want) << c.cwd << " : " << c.name;
  }
}

TEST_F(FilesNames, NewFileGetsTheNameAsWrittenInTheFoundDirectory) {
  fs::create_directories("Data");
  pf::AppendTextLine("DATA\\TACKWALL.DAT", "x");
  pf::WriteTextFile("data\\PLAYERS.DAT", {});
  // Both spellings, DATA and data, led to the existing directory; a second one would show up here.
  EXPECT_EQ(Names("."), (std::vector<std::string>{"Data"}));
  EXPECT_EQ(Names("Data"), (std::vector<std::string>{"PLAYERS.DAT", "TACKWALL.DAT"}));
  EXPECT_TRUE(pf::FileExists("data\\tackwall.dat"));
}

TEST_F(FilesNames, FileExistsOnlyForRegularFiles) {
  Put("Door.Sys", "x");
  fs::create_directories("Dir");
  EXPECT_TRUE(pf::FileExists("DOOR.SYS"));
  EXPECT_FALSE(pf::FileExists("DIR"));
  EXPECT_FALSE(pf::FileExists("MISSING.SYS"));
  // A missing directory on the way answers false too; it does not throw.
  EXPECT_FALSE(pf::FileExists("NODIR\\DOOR.SYS"));
  EXPECT_FALSE(pf::FileExists(""));
}

using FilesErrors = FilesTest;

// Several errno values share one number: EACCES, EPERM and EROFS all give 70, so the cause cannot
// be recovered from the number alone.
TEST_F(FilesErrors, ErrnoToDosNumber) {
  struct {
    int err, want;
  } cases[] = {
      {ENOENT, 53}, {ENOTDIR, 76}, {EACCES, 70},       {EPERM, 70},  {EROFS, 70}, {ENOSPC, 61}, {EDQUOT, 61},
      {EIO, 57},    {EINVAL, 64},  {ENAMETOOLONG, 64}, {EISDIR, 75}, {EBADF, 52}, {EMFILE, 57}, {EXDEV, 57},
  };
  for (auto c : cases) EXPECT_EQ(pf::DosErrorFromErrno(c.err), c.want) << c.err;
}

// The system reports ENOENT for a missing file and for a missing directory alike, and the table
// above maps ENOENT to 53. The 76 expected for NODIR therefore needs a check of the directory
// besides the errno.
TEST_F(FilesErrors, MissingFileOrPathPerOperation) {
  Put("sub/file.txt", "x");
  fs::create_directories("Dir");
  // Each failure also names its file for the sysop: the absolute path it
  // leads to ("~" is the test's directory), and the name as given when that
  // reads otherwise.
  struct {
    const char* what;
    // Stored here and run in the loop below, in table order and in one shared directory, so a row
    // must not disturb the files that later rows rely on.
    std::function<void()> call;
    int want;
    std::string subject;
  } cases[] = {
      {"read missing file", [] { pf::ReadFileBytes("MISSING.TXT"); }, 53, "~/MISSING.TXT"},
      {"read in missing dir", [] { pf::ReadFileBytes("NODIR\\FILE.TXT"); }, 76, "~/NODIR/FILE.TXT (NODIR\\FILE.TXT)"},
      {"read under a file", [] { pf::ReadFileBytes("SUB\\FILE.TXT\\X"); }, 76, "~/sub/file.txt/X (SUB\\FILE.TXT\\X)"},
      {"read a directory", [] { pf::ReadFileBytes("DIR"); }, 75, "~/Dir (DIR)"},
      {"text missing file", [] { pf::TextReader r("SUB\\MISSING.TXT"); }, 53, "~/sub/MISSING.TXT (SUB\\MISSING.TXT)"},
      {"text in missing dir", [] { pf::ReadTextLines("NODIR\\A\\FILE.TXT"); }, 76,
       "~/NODIR/A/FILE.TXT (NODIR\\A\\FILE.TXT)"},
      {"text past its end",
       [] {
         pf::TextReader r("SUB\\FILE.TXT");
         // Takes the only line, "x"; the next call is the one that fails with 62.
         r.ReadLineOrFail();
         r.ReadLineOrFail();
       },
       62, "~/sub/file.txt (SUB\\FILE.TXT)"},
      {"empty name", [] { pf::ReadFileBytes(""); }, 64, "(no file name)"},
      {"delete missing", [] { pf::DeleteFile("SUB\\MISSING.TXT"); }, 53, "~/sub/MISSING.TXT (SUB\\MISSING.TXT)"},
      {"delete in missing dir", [] { pf::DeleteFile("NODIR\\FILE.TXT"); }, 76, "~/NODIR/FILE.TXT (NODIR\\FILE.TXT)"},
      {"append in missing dir", [] { pf::AppendTextLine("NODIR\\DFRAME.ERR", "x"); }, 76,
       "~/NODIR/DFRAME.ERR (NODIR\\DFRAME.ERR)"},
      {"record file in missing dir", [] { pf::RecordFile f("NODIR\\TACKWALL.DAT", 383); }, 76,
       "~/NODIR/TACKWALL.DAT (NODIR\\TACKWALL.DAT)"},
      {"record file on a directory", [] { pf::RecordFile f("DIR", 383); }, 75, "~/Dir (DIR)"},
      {"record file length 0", [] { pf::RecordFile f("R.DAT", 0); }, 5, "~/R.DAT"},
      {"record 0", [] { pf::RecordFile("R.DAT", 10).Read(0); }, 63, "~/R.DAT"},
      {"rename missing source", [] { pf::RenameFile("REORG.DBF", "TACKWALL.DAT"); }, 53, "~/REORG.DBF"},
      {"rename into missing dir", [] { pf::RenameFile("SUB\\FILE.TXT", "NODIR\\FILE.TXT"); }, 76,
       "~/NODIR/FILE.TXT (NODIR\\FILE.TXT)"},
  };
  // The temporary directory may be reached through a symbolic link, while the current directory
  // the system reports has links resolved; the expected paths need that same form.
  const std::string root = fs::canonical(root_).string();
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    std::string subject = c.subject;
    // "~/R.DAT" becomes root + "/R.DAT"; "(no file name)" has no tilde and is compared as it
    // stands.
    if (subject.starts_with("~")) subject = root + subject.substr(1);
    try {
      c.call();
      // Reached only when the call returned without throwing.
      ADD_FAILURE() << "no error";
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), c.want);
      EXPECT_EQ(e.subject(), subject);
    }
  }
}

TEST_F(FilesErrors, FileSubjectOfANameNotUsedYet) {
  Put("Node3/DOOR.SYS", "x");
  const std::string root = fs::canonical(root_).string();
  EXPECT_EQ(pf::FileSubject("NODE3\\DOOR.SYS"), root + "/Node3/DOOR.SYS (NODE3\\DOOR.SYS)");
  // With a backslash after the drive the name starts at the disk's root, not in the test's
  // directory, so Node3 is not found and NODE3 keeps its case.
  EXPECT_EQ(pf::FileSubject("C:\\NODE3\\DOOR.SYS"), "/NODE3/DOOR.SYS (C:\\NODE3\\DOOR.SYS)");
  // The name given already is the absolute path, so no second form is added in parentheses.
  EXPECT_EQ(pf::FileSubject(root + "/Node3/DOOR.SYS"), root + "/Node3/DOOR.SYS");
  // "." and ".." are folded away, and a name that differs only by them is not repeated either.
  EXPECT_EQ(pf::FileSubject("./Node3/../Node3/DOOR.SYS"), root + "/Node3/DOOR.SYS");
  EXPECT_EQ(pf::FileSubject(""), "(no file name)");
}

using FilesText = FilesTest;

// CR LF, a lone LF and a lone CR each end one line, so "\n\r" makes two empty ones. A last line
// without an ending still counts. 0x1A, the DOS end-of-file mark, is dropped only at the very end
// of the file, even when doubled; followed by other bytes it is ordinary text.
TEST_F(FilesText, LineEndingsTable) {
  struct {
    // A std::string, so that the row with the s suffix keeps its NUL; a plain literal would be cut
    // at the NUL.
    std::string bytes;
    std::vector<std::string> lines;
  } cases[] = {
      {"a\r\nb\r\n", {"a", "b"}},
      {"a\nb\n", {"a", "b"}},
      {"a\rb\r", {"a", "b"}},
      {"a\r\nb\nc\rd", {"a", "b", "c", "d"}},
      {"a\r\n\r\n\nb", {"a", "", "", "b"}},
      {"\n\r", {"", ""}},
      {"last", {"last"}},
      {"", {}},
      {"\r\n", {""}},
      {"a\r\n\x1A", {"a"}},
      {"a\x1A", {"a"}},
      {"a\r\n\x1A\x1A", {"a"}},
      {"\x1A", {}},
      {"a\x1A"
       "b\r\n",
       {"a\x1A"
        "b"}},
      {"a\x1A\x1A\r\n\x1A", {"a\x1A\x1A"}},
      {"n\0l\r\n\xB0\xDB\xFF"s, {"n\0l"s, "\xB0\xDB\xFF"}},
  };
  for (const auto& c : cases) {
    Put("T.TXT", c.bytes);
    EXPECT_EQ(pf::ReadTextLines("t.txt"), c.lines) << testing::PrintToString(c.bytes);
  }
}

TEST_F(FilesText, CrLfAcrossReadBuffers) {
  // With 4095 x's the CR is byte 4096, the last of a 4096-byte block, and the LF opens the next;
  // 8191 and 65535 do the same for larger blocks. A reader that forgets the CR between two blocks
  // would return an extra empty line before "y". 4096 puts the CR itself first in a block.
  for (size_t n : {4095u, 4096u, 8191u, 65535u}) {
    Put("BIG.TXT", std::string(n, 'x') + "\r\ny\r\n");
    EXPECT_EQ(pf::ReadTextLines("BIG.TXT"), (std::vector<std::string>{std::string(n, 'x'), "y"})) << n;
  }
}

TEST_F(FilesText, ReaderEndAndInputPastEnd) {
  // Two lines: the path ended by CR LF, then an empty line ended by a lone CR. The 0x1A after it
  // must count as the end and not as a third line.
  Put("SETUP.DAT", "C:\\DATA\\\r\n\r\x1A");
  pf::TextReader r("setup.dat");
  EXPECT_FALSE(r.AtEnd());
  EXPECT_EQ(r.ReadLineOrFail(), "C:\\DATA\\");
  EXPECT_FALSE(r.AtEnd());
  EXPECT_FALSE(r.AtEnd());  // asking twice reads nothing more
  // Filled beforehand to show that ReadLine replaces the string even when the line is empty.
  std::string line = "junk";
  EXPECT_TRUE(r.ReadLine(line));
  EXPECT_EQ(line, "");
  EXPECT_TRUE(r.AtEnd());
  // At the end ReadLine reports false, while ReadLineOrFail throws 62 for the same state.
  EXPECT_FALSE(r.ReadLine(line));
  EXPECT_EQ(ErrorOf([&] { r.ReadLineOrFail(); }), 62);
}

TEST_F(FilesText, WriteAndAppendBytes) {
  pf::WriteTextFile("SETUP.DAT", {"C:\\DATA\\", "", "x", "Y"});
  EXPECT_EQ(Get("SETUP.DAT"), "C:\\DATA\\\r\n\r\nx\r\nY\r\n");
  EXPECT_EQ(Mode("SETUP.DAT"), 0644u);  // a new file as the umask allows

  // An empty list leaves a file of zero bytes, with neither a line ending nor an end mark. The
  // lower-case name reaches the existing SETUP.DAT.
  pf::WriteTextFile("setup.dat", {});
  EXPECT_EQ(Get("SETUP.DAT"), "");

  // The byte functions translate nothing: NUL, CR LF and a final 0x1A come back as written, where
  // ReadTextLines would drop the 0x1A.
  pf::WriteFileBytes("REC.BIN", "a\0\r\n\x1A"s);
  EXPECT_EQ(Get("REC.BIN"), "a\0\r\n\x1A"s);
  EXPECT_EQ(pf::ReadFileBytes("rec.bin"), "a\0\r\n\x1A"s);

  ::umask(0);
  // The umask is 0 here, so it removes nothing: the 0644 expected below has to come from the call
  // itself.
  pf::AppendTextLine("DFRAME.ERR", "one");
  pf::AppendTextLine("dframe.err", "");
  pf::AppendTextLine("DFRAME.ERR", "two");
  EXPECT_EQ(Get("DFRAME.ERR"), "one\r\n\r\ntwo\r\n");
  EXPECT_EQ(Mode("DFRAME.ERR"), 0644u);
  EXPECT_EQ(Names("."), (std::vector<std::string>{"DFRAME.ERR", "REC.BIN", "SETUP.DAT"}));
}

TEST_F(FilesText, ReplaceKeepsModeAndNeverFollowsLinks) {
  Put("Players.Dat", "old");
  ::chmod("Players.Dat", 0640);
  pf::WriteFileBytes("PLAYERS.DAT", "new");
  EXPECT_EQ(Get("Players.Dat"), "new");
  // A new file would have got 0644 under the fixture's umask, so 0640 shows that the mode is
  // carried over from the file replaced.
  EXPECT_EQ(Mode("Players.Dat"), 0640u);

  // A link by the name is refused: the file it points to is not written,
  // the link stays, and nothing is left beside it.
  Put("real/door.sys", "old");
  fs::create_symlink("real/door.sys", "DOOR.SYS");
  EXPECT_EQ(ErrorOf([] { pf::WriteTextFile("DOOR.SYS", {"COM1:"}); }), 75);
  EXPECT_TRUE(fs::is_symlink("DOOR.SYS"));
  EXPECT_EQ(Get("real/door.sys"), "old");
  EXPECT_EQ(Names("."), (std::vector<std::string>{"DOOR.SYS", "Players.Dat", "real"}));
  EXPECT_EQ(Names("real"), (std::vector<std::string>{"door.sys"}));
}

TEST_F(FilesText, FailedReplaceLeavesOldFileAndNoTemporary) {
  // A directory in the way: the new file is written, the rename fails.
  fs::create_directories("Target/inside");
  Put("Target/inside/keep", "old");
  EXPECT_EQ(ErrorOf([] { pf::WriteTextFile("TARGET", {"x"}); }), 75);
  EXPECT_EQ(Names("."), (std::vector<std::string>{"Target"}));
  EXPECT_EQ(Get("Target/inside/keep"), "old");

  // Here the directory itself is missing; it is not created on the way.
  EXPECT_EQ(ErrorOf([] { pf::WriteFileBytes("NODIR\\TACKWALL.DAT", "x"); }), 76);
  EXPECT_EQ(Names("."), (std::vector<std::string>{"Target"}));
}

// The version of a file: which file, its size and its modification time.
TEST_F(FilesText, AFileRewrittenOrReplacedIsAnotherVersion) {
  // A missing file or an empty name has no version and raises no error.
  EXPECT_EQ(pf::VersionOf("DOOR.SYS"), std::nullopt);
  EXPECT_EQ(pf::VersionOf(""), std::nullopt);
  Put("door.sys", "first caller");
  const std::optional<pf::FileVersion> first = pf::VersionOf("DOOR.SYS");
  ASSERT_TRUE(first.has_value());
  EXPECT_EQ(first->size, 12);
  EXPECT_EQ(pf::VersionOf("door.sys"), first);
  fs::create_symlink("door.sys", "LINK.SYS");
  ASSERT_TRUE(pf::VersionOf("LINK.SYS").has_value());
  EXPECT_NE(pf::VersionOf("LINK.SYS"), first);  // a link is never the file it points to

  // The same bytes in another file renamed over it; the same file with other
  // bytes; the same bytes with another modification time.
  Put("next", "first caller");
  // Size and bytes are unchanged, 12 as before, so the size alone could not tell the two files
  // apart.
  fs::rename("next", "door.sys");
  EXPECT_NE(pf::VersionOf("DOOR.SYS"), first);
  const std::optional<pf::FileVersion> renamed = pf::VersionOf("DOOR.SYS");
  { std::ofstream("door.sys", std::ios::binary | std::ios::app) << "!"; }
  EXPECT_NE(pf::VersionOf("DOOR.SYS"), renamed);
  const std::optional<pf::FileVersion> grown = pf::VersionOf("DOOR.SYS");
  // UTIME_OMIT leaves the access time alone. The new modification time is the file's own, cut to
  // whole seconds, plus 5, so it moves by more than 4 seconds, enough even for a disk that stores
  // coarse times.
  const timespec later[2] = {{0, UTIME_OMIT}, {grown->modified_ns / 1000000000 + 5, 0}};
  ASSERT_EQ(::utimensat(AT_FDCWD, "door.sys", later, 0), 0);
  EXPECT_NE(pf::VersionOf("DOOR.SYS"), grown);
}

TEST_F(FilesText, ReplaceOnlyOverTheVersionExpected) {
  Put("door.sys", "as read");
  // Taken before the first replace, which makes it out of date: every later use of it must be
  // refused.
  const std::optional<pf::FileVersion> read = pf::VersionOf("DOOR.SYS");
  EXPECT_TRUE(pf::ReplaceTextFileIf("DOOR.SYS", {"written back"}, read));
  EXPECT_EQ(Get("door.sys"), "written back\r\n");

  // Another session's file now: nothing replaced, nothing left beside it.
  Put("door.sys", "the next caller's");
  // A refusal is a false result, not a DosError, and holds for the text and the byte variant
  // alike.
  EXPECT_FALSE(pf::ReplaceTextFileIf("DOOR.SYS", {"stale"}, read));
  EXPECT_FALSE(pf::ReplaceFileBytesIf("DOOR.SYS", "stale", read));
  EXPECT_EQ(Get("door.sys"), "the next caller's");
  EXPECT_EQ(Names("."), (std::vector<std::string>{"door.sys"}));

  // Expected missing: created while missing, refused once there.
  EXPECT_TRUE(pf::ReplaceFileBytesIf("PCBOARD.SYS", "new", std::nullopt));
  EXPECT_EQ(Get("PCBOARD.SYS"), "new");
  // The empty version means "must be missing", not "do not check", so the file just created blocks
  // a second write.
  EXPECT_FALSE(pf::ReplaceFileBytesIf("PCBOARD.SYS", "newer", std::nullopt));
  EXPECT_EQ(Get("PCBOARD.SYS"), "new");
  // Gone since: refused too.
  const std::optional<pf::FileVersion> there = pf::VersionOf("PCBOARD.SYS");
  fs::remove("PCBOARD.SYS");
  EXPECT_FALSE(pf::ReplaceFileBytesIf("PCBOARD.SYS", "x", there));
  EXPECT_EQ(Names("."), (std::vector<std::string>{"door.sys"}));
}

TEST_F(FilesText, DeleteAndRename) {
  Put("tackwall.dat", "old boards");
  Put("REORG.DBF", "compacted");
  pf::RenameFile("reorg.dbf", "TACKWALL.DAT");
  // The target was already there as tackwall.dat, so the rename lands on that spelling and makes
  // no second TACKWALL.DAT beside it.
  EXPECT_EQ(Names("."), (std::vector<std::string>{"tackwall.dat"}));
  EXPECT_EQ(Get("tackwall.dat"), "compacted");
  pf::DeleteFile("TACKWALL.DAT");
  EXPECT_TRUE(Names(".").empty());
}

using FilesRecord = FilesTest;

// Records are numbered from 1 and have a fixed length, so record k starts at byte (k - 1) * 5
// here. Short data is padded with NULs and long data is cut.
TEST_F(FilesRecord, CreateAppendReadWrite) {
  pf::RecordFile f("DATA.DAT", 5);
  EXPECT_EQ(f.path(), "DATA.DAT");
  EXPECT_TRUE(fs::exists("DATA.DAT"));
  EXPECT_EQ(f.Count(), 0);
  f.Append("abc");
  // Cut to "toolo"; writing all seven bytes would shift every record after it.
  f.Append("toolong");
  f.Append("12345");
  EXPECT_EQ(f.Count(), 3);
  EXPECT_EQ(Get("DATA.DAT"), "abc\0\0toolo12345"s);
  EXPECT_EQ(f.Read(2), "toolo");
  EXPECT_EQ(f.Read(1), "abc\0\0"s);

  // The whole record is rewritten, so the "olo" left from "toolo" turns into NULs.
  f.Write(2, "xy");
  EXPECT_EQ(Get("DATA.DAT"),
            "abc\0\0xy\0\0\0"
            "12345"s);
  f.Sync();

  // A trailing partial record is not counted, and reads padded with NULs.
  std::ofstream("DATA.DAT", std::ios::binary | std::ios::app) << "PQ";
  // The file now has 17 bytes: three whole records and two bytes over. The count follows the
  // file's present size, although another stream wrote those bytes.
  EXPECT_EQ(f.Count(), 3);
  EXPECT_EQ(f.Read(4), "PQ\0\0\0"s);
  // Record 9 would start at byte 40, beyond the end; reading it gives NULs instead of an error.
  EXPECT_EQ(f.Read(9), std::string(5, '\0'));
  f.Append("new");  // over the partial record
  EXPECT_EQ(f.Count(), 4);
  EXPECT_EQ(f.Read(4), "new\0\0"s);

  // Four records end at byte 20 and record 7 starts at byte 30. The gap, records 5 and 6, reads as
  // NULs, and the file ends at 7 * 5 = 35 bytes.
  f.Write(7, "far");
  EXPECT_EQ(f.Count(), 7);
  EXPECT_EQ(f.Read(5), std::string(5, '\0'));
  EXPECT_EQ(fs::file_size("DATA.DAT"), 35u);
}

TEST_F(FilesRecord, BadRecordNumbers) {
  Put("DATA.DAT", "12345");
  pf::RecordFile f("data.dat", 5);
  // The path is the name as found on disk, not as passed in.
  EXPECT_EQ(f.path(), "DATA.DAT");
  for (int k : {0, -1}) {
    EXPECT_EQ(ErrorOf([&] { f.Read(k); }), 63) << k;
    EXPECT_EQ(ErrorOf([&] { f.Write(k, "x"); }), 63) << k;
  }
  EXPECT_EQ(Get("DATA.DAT"), "12345");
}

TEST_F(FilesRecord, LargeRecordNumbersDoNotOverflow) {
  pf::RecordFile f("BIG.DAT", 383);
  // The offset is 5999999 * 383 = 2297999617, above the largest signed 32-bit value, 2147483647,
  // so it has to be computed in a wider type.
  f.Write(6000000, "x");  // about 2.3 GB into a sparse file
  EXPECT_EQ(f.Count(), 6000000);
  EXPECT_EQ(f.Read(6000000).substr(0, 2), "x\0"s);
}

// The waiting process shows in /proc/locks as a blocked request on the file.
bool SomeoneWaitsFor(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return false;
  std::ifstream locks("/proc/locks");
  // /proc/locks names a file as major:minor:inode. The colon before and the space after keep inode
  // 12 from matching 112 or 123.
  std::string line, tail = ":" + std::to_string(st.st_ino) + " ";
  // The kernel marks a blocked request with "->"; the line of the lock's holder has no arrow and
  // must not count.
  while (std::getline(locks, line))
    if (line.find("->") != std::string::npos && line.find(tail) != std::string::npos) return true;
  return false;
}

TEST_F(FilesRecord, LockWaitsForAnotherProcess) {
  pf::RecordFile mine("TACKWALL.DAT", 4);
  // The child sends one byte through this pipe once it holds the lock. Without that signal the
  // parent might lock first and never have to wait.
  int locked[2];
  ASSERT_EQ(::pipe(locked), 0);
  pid_t child = ::fork();
  ASSERT_GE(child, 0);
  if (child == 0) {
    int code = 0;
    {
      pf::RecordFile theirs("tackwall.dat", 4);
      theirs.Lock();
      char c = 'L';
      // _exit ends the child at once, without the fixture's TearDown, which would delete the
      // directory the parent still uses.
      if (::write(locked[1], &c, 1) != 1) ::_exit(2);
      // Hold the lock until the parent is seen waiting for it (the kernel
      // lists the waiter), then write under the lock and let go.
      auto give_up = std::chrono::steady_clock::now() + std::chrono::seconds(10);
      while (!SomeoneWaitsFor(theirs.path()))
        if (std::chrono::steady_clock::now() > give_up) {
          // After the time limit the child still writes and unlocks, so the parent is not left
          // blocked; the code 3 reports the failure at the end.
          code = 3;
          break;
        }
      theirs.Write(1, "kid");
      theirs.Unlock();
    }
    ::_exit(code);
  }
  char c = 0;
  ASSERT_EQ(::read(locked[0], &c, 1), 1);
  EXPECT_EQ(mine.Count(), 0);  // nothing written yet: the child waits for us to block
  // Blocks until the child lets go. Finding "kid" right after it shows that the lock was granted
  // only after the child's write.
  mine.Lock();
  EXPECT_EQ(mine.Read(1), "kid"s + '\0');
  mine.Unlock();
  int status = 0;
  ASSERT_EQ(::waitpid(child, &status, 0), child);
  EXPECT_TRUE(WIFEXITED(status));
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the child never saw the parent wait";
  for (int fd : locked) ::close(fd);
}

// With classic fcntl locks, closing any descriptor of a file drops the process's locks on it. The
// lock here has to outlive both a second RecordFile and a ReadFileBytes on the same file.
TEST_F(FilesRecord, LockSurvivesClosingOtherDescriptorsOfTheFile) {
  pf::RecordFile board("TACKWALL.DAT", 4);
  board.Lock();
  { pf::RecordFile other("TACKWALL.DAT", 4); }  // opened and closed while locked
  EXPECT_EQ(pf::ReadFileBytes("TACKWALL.DAT"), "");

  // Asks from a separate process, because a process's own classic locks never conflict with each
  // other. The child's lock, if it gets one, ends with the child.
  auto locked_elsewhere = [] {
    pid_t child = ::fork();
    if (child == 0) {
      int fd = ::open("TACKWALL.DAT", O_RDWR);
      // Zeroed, so l_start and l_len are 0: from the first byte to the end of the file, however
      // far it grows.
      struct flock fl {};
      fl.l_type = F_WRLCK;
      fl.l_whence = SEEK_SET;
      // F_SETLK fails at once where F_SETLKW would wait, so the exit code tells whether the file
      // is locked: 1 for refused, 0 for granted.
      int rc = ::fcntl(fd, F_SETLK, &fl);
      ::_exit(rc == 0 ? 0 : 1);
    }
    int status = 0;
    ::waitpid(child, &status, 0);
    return WIFEXITED(status) && WEXITSTATUS(status) == 1;
  };
  EXPECT_TRUE(locked_elsewhere());
  board.Unlock();
  // The same probe now succeeds, so the refusal before came from the lock and not from opening the
  // file.
  EXPECT_FALSE(locked_elsewhere());
}

}  // namespace
