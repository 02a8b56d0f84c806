// What a running door says about its session when it is asked (the
// machine's describe): the door kit fills it in; whoever serves the screen
// beyond this process passes it on.
#pragma once

#include <string>

namespace pf {

struct NodeFacts {
  int node = 0;
  long pid = 0;
  std::string caller;  // code page 437, as the drop file gave it
  int minutes_left = 0;
  int idle_seconds = 0;
  std::string doing;  // starting, menu, viewing, writing, erasing, reading, chat, shell
  std::string line;   // local, pty, tty, socket, pipe, file; "stdio " before it for /FD
};

}  // namespace pf
