// What the files layer makes of what is planted where the door keeps its
// files: every operation refuses a link, a FIFO, a socket or a device by
// the name, and reads nothing from it and writes nothing anywhere; reads
// stop at their bound; replacements and files made by root stay usable by
// the doors; the lock is waited for with a bound and an ear for the end.
#include <fcntl.h>
#include <grp.h>
#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <sys/un.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iterator>
#include <string>
#include <vector>

#include "platform/files/files.h"
#include "platform/machine/fake_clock.h"
#include "support/in_child.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

constexpr uid_t kNobody = 65534;
constexpr gid_t kShared = 4242;  // a group the door's users share

std::vector<std::string> Names(const std::string& dir) {
  std::vector<std::string> out;
  for (const auto& e : fs::directory_iterator(dir)) out.push_back(e.path().filename().string());
  std::sort(out.begin(), out.end());
  return out;
}

// A file's bytes; what it is instead when it is not a regular file (a test
// must not wait on a FIFO that an operation left by the name).
std::string Content(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "(missing)";
  if (!S_ISREG(st.st_mode)) return "(not a regular file)";
  std::ifstream in(path, std::ios::binary);
  return std::string(std::istreambuf_iterator<char>(in), {});
}

// Owner, group and mode: "65534:4242 660".
std::string Owned(const std::string& path) {
  struct stat st {};
  if (::lstat(path.c_str(), &st) != 0) return "missing";
  char mode[8];
  std::snprintf(mode, sizeof mode, "%o", st.st_mode & 07777);
  return std::to_string(st.st_uid) + ":" + std::to_string(st.st_gid) + " " + mode;
}

void Own(const std::string& path, uid_t uid, gid_t gid, mode_t mode) {
  ASSERT_EQ(::chown(path.c_str(), uid, gid), 0) << path;
  ASSERT_EQ(::chmod(path.c_str(), mode), 0) << path;
}

// A command line as a lock failure shows it: at most 60 characters.
std::string AsShown(std::string command) { return command.size() > 60 ? command.substr(0, 57) + "..." : command; }

class FilesPlanted : public testing::Test {
 protected:
  FilesPlanted() : root_(fs::canonical(dir_.path()).string()) { old_umask_ = ::umask(022); }
  ~FilesPlanted() override { ::umask(old_umask_); }

  TempDir dir_;  // also the current directory
  std::string root_;
  mode_t old_umask_;
};

// What can stand by a file's name besides a regular file, and how the
// failure names it.
struct Planted {
  const char* what;
  std::function<void(const std::string&)> plant;
  const char* is;
  bool needs_root = false;
};

void Socket(const std::string& name) {
  const int fd = ::socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strncpy(addr.sun_path, name.c_str(), sizeof addr.sun_path - 1);
  ASSERT_EQ(::bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  ::close(fd);
}

// A link to a device. Root links to a null device of the test's own, so that
// a door that wrongly replaced what a link leads to would replace that node
// and never the machine's /dev/null; anyone else may link to the machine's,
// which they could not replace.
void LinkToDevice(const std::string& name) {
  if (::geteuid() == 0) {
    ASSERT_EQ(::mknod("victim/null", S_IFCHR | 0666, ::makedev(1, 3)), 0);
    fs::create_symlink("victim/null", name);
  } else {
    fs::create_symlink("/dev/null", name);
  }
}

const Planted kPlanted[] = {
    {"a link to another user's file", [](const std::string& n) { fs::create_symlink("victim/.profile", n); },
     "is a symbolic link"},
    {"a link to nothing yet", [](const std::string& n) { fs::create_symlink("victim/made-through-link", n); },
     "is a symbolic link"},
    {"a link to a device", LinkToDevice, "is a symbolic link"},
    {"a FIFO", [](const std::string& n) { ASSERT_EQ(::mkfifo(n.c_str(), 0666), 0); }, "is a FIFO"},
    {"a socket", Socket, "is a socket"},
    {"a device", [](const std::string& n) { ASSERT_EQ(::mknod(n.c_str(), S_IFCHR | 0666, ::makedev(1, 3)), 0); },
     "is a character device", true},
};

// Every operation on a name that is not a regular file is refused as what
// it is, in no time (nothing waits for a FIFO's other end), and leaves every
// file as it was: nothing is written through a link, nothing made beside it.
TEST_F(FilesPlanted, EveryOperationRefusesWhatIsNotARegularFile) {
  const std::vector<std::pair<const char*, std::function<void()>>> operations = {
      {"open as a record file", [] { pf::RecordFile f("plant.dat", 4); }},
      {"read as text", [] { pf::TextReader r("plant.dat"); }},
      {"read its lines", [] { pf::ReadTextLines("plant.dat"); }},
      {"read whole", [] { pf::ReadFileBytes("plant.dat"); }},
      {"read its start", [] { pf::ReadFileStart("plant.dat", 100); }},
      {"append to", [] { pf::AppendTextLine("plant.dat", "a line"); }},
      {"replace with lines", [] { pf::WriteTextFile("plant.dat", {"new"}); }},
      {"replace with bytes", [] { pf::WriteFileBytes("plant.dat", "new"); }},
      {"replace as last seen", [] { pf::ReplaceFileBytesIf("plant.dat", "new", pf::VersionOf("plant.dat")); }},
      {"copy its mode", [] { pf::WriteNewFileLike("COPY.DAT", "new", "plant.dat"); }},
      {"rename over it", [] { pf::RenameFile("MINE.DAT", "plant.dat"); }},
      {"rename it", [] { pf::RenameFile("plant.dat", "MINE.DAT"); }},
  };
  for (const Planted& p : kPlanted) {
    if (p.needs_root && ::geteuid() != 0) continue;  // planting a device needs root
    for (const auto& [what, call] : operations) {
      SCOPED_TRACE(std::string(p.what) + ": " + what);
      for (const char* name :
           {"PLANT.DAT", "MINE.DAT", "COPY.DAT", "victim/.profile", "victim/made-through-link", "victim/null"})
        fs::remove(name);
      dir_.Write("victim/.profile", "the victim's own\n");
      dir_.Write("MINE.DAT", "mine");
      p.plant("PLANT.DAT");
      const std::vector<std::string> before = Names(root_), victim = Names(root_ + "/victim");
      EXPECT_EQ(InChild([&] { return DosOutcome(call); }, 5),
                "error 75: " + root_ + "/PLANT.DAT (plant.dat) " + std::string(p.is));
      EXPECT_EQ(Names(root_), before);
      EXPECT_EQ(Names(root_ + "/victim"), victim);
      EXPECT_EQ(Content("victim/.profile"), "the victim's own\n");
      EXPECT_EQ(Content("MINE.DAT"), "mine");
    }
  }
}

// The directories on the way may be links (a sysop links a data directory
// into each node's); only the file itself may not.
TEST_F(FilesPlanted, DirectoriesOnTheWayMayBeLinks) {
  dir_.Write("shared/PLAYERS.DAT", "0123456789");
  fs::create_symlink("shared", "Node1Data");
  { pf::RecordFile("NODE1DATA\\PLAYERS.DAT", 5).Write(3, "abcde"); }
  EXPECT_EQ(pf::ReadFileBytes("NODE1DATA\\PLAYERS.DAT"), "0123456789abcde");
  pf::WriteFileBytes("NODE1DATA\\PLAYERS.DAT", "new");
  pf::AppendTextLine("NODE1DATA\\DFRAME.ERR", "logged");
  EXPECT_EQ(dir_.Read("shared/PLAYERS.DAT"), "new");
  EXPECT_EQ(dir_.Read("shared/DFRAME.ERR"), "logged\r\n");
  EXPECT_TRUE(fs::is_symlink("Node1Data"));
}

// A read takes no more than its caller's bound: a longer file is refused,
// naming its size, and is never read whole; one that grows past the bound
// while it is read fails there.
TEST_F(FilesPlanted, ReadsStopAtTheirBound) {
  dir_.Write("AT.DAT", std::string(10, 'x'));
  dir_.Write("PAST.DAT", std::string(11, 'x'));
  const std::string past = "error 75: " + root_ + "/PAST.DAT is 11 bytes, more than the 10 the door reads of it";
  EXPECT_EQ(pf::ReadFileBytes("AT.DAT", 10), std::string(10, 'x'));
  EXPECT_EQ(DosOutcome([] { pf::ReadFileBytes("PAST.DAT", 10); }), past);
  EXPECT_EQ(pf::ReadTextLines("AT.DAT", 10), std::vector<std::string>{std::string(10, 'x')});
  EXPECT_EQ(DosOutcome([] { pf::TextReader r("PAST.DAT", 10); }), past);
  EXPECT_EQ(DosOutcome([] { pf::ReadTextLines("PAST.DAT", 10); }), past);
  const pf::FileStart start = pf::ReadFileStart("PAST.DAT", 4);
  EXPECT_EQ(start.bytes, "xxxx");
  EXPECT_EQ(start.size, 11);

  // Without a bound of its own, a read takes at most a megabyte: a sparse
  // file one byte longer is refused without a byte of it read.
  dir_.Write("DOOR.SYS", "");
  fs::resize_file("DOOR.SYS", (1 << 20) + 1);
  EXPECT_EQ(DosOutcome([] { pf::ReadFileBytes("DOOR.SYS"); }),
            "error 75: " + root_ + "/DOOR.SYS is 1048577 bytes, more than the 1048576 the door reads of it");
  EXPECT_EQ(DosOutcome([] { pf::ReadTextLines("DOOR.SYS"); }),
            "error 75: " + root_ + "/DOOR.SYS is 1048577 bytes, more than the 1048576 the door reads of it");

  // Grown while read: line by line, the bound still holds.
  dir_.Write("GROWS.TXT", "one\r\n");
  pf::TextReader reader("GROWS.TXT", 10);
  std::ofstream(root_ + "/GROWS.TXT", std::ios::binary | std::ios::app) << "two\r\nthree\r\n";
  std::string line;
  EXPECT_TRUE(reader.ReadLine(line));
  EXPECT_TRUE(reader.ReadLine(line));
  EXPECT_EQ(DosOutcome([&] { reader.ReadLine(line); }),
            "error 75: " + root_ + "/GROWS.TXT is 11 bytes, more than the 10 the door reads of it");

  // Whole records: a partial record past the most is no record.
  dir_.Write("REC.DAT", "aaabbbcc");
  EXPECT_EQ(pf::RecordFile("REC.DAT", 3).ReadRecords(2), "aaabbb");
  dir_.Write("REC.DAT", "aaabbbccc");
  EXPECT_EQ(DosOutcome([] { pf::RecordFile("REC.DAT", 3).ReadRecords(2); }),
            "error 75: " + root_ + "/REC.DAT is 9 bytes, more than the 8 the door reads of it");
}

// A replacement keeps the replaced file's mode, whoever makes it: a work
// file renamed over the board file too.
TEST_F(FilesPlanted, ARenameOverAFileKeepsItsMode) {
  dir_.Write("TACKWALL.DAT", "old");
  ::chmod("TACKWALL.DAT", 0660);
  { pf::RecordFile("REORG.DBF", 3).Write(1, "new"); }  // 0644, as the umask gives
  pf::RenameFile("REORG.DBF", "TACKWALL.DAT");
  EXPECT_EQ(dir_.Read("TACKWALL.DAT"), "new");
  EXPECT_EQ(Owned("TACKWALL.DAT").substr(Owned("TACKWALL.DAT").find(' ') + 1), "660");
}

// Root (a wall tool under sudo, root's cron) leaves no file the doors cannot
// use: a file replaced keeps its owner, group and mode, a copy has its
// original's, and a file made new in a directory is the directory's owner's
// and group's, writable by that group where the group may write the
// directory.
TEST_F(FilesPlanted, FilesRootMakesOrReplacesStayTheDoors) {
  if (::geteuid() != 0) GTEST_SKIP() << "giving files to another user needs root";
  ::chmod(root_.c_str(), 0755);
  fs::create_directory("shared");
  Own("shared", kNobody, kNobody, 02775);
  fs::create_directory("plain");  // root's own, 0755
  for (const char* name : {"shared/OLD.DAT", "shared/BOARDS.DAT", "shared/SECRET"}) {
    dir_.Write(name, "x");
    Own(name, kNobody, kNobody, std::string(name) == "shared/SECRET" ? 0600 : 0660);
  }
  pf::WriteFileBytes("shared/OLD.DAT", "new");
  { pf::RecordFile("shared/WORK.DAT", 3).Write(1, "new"); }
  pf::RenameFile("shared/WORK.DAT", "shared/BOARDS.DAT");
  { pf::RecordFile lock("shared/LOCK.DAT", 1); }
  pf::AppendTextLine("shared/DFRAME.ERR", "logged");
  pf::WriteTextFile("shared/NEW.TXT", {"new"});
  ASSERT_TRUE(pf::WriteNewFileLike("shared/SECRET.bak", "x", "shared/SECRET"));
  { pf::RecordFile mine("plain/NEW.DAT", 1); }
  const std::string nobody = std::to_string(kNobody) + ":" + std::to_string(kNobody);
  const std::vector<std::pair<std::string, std::string>> want = {
      {"shared/OLD.DAT", nobody + " 660"},  {"shared/BOARDS.DAT", nobody + " 660"},
      {"shared/LOCK.DAT", nobody + " 664"}, {"shared/DFRAME.ERR", nobody + " 664"},
      {"shared/NEW.TXT", nobody + " 664"},  {"shared/SECRET.bak", nobody + " 600"},
      {"plain/NEW.DAT", "0:0 644"},
  };
  for (const auto& [name, owned] : want) EXPECT_EQ(Owned(name), owned) << name;
}

// A door of one user of the group replaces another's file: the new file is
// its own (it cannot give files away), and keeps the group and the mode, so
// the other users of the group can still write it.
TEST_F(FilesPlanted, AnotherUserOfTheGroupKeepsTheGroupAndMode) {
  if (::geteuid() != 0) GTEST_SKIP() << "files of two users need root to set up";
  ::chmod(root_.c_str(), 0755);
  fs::create_directory("group");
  Own("group", 0, kShared, 02770);
  for (const char* name : {"group/OLD.DAT", "group/BOARDS.DAT"}) {
    dir_.Write(name, "x");
    Own(name, 1, kShared, 0660);
  }
  const std::string root = root_;
  const auto got = InChild([root] {
    const gid_t groups[] = {kShared};
    if (::setgroups(1, groups) != 0 || ::setgid(kShared) != 0 || ::setuid(kNobody) != 0) return std::string("setuid");
    ::umask(022);
    pf::WriteFileBytes(root + "/group/OLD.DAT", "new");
    { pf::RecordFile(root + "/group/WORK.DAT", 3).Write(1, "new"); }
    pf::RenameFile(root + "/group/WORK.DAT", root + "/group/BOARDS.DAT");
    return Owned(root + "/group/OLD.DAT") + ", " + Owned(root + "/group/BOARDS.DAT");
  });
  const std::string mine = std::to_string(kNobody) + ":" + std::to_string(kShared) + " 660";
  EXPECT_EQ(got, mine + ", " + mine);
}

// The lock another process holds is waited for on the clock given (a fake
// one lets the whole bound pass at once), and then refused naming the
// holder; a door asked to end stops waiting at once.
TEST_F(FilesPlanted, ALockHeldElsewhereIsWaitedForWithABound) {
  pf::FakeClock clock;
  pf::RecordFile mine("TACKWALL.LCK", 1);
  {
    LockHolder holder(root_ + "/TACKWALL.LCK");
    const std::string command = AsShown(CommandLine(holder.pid()));
    const int64_t t0 = clock.MonotonicMs();
    EXPECT_EQ(DosOutcome([&] { mine.Lock(pf::LockWait{.clock = &clock}, 20000); }),
              "error 70: " + root_ + "/TACKWALL.LCK is held by process " + std::to_string(holder.pid()) + " (" +
                  command + ")");
    const int64_t waited = clock.MonotonicMs() - t0;
    EXPECT_GE(waited, 20000);
    EXPECT_LE(waited, 20050);

    bool asked = false;
    pf::LockWait ending{.clock = &clock, .ended = [&] { return asked = true; }};
    const int64_t t1 = clock.MonotonicMs();
    EXPECT_THROW(mine.Lock(ending, 20000), pf::LockWaitEnded);
    EXPECT_TRUE(asked);
    EXPECT_EQ(clock.MonotonicMs(), t1);
  }
  // Once the holder has gone the lock is had at once, also by a door that
  // is asked to end (it then ends after the operation).
  const int64_t t2 = clock.MonotonicMs();
  mine.Lock(pf::LockWait{.clock = &clock, .ended = [] { return true; }}, 20000);
  EXPECT_EQ(clock.MonotonicMs(), t2);
  // And it is held: another process is refused it, naming this one.
  EXPECT_EQ(
      InChild([&] { return DosOutcome([&] { pf::RecordFile("TACKWALL.LCK", 1).Lock({.clock = &clock}, 100); }); }),
      "error 70: " + root_ + "/TACKWALL.LCK is held by process " + std::to_string(::getpid()) + " (" +
          AsShown(CommandLine(::getpid())) + ")");
}

}  // namespace
}  // namespace tw::test
