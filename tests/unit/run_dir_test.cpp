// The socket directory: made closed to others, and trusted only as a real
// directory of the door's own user that nobody else can reach.
#include "attach/run_dir.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
#include <filesystem>
#include <fstream>

#include "support/child_check.h"
#include "support/tempdir.h"

namespace pf {
namespace {

using tw::test::TempDir;

TEST(RunDir, ADoorMakesItClosedToOthersAndTrustsIt) {
  TempDir tmp;
  const std::string path = tmp.path() + "/run";
  std::string why;
  std::optional<RunDir> dir = RunDir::ForDoor(path, why);
  ASSERT_TRUE(dir) << why;
  struct stat st {};
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  EXPECT_TRUE(S_ISDIR(st.st_mode));
  EXPECT_EQ(st.st_mode & 0777, 0700u);
  EXPECT_EQ(st.st_uid, geteuid());
  // Found again as it was left.
  EXPECT_TRUE(RunDir::ForDoor(path, why)) << why;
  EXPECT_TRUE(RunDir::ForConsole(path, why, geteuid())) << why;
}

TEST(RunDir, ADoorTrustsNothingElse) {
  TempDir tmp;
  const std::string base = tmp.path();
  mkdir((base + "/open").c_str(), 0700);
  chmod((base + "/open").c_str(), 0755);
  mkdir((base + "/target").c_str(), 0700);
  ASSERT_EQ(symlink((base + "/target").c_str(), (base + "/link").c_str()), 0);
  std::ofstream(base + "/file") << "x";
  struct Case {
    std::string name, why;
  };
  std::vector<Case> cases = {
      {"open", "open is open to others (mode 0755; it must be 0700)"},
      {"link", "link is a symbolic link"},
      {"file", "file is not a directory"},
      {"missing/run", "cannot make " + base + "/missing/run: No such file or directory"},
  };
  if (geteuid() == 0) {
    // Made beforehand by somebody else, closed or not.
    mkdir((base + "/theirs").c_str(), 0700);
    ASSERT_EQ(chown((base + "/theirs").c_str(), 65534, 65534), 0);
    cases.push_back({"theirs", "theirs belongs to another user (uid 65534)"});
  }
  for (const Case& c : cases) {
    std::string why;
    EXPECT_FALSE(RunDir::ForDoor(base + "/" + c.name, why)) << c.name;
    EXPECT_TRUE(why.ends_with(c.why)) << why;
  }
  // The directory a link points at is left as it was.
  struct stat st {};
  ASSERT_EQ(stat((base + "/target").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);
}

TEST(RunDir, AConsoleLooksInItsOwnOrRootsAndNowhereOthersMayWrite) {
  TempDir tmp;
  const std::string path = tmp.path() + "/run";
  mkdir(path.c_str(), 0700);
  chmod(path.c_str(), 0777);
  std::string why;
  // Root as everyone.
  EXPECT_FALSE(RunDir::ForConsole(path, why, geteuid()));
  EXPECT_TRUE(why.ends_with("is open to others (mode 0777)")) << why;
  ASSERT_EQ(symlink(path.c_str(), (tmp.path() + "/link").c_str()), 0);
  EXPECT_FALSE(RunDir::ForConsole(tmp.path() + "/link", why, geteuid()));
  EXPECT_TRUE(why.ends_with("link is a symbolic link")) << why;
}

// A scratch directory beside the built program (else among the temporary
// files), for what must lie where nobody but its owner could have put it;
// and whether that holds all the way up from it.
struct Beside {
  std::string path;
  Beside() {
    for (const std::filesystem::path& in :
         {std::filesystem::path(TACKWALL_BINARY).parent_path(), std::filesystem::temp_directory_path()}) {
      std::string tmpl = (in / "rundir-XXXXXX").string();
      if (mkdtemp(tmpl.data()) == nullptr) continue;
      path = std::filesystem::canonical(tmpl).string();
      break;
    }
  }
  ~Beside() {
    std::error_code ec;
    if (!path.empty()) std::filesystem::remove_all(path, ec);
  }
  bool ClosedAllTheWayUp() const {
    for (std::filesystem::path p = path;; p = p.parent_path()) {
      struct stat st {};
      if (stat(p.c_str(), &st) != 0 || (st.st_uid != 0 && st.st_uid != geteuid()) || (st.st_mode & 022) != 0)
        return false;
      if (p == p.parent_path()) return true;
    }
  }
};

// Whose doors a directory holds, for root as for everyone: its owner where
// nobody else could have made it; where others could (a directory everyone
// may write in, as /tmp), the user its name gives, or else the console's.
// Directories of other users are made only by root; the console's user is
// given, so the rule is the same whoever runs it.
TEST(RunDir, AConsoleTrustsOnlyAClosedDirectoryOfTheUserWhoseDoorsItHolds) {
  Beside base;
  ASSERT_FALSE(base.path.empty());
  const uid_t me = geteuid();
  const bool root = me == 0;
  const std::string b = base.path, shared = b + "/shared";
  ASSERT_EQ(mkdir(shared.c_str(), 0700), 0);
  ASSERT_EQ(chmod(shared.c_str(), 01777), 0);
  ASSERT_EQ(mkdir((b + "/private").c_str(), 0755), 0);
  const std::string others = "), and " + shared + " above it is open to others (mode 1777)";
  const std::string mine = std::to_string(me), next = std::to_string(me + 1);
  struct Case {
    std::string dir;
    uid_t owner;
    mode_t mode;
    uid_t console;
    std::string why;  // after the directory's path; empty: trusted
    bool needs_root = false;
  };
  const std::vector<Case> cases = {
      {"shared/mine", me, 0700, me, ""},
      {"shared/group", me, 0750, me, " is open to others (mode 0750)"},
      // (Root's own directory is trusted wherever it is.)
      {"shared/tackwall-" + next, me, 0700, me,
       root ? "" : " belongs to another user (uid " + mine + ") than uid " + next + ", whose doors it is named for"},
      // Made by another user where anybody may make it, and served in by
      // an impostor: no console trusts it, root's least of all.
      {"shared/tackwall-0", 65534, 0777, 0,
       " belongs to another user (uid 65534) than uid 0, whose doors it is named for", true},
      {"shared/run", 65534, 0700, 0, " belongs to another user (uid 65534" + others, true},
      {"shared/other", me, 0700, 4242, root ? "" : " belongs to another user (uid " + mine + others},
      // Another user's where only that user could have made it, or named
      // for that user: those doors, as root watches them.
      {"shared/tackwall-65534", 65534, 0700, 0, "", true},
      {"private/bbs", 65534, 0700, 0, "", true},
      {"private/theirs", 12345, 0755, 0, "", true},  // not for a console, only above the next
      {"private/theirs/bbs", 65534, 0700, 0,
       " belongs to another user (uid 65534), and " + b + "/private/theirs above it belongs to uid 12345", true},
      {"private/roots", 0, 0700, 4242, "", true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.dir);
    if (c.needs_root && !root) continue;  // only root makes directories of other users
    const std::string path = b + "/" + c.dir;
    ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
    ASSERT_EQ(chmod(path.c_str(), c.mode), 0);
    if (c.owner != me) {
      ASSERT_EQ(chown(path.c_str(), c.owner, c.owner), 0);
    }
    if (c.dir == "private/theirs") continue;
    if (c.dir == "private/bbs" && !base.ClosedAllTheWayUp()) {
      std::fprintf(stderr, "note: %s lies where others may write; not asked of it\n", b.c_str());
      continue;
    }
    std::string why;
    std::optional<RunDir> dir = RunDir::ForConsole(path, why, c.console);
    if (c.why.empty()) {
      ASSERT_TRUE(dir) << why;
      EXPECT_EQ(dir->owner(), c.owner);
    } else {
      EXPECT_FALSE(dir);
      EXPECT_EQ(why, path + c.why);
    }
  }
}

// A directory its group may write in lets any member of the group put a
// socket of its own there, where a console would send the sysop's keys:
// neither a door nor a console (of a user other than root) trusts one, and
// each trusts the same directory once it is closed again, so the mode alone
// is what it refused.
constexpr mode_t kGroupWritable[] = {0770, 0730, 0720};

TEST(RunDir, ADoorRefusesADirectoryItsGroupMayWriteIn) {
  TempDir tmp;
  const std::string path = tmp.path() + "/run";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  for (mode_t mode : kGroupWritable) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    ASSERT_EQ(chmod(path.c_str(), mode), 0);
    std::string why;
    EXPECT_FALSE(RunDir::ForDoor(path, why));
    EXPECT_NE(why.find(path), std::string::npos) << why;
    ASSERT_EQ(chmod(path.c_str(), 0700), 0);
    EXPECT_TRUE(RunDir::ForDoor(path, why)) << why;
  }
}

TEST(RunDir, AConsoleRefusesADirectoryItsGroupMayWriteIn) {
  TempDir tmp;
  const std::string path = tmp.path() + "/run";
  ASSERT_EQ(mkdir(path.c_str(), 0700), 0);
  // Root is made another user for the check, in a child of its own; the
  // directory is that user's, so only its mode can be held against it.
  const bool root = geteuid() == 0;
  if (root) {
    ASSERT_EQ(chmod(tmp.path().c_str(), 0755), 0);
    ASSERT_EQ(chown(path.c_str(), 65534, 65534), 0);
  }
  for (mode_t mode : kGroupWritable) {
    SCOPED_TRACE(testing::Message() << std::oct << mode);
    const pid_t child = fork();
    ASSERT_GE(child, 0);
    if (child == 0) {
      if (root && (setgid(65534) != 0 || setuid(65534) != 0)) std::_Exit(10);
      std::string why;
      CHILD_CHECK(chmod(path.c_str(), mode) == 0);
      CHILD_CHECK(!RunDir::ForConsole(path, why, geteuid()));
      CHILD_CHECK(why.find(path) != std::string::npos);
      CHILD_CHECK(chmod(path.c_str(), 0700) == 0);
      CHILD_CHECK(RunDir::ForConsole(path, why, geteuid()));
      std::_Exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << "child status " << status;
  }
}

TEST(RunDir, NamesInItAreReachedThroughTheDirectoryOpened) {
  TempDir tmp;
  std::string why;
  std::optional<RunDir> dir = RunDir::ForDoor(tmp.path() + "/run", why);
  ASSERT_TRUE(dir) << why;
  const std::string address = dir->Address("node1.sock");
  EXPECT_EQ(address, "/proc/self/fd/" + std::to_string(dir->fd()) + "/node1.sock");
  // The name given to the directory changes, the opened one is still found.
  ASSERT_EQ(rename((tmp.path() + "/run").c_str(), (tmp.path() + "/moved").c_str()), 0);
  const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  std::strcpy(addr.sun_path, address.c_str());
  EXPECT_EQ(bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr), 0);
  close(fd);
  EXPECT_TRUE(tmp.Exists("moved/node1.sock"));

  for (const char* name : {"node12.sock", "node2-3.sock", "node2.sock", "notes.txt", "node2-2.sock", "node10.sock"})
    std::ofstream(tmp.path() + "/moved/" + name) << "";
  EXPECT_EQ(dir->Sockets(), (std::vector<std::string>{"node1.sock", "node2.sock", "node2-2.sock", "node2-3.sock",
                                                      "node10.sock", "node12.sock"}));
}

}  // namespace
}  // namespace pf
