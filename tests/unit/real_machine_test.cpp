// The machine main() builds: what it holds before the door opens a line, and
// that it goes away as the Machine main() holds it by (under the sanitizers
// a wrong destruction is a failure).
#include "real_machine.h"

#include <gtest/gtest.h>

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

}  // namespace
}  // namespace pf
