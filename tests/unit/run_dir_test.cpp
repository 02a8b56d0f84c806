// The socket directory: made closed to others, and trusted only as a real
// directory of the door's own user that nobody else can reach.
#include "platform/run_dir.h"

#include <gtest/gtest.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>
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
  EXPECT_TRUE(RunDir::ForConsole(path, why)) << why;
}

TEST(RunDir, ADoorTrustsNothingElse) {
  TempDir tmp;
  const std::string base = tmp.path();
  mkdir((base + "/open").c_str(), 0700);
  chmod((base + "/open").c_str(), 0755);
  mkdir((base + "/target").c_str(), 0700);
  symlink((base + "/target").c_str(), (base + "/link").c_str());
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
  if (geteuid() == 0) {
    EXPECT_TRUE(RunDir::ForConsole(path, why)) << why;  // root may look anywhere
  } else {
    EXPECT_FALSE(RunDir::ForConsole(path, why));
    EXPECT_TRUE(why.ends_with("is open to others (mode 0777)")) << why;
  }
  symlink(path.c_str(), (tmp.path() + "/link").c_str());
  EXPECT_FALSE(RunDir::ForConsole(tmp.path() + "/link", why));
  EXPECT_TRUE(why.ends_with("link is a symbolic link")) << why;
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
      CHILD_CHECK(!RunDir::ForConsole(path, why));
      CHILD_CHECK(why.find(path) != std::string::npos);
      CHILD_CHECK(chmod(path.c_str(), 0700) == 0);
      CHILD_CHECK(RunDir::ForConsole(path, why));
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
