// The drop-file reader is chosen by how DropPath ends; the first format
// whose name matches wins (door/drop_formats.cpp).
#include <algorithm>

#include "door/dframex/startup.h"
#include "door/drop_formats.h"
#include "door/text.h"

namespace tw {

namespace {

// A format that carries neither port nor node: the configuration file's
// lines 5 and 6 give them. A line that is missing counts as 0, and anything
// below 1 becomes 1.
void SetPortAndNodeFromConfig(DoorSession& s, const std::string& port_line, const std::string& node_line) {
  s.ComPort = Int16Saturated(std::max<int32_t>(1, IntValue(Trim(port_line))));
  s.NodeNumber = Int16Saturated(std::max<int32_t>(1, IntValue(Trim(node_line))));
}

}  // namespace

bool ReadDropFileByName(DoorSession& s, const std::string& port_line, const std::string& node_line) {
  const DropFormatRow* format = FindFormat(DropKindForPath(s.DropPath));
  if (format == nullptr) return false;
  if (format->port_from_config) SetPortAndNodeFromConfig(s, port_line, node_line);
  format->read(s);
  return true;
}

}  // namespace tw
