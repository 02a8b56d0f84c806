// The devices the caller's line may be: every name of one terminal is that
// terminal, and every way of naming the line is counted.
#include "platform/line/line_devices.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <pty.h>
#include <unistd.h>

#include <string>
#include <vector>

#include "support/child_check.h"

namespace pf {
namespace {

struct Pty {
  Pty() {
    char name[128] = {};
    EXPECT_EQ(openpty(&master, &slave, name, nullptr, nullptr), 0);
    path = name;
  }
  ~Pty() {
    close(master);
    close(slave);
  }
  int master = -1, slave = -1;
  std::string path;
};

TEST(LineDevices, EveryNameOfTheLineIsTheLine) {
  Pty line, other;
  int pipe_fds[2];
  ASSERT_EQ(pipe(pipe_fds), 0);
  const std::string k = std::to_string(line.slave);
  struct {
    std::vector<std::string> env;
    bool stdio;
    bool line_found;  // the line's terminal is among them
    bool pipe_found;
  } cases[] = {
      {{"TACKWALL_COM1=fd:" + k}, false, true, false},
      {{"TACKWALL_COM1=telnet:" + k}, false, true, false},
      {{"TACKWALL_COM2=" + line.path}, false, true, false},
      {{"TACKWALL_COM1=/dev/fd/" + k}, false, true, false},
      {{"TACKWALL_COM1=/proc/self/fd/" + k}, false, true, false},
      {{"TACKWALL_COM12=" + other.path, "TACKWALL_COM3=fd:" + std::to_string(pipe_fds[0])}, false, false, true},
      // Port 0's variable names the line of a drop file that says port 0.
      {{"TACKWALL_COM0=" + line.path}, false, true, false},
      // Not line variables, or values the opener would refuse.
      {{"TACKWALL_CONSOLE=" + line.path, "TACKWALL_COMX=" + line.path, "TACKWALL_COM-1=" + line.path},
       false,
       false,
       false},
      {{"TACKWALL_COM1=fd:" + k + "x", "TACKWALL_COM1=", "XTACKWALL_COM1=" + line.path}, false, false, false},
      {{"TACKWALL_COM1=telnet:", "TACKWALL_COM2=telnet:x" + k, "TACKWALL_COM3=tcp:127.0.0.1:" + k},
       false,
       false,
       false},
      {{}, false, false, false},
  };
  for (const auto& c : cases) {
    SCOPED_TRACE(c.env.empty() ? "(none)" : c.env[0]);
    LineDevices d = LineDevices::ForThisRun(c.stdio, c.env);
    EXPECT_EQ(d.ContainsFd(line.slave), c.line_found);
    EXPECT_EQ(d.ContainsPath(line.path), c.line_found);
    EXPECT_EQ(d.ContainsFd(pipe_fds[1]), c.pipe_found);  // the pipe's other end is another inode
    EXPECT_FALSE(d.ContainsFd(other.master));
  }
  LineDevices d = LineDevices::ForThisRun(false, {"TACKWALL_COM1=fd:" + k});
  EXPECT_EQ(d.NameOf(*DeviceOfPath(line.path)), "TACKWALL_COM1=fd:" + k);
  d.AddFd(pipe_fds[0], "the line");
  EXPECT_TRUE(d.ContainsFd(pipe_fds[0]));
  close(pipe_fds[0]);
  close(pipe_fds[1]);
}

// Inside a child with the pty as standard input and output.
void StdioChild(bool stdio_is_line) {
  Pty line;
  CHILD_CHECK(dup2(line.slave, 0) == 0 && dup2(line.slave, 1) == 1);
  LineDevices d = LineDevices::ForThisRun(stdio_is_line, {});
  CHILD_CHECK(d.ContainsPath(line.path) == stdio_is_line);
  if (stdio_is_line) CHILD_CHECK(d.NameOf(*DeviceOfFd(0)) == "/FD");
  std::_Exit(0);
}

TEST(LineDevicesDeathTest, StandardInputAndOutputWithTheStdioSwitch) {
  EXPECT_EXIT(StdioChild(true), ::testing::ExitedWithCode(0), "");
  EXPECT_EXIT(StdioChild(false), ::testing::ExitedWithCode(0), "");
}

// /dev/tty names whatever terminal controls the process.
void ControllingTerminalChild() {
  CHILD_CHECK(setsid() > 0);
  Pty line;
  int ctty = open(line.path.c_str(), O_RDWR);  // the first terminal a session leader opens controls it
  CHILD_CHECK(ctty >= 0);
  CHILD_CHECK(DeviceOfPath("/dev/tty") == DeviceOfFd(line.slave));
  LineDevices d = LineDevices::ForThisRun(false, {"TACKWALL_COM1=/dev/tty"});
  CHILD_CHECK(d.ContainsFd(line.slave));
  std::_Exit(0);
}

TEST(LineDevicesDeathTest, TheControllingTerminalAliasIsThatTerminal) {
  EXPECT_EXIT(ControllingTerminalChild(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pf
