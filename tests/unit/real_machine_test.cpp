// The machine main() builds: what it holds before the door opens a line, and
// that it goes away as the Machine main() holds it by (under the sanitizers
// a wrong destruction is a failure).
#include "real_machine.h"

#include <gtest/gtest.h>
#include <poll.h>
#include <sys/socket.h>

#include <cstdlib>
#include <string>
#include <vector>

#include "support/child_check.h"

namespace pf {
namespace {

// Inside a child (CHILD_CHECK): the machine installs process-wide signal handling.
void RealMachineChild() {
  setenv("TACKWALL_CONSOLE", "none", 1);
  setenv("TACKWALL_TEST_VALUE", "x y", 1);
  char prog[] = "tackwall", cfg[] = "c:\\bbs\\door.cfg", fd[] = "/fd";
  char* argv[] = {prog, cfg, fd, nullptr};
  std::unique_ptr<Machine> m = MakeRealMachine(3, argv);
  CHILD_CHECK(m->command_tail == "c:\\bbs\\door.cfg /fd");
  CHILD_CHECK(m->arguments == std::vector<std::string>({cfg, fd}));
  CHILD_CHECK(m->getenv("TACKWALL_TEST_VALUE") == "x y");
  CHILD_CHECK(m->getenv("TACKWALL_NOT_SET").empty());
  CHILD_CHECK(m->console && !m->console->Present());
  CHILD_CHECK(m->line && m->line->PollFd() == -1 && !m->line->CarrierLost());
  CHILD_CHECK(m->opener && m->shell && m->clock);
  int64_t before = m->clock->MonotonicMs();
  m->clock->Sleep(20);
  CHILD_CHECK(m->clock->MonotonicMs() - before >= 19);
  m.reset();
  std::_Exit(0);
}

TEST(RealMachineDeathTest, HoldsItsPartsAndGoesAwayAsAMachine) {
  EXPECT_EXIT(RealMachineChild(), ::testing::ExitedWithCode(0), "");
}

// Inside a child: a pause of the machine's clock outside its wait (a lock
// tried again) sends what the gathering line holds first.
void PauseSendsGatheredChild() {
  int sv[2];
  CHILD_CHECK(socketpair(AF_UNIX, SOCK_STREAM, 0, sv) == 0);
  setenv("TACKWALL_CONSOLE", "none", 1);
  setenv("TACKWALL_COM1", ("fd:" + std::to_string(sv[0])).c_str(), 1);
  char prog[] = "tackwall", cfg[] = "door.cfg";
  char* argv[] = {prog, cfg, nullptr};
  std::unique_ptr<Machine> m = MakeRealMachine(2, argv);
  m->line = m->opener->Open({.port = 1}).line;
  m->line->GatherOutput();
  m->line->Send("drawn before the lock");
  pollfd p{sv[1], POLLIN, 0};
  CHILD_CHECK(poll(&p, 1, 0) == 0);
  m->clock->Sleep(1);
  char got[64];
  CHILD_CHECK(recv(sv[1], got, sizeof got, MSG_DONTWAIT) == 21);
  m.reset();
  std::_Exit(0);
}

TEST(RealMachineDeathTest, APauseOfItsClockSendsTheGatheredOutputFirst) {
  EXPECT_EXIT(PauseSendsGatheredChild(), ::testing::ExitedWithCode(0), "");
}

}  // namespace
}  // namespace pf
