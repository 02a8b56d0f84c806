// The sysop's wall tools: `tackwall --wall COMMAND [ARGS]`, run in a node
// directory (or with --setup naming a set-up file) on the same store as the
// door, from the sysop's shell or from cron.
#pragma once

#include <ostream>
#include <string>
#include <vector>

#include "platform/machine/clock.h"

namespace tw {

struct WallIo {
  std::ostream& out;
  std::ostream& err;
  bool out_is_terminal;
  pf::Clock& clock;  // the machine's: the time an export says it was made
};

// Runs one command given the words after --wall. The exit status: 0 done,
// 1 the check found something wrong (or left it so), 2 bad input or a file
// that could not be read or written, with a message on `err`; nothing is
// changed in the second case.
int RunWall(const std::vector<std::string>& words, WallIo& io);

// The network wall of the door running as process `pid`, in one line for
// tackwall --nodes: "network: 21:1/100 TACKWALL, 37 boards, 1 post waiting",
// or what is wrong in its TACKNET.CFG; empty when its wall has no network
// (or the door's directory cannot be seen).
std::string NodeNetworkLine(long pid);

// RunWall on the process's own standard streams.
int WallMain(int argc, char** argv);

}  // namespace tw
