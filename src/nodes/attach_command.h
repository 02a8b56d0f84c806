// The sysop's command words for doors running elsewhere: tackwall --attach
// [N] (the console of node N in this terminal) and tackwall --nodes.
#pragma once

namespace pf {

int AttachCommand(int argc, char** argv);
int NodesCommand(int argc, char** argv);

}  // namespace pf
