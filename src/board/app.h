// The board application: program start-up, the main menu, the way out.
#pragma once

#include "platform/machine/machine.h"

namespace tw {

// Runs a whole door session on the machine; returns the program's exit code.
int RunBoardProgram(pf::Machine& machine);

}  // namespace tw
