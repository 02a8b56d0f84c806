// The end of the program. DoorShutdown and DoorErrorTrap never return: they
// throw SessionEnd, which only main() and the test harness catch.
#pragma once

namespace tw {

struct SessionEnd {
  int exit_code = 0;
};

}  // namespace tw
