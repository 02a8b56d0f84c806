// A whole session whose store lock another process keeps (a node stopped
// with Ctrl-Z, a wall tool stuck on a hung disk): the caller's look-up after
// the title screen waits on the session's clock for the bound and then ends
// through the error trap naming the holder; asked to end meanwhile (SIGTERM,
// a hang-up), the door stops waiting and ends as a hang-up ends it, the drop
// file written back. Each session runs in a child process: a door that
// waited without end would otherwise hang the test.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <filesystem>
#include <fstream>
#include <sstream>
#include <string>

#include "board/app.h"
#include "board/store.h"
#include "support/harness.h"
#include "support/in_child.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

std::string Fixture(const std::string& name) { return TestData("roundtrip/" + name); }

ino_t Inode(const std::string& path) {
  struct stat st {};
  return ::stat(path.c_str(), &st) == 0 ? st.st_ino : 0;
}

class StoreLockSession : public testing::Test {
 protected:
  StoreLockSession() : root_(fs::canonical(dir_.path()).string()) {
    dir_.Write("SETUP.DAT", "\r\n\r\n\r\nY\r\n");
    dir_.Write("DOOR.CFG", "DOOR.SYS\r\nTack BBS\r\nPat\r\nSysop\r\n");
    dir_.Write("DOOR.SYS", Fixture("DOOR.SYS"));
    dir_.Write("TACKWALL.LCK", "");
  }

  // The session, the probe answered and the title screen's Enter typed on
  // the sysop's keyboard; what it left, as text.
  std::string Session(bool end_once_waiting) {
    const std::optional<std::string> got = InChild(
        [&] {
          Harness x;
          x.line->Wait(1).Receive(E("[24;80R"));
          x.keys->Wait(3).Type("\r");
          // Asked to end once the Enter has been taken: the door is then
          // waiting for the store's lock.
          if (end_once_waiting) x.machine.end_signalled = [&x] { return x.keys->Idle(); };
          const ino_t drop = Inode("DOOR.SYS");
          const int64_t t0 = x.clock.MonotonicMs();
          x.machine.command_tail = "DOOR.CFG";
          const int code = RunBoardProgram(x.machine);
          std::string log = "none";
          if (fs::exists("DFRAME.ERR")) log = dir_.Read("DFRAME.ERR");
          return "exit " + std::to_string(code) + "\nfailure: " + x.machine.failure +
                 "\nrow 10: " + x.Text(10, 20, 33) + "\nrow 20: " + x.Text(20, 1, 53) + "\nlog: " + log +
                 "\ndrop file written back: " + (Inode("DOOR.SYS") != drop ? "yes" : "no") +
                 "\nwaited: " + (x.clock.MonotonicMs() - t0 >= kStoreLockWaitMs ? "the bound" : "less");
        },
        15);
    return got.value_or("the session did not end");
  }

  TempDir dir_;  // also the current directory
  std::string root_;
};

TEST_F(StoreLockSession, ALockKeptPastTheBoundEndsThroughTheTrapNamingItsHolder) {
  LockHolder holder(root_ + "/TACKWALL.LCK");
  std::string command = CommandLine(holder.pid());
  if (command.size() > 60) command = command.substr(0, 57) + "...";
  const std::string got = Session(false);
  const std::string log_line = "RovaRiduv: ERROR #  70  in Line 0  ON 05-17-1996 AT ";
  EXPECT_EQ(got.substr(0, got.find("\nlog: ")),
            "exit 0\nfailure: tackwall: " + root_ + "/TACKWALL.LCK is held by process " + std::to_string(holder.pid()) +
                " (" + command + "): permission denied (error 70)\nrow 10: " +
                "##      ##   ## ##   ## ##   ## #"  // the trap's block letters
                "\nrow 20: " +
                std::string(19, ' ') + "Permission denied  Aborting.......");
  EXPECT_NE(got.find("\nlog: " + log_line), std::string::npos) << got;
  EXPECT_NE(got.find("\ndrop file written back: no\nwaited: the bound"), std::string::npos) << got;
}

TEST_F(StoreLockSession, AskedToEndWhileWaitingEndsAsAHangUp) {
  LockHolder holder(root_ + "/TACKWALL.LCK");
  EXPECT_EQ(Session(true), "exit 0\nfailure: \nrow 10: Carrier lost ... Loading Tack BBS\nrow 20: " +
                               std::string(53, ' ') + "\nlog: none\ndrop file written back: yes\nwaited: less");
}

}  // namespace
}  // namespace tw::test
