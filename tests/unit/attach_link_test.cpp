// The console's end of a door's socket: it talks only to a door of the user
// the directory belongs to, whatever uid asks, root included.
#include "attach/attach_link.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cstring>

#include "support/tempdir.h"

namespace pf {
namespace {

using tw::test::TempDir;

// A socket served by nobody (uid 65534), moved by root into root's own
// closed directory: the directory is trusted, the door in it is not.
// What the impostor was told comes back through a pipe.
TEST(DoorLink, TalksOnlyToADoorOfTheDirectorysOwner) {
  if (geteuid() != 0) GTEST_SKIP() << "needs root to serve a socket as another user";
  TempDir tmp;
  chmod(tmp.path().c_str(), 0755);
  const std::string open_dir = tmp.path() + "/open", run = tmp.path() + "/run";
  mkdir(open_dir.c_str(), 0777);
  chmod(open_dir.c_str(), 0777);
  mkdir(run.c_str(), 0700);
  int ready[2];
  ASSERT_EQ(pipe(ready), 0);
  const pid_t pid = fork();
  if (pid == 0) {
    close(ready[0]);
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(10);
    const int fd = socket(AF_UNIX, SOCK_STREAM, 0);
    sockaddr_un addr{};
    addr.sun_family = AF_UNIX;
    std::strncpy(addr.sun_path, (open_dir + "/node1.sock").c_str(), sizeof addr.sun_path - 1);
    if (bind(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd, 4) != 0) _exit(11);
    if (write(ready[1], "L", 1) != 1) _exit(12);
    // Every connection: how many bytes it was told before it closed.
    for (int i = 0; i < 2; ++i) {
      const int c = accept(fd, nullptr, nullptr);
      char buf[256];
      ssize_t n, told = 0;
      while ((n = read(c, buf, sizeof buf)) > 0) told += n;
      close(c);
      const char count = static_cast<char>(told > 100 ? 100 : told);
      if (write(ready[1], &count, 1) != 1) _exit(13);
    }
    _exit(0);
  }
  close(ready[1]);
  // Whatever fails below, the impostor does not outlive the test.
  struct Reaper {
    pid_t pid;
    ~Reaper() {
      if (pid > 0) kill(pid, SIGKILL), waitpid(pid, nullptr, 0);
    }
  } reaper{pid};
  char byte = 0;
  ASSERT_EQ(read(ready[0], &byte, 1), 1);
  ASSERT_EQ(rename((open_dir + "/node1.sock").c_str(), (run + "/node1.sock").c_str()), 0);

  std::string why;
  std::optional<RunDir> dir = RunDir::ForConsole(run, why, 0);
  ASSERT_TRUE(dir) << why;
  DoorLink::Failure failure;
  EXPECT_FALSE(DoorLink::Connect(*dir, "node1.sock", why, failure));
  EXPECT_EQ(why, run + "/node1.sock is served by another user (uid 65534) than the directory's (uid 0); not attaching");
  const std::vector<NodeEntry> nodes = AskNodes(*dir);
  ASSERT_EQ(nodes.size(), 1u);
  EXPECT_FALSE(nodes[0].facts);
  EXPECT_EQ(nodes[0].trouble, why);

  for (int i = 0; i < 2; ++i) {
    ASSERT_EQ(read(ready[0], &byte, 1), 1);
    EXPECT_EQ(byte, 0) << "the impostor was told nothing";
  }
  close(ready[0]);
  int status = 0;
  waitpid(pid, &status, 0);
  reaper.pid = 0;
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0) << status;
}

}  // namespace
}  // namespace pf
