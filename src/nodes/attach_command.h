// The sysop's command words for doors running elsewhere: tackwall --attach
// [N] (the console of node N in this terminal) and tackwall --nodes.
#pragma once

#include <functional>
#include <string>

namespace pf {

int AttachCommand(int argc, char** argv);
// `about`, when given, says what more there is to tell of the door with a
// process id (its network, say), asked of the process the kernel says
// serves each socket: each line it gives is printed once under the table,
// however many nodes give it.
int NodesCommand(int argc, char** argv, const std::function<std::string(long pid)>& about = nullptr);

}  // namespace pf
