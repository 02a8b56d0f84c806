// What a running door tells `tackwall --nodes` about its session. The door
// kit fills it in; the attach socket carries it as name=value lines.
#pragma once

#include <array>
#include <optional>
#include <string>
#include <string_view>

#include "platform/line.h"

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

std::string EncodeFacts(const NodeFacts& facts);
std::optional<NodeFacts> DecodeFacts(std::string_view text);

// What the line's descriptor is: pty, tty, socket, pipe or file; "none"
// without one; what it speaks where that is more than bytes (telnet).
std::string LineKind(const Line& line);
// Every kind LineKind gives; the door adds "local" for a local session and
// "stdio " in front under /FD.
inline constexpr std::array<std::string_view, 7> kLineKinds = {"pty",  "tty",  "socket", "pipe",
                                                               "file", "none", "telnet"};

}  // namespace pf
