// The machine of a running door: the wall clock, the sysop's terminal, the
// real lines and shell, the process environment and command line.
#pragma once

#include <memory>

#include "platform/machine/machine.h"

namespace pf {

std::unique_ptr<Machine> MakeRealMachine(int argc, char** argv);

}  // namespace pf
