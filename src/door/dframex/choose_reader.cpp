// The drop-file reader is chosen by how DropPath ends; the first format
// whose name matches wins (door/drop_formats.cpp).
#include <algorithm>

#include "door/dframex/startup.h"
#include "door/drop_formats.h"
#include "door/getsys/getsys.h"
#include "door/putsys/putsys.h"
#include "door/sysop_log.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

namespace {

// A format that carries neither port nor node: the configuration file's
// lines 5 and 6 give them. A line that is missing counts as 0, and anything
// below 1 becomes 1.
void SetPortAndNodeFromConfig(DoorSession& s, const std::string& port_line, const std::string& node_line) {
  s.line.ComPort = Int16Saturated(std::max<int32_t>(1, IntValue(Trim(port_line))));
  s.line.NodeNumber = Int16Saturated(std::max<int32_t>(1, IntValue(Trim(node_line))));
}

// A drop file of fewer lines than its kind has is read as if the missing
// ones were empty; the sysop's log says which file it was and what it had.
void NoteShortFile(DoorSession& s, const std::string& path, int lines) {
  if (lines == 0) return;
  size_t had = 0;
  try {
    had = pf::ReadTextLines(path).size();
  } catch (const pf::DosError&) {
    return;  // its reader has read it; whatever is wrong now is not this
  }
  if (had >= static_cast<size_t>(lines)) return;
  DoorLogNote(s, pf::FileSubject(path) + " has " + std::to_string(had) + (had == 1 ? " line" : " lines") + " of the " +
                     std::to_string(lines) + " of its kind; the missing ones read as empty or 0");
}

}  // namespace

bool ReadDropFileByName(DoorSession& s, const std::string& port_line, const std::string& node_line) {
  const DropFormatRow* format = FindFormat(DropKindForPath(s.DropPath));
  if (format == nullptr) return false;
  if (format->port_from_config) SetPortAndNodeFromConfig(s, port_line, node_line);
  // The files the session end will replace, as they are before anything is
  // read: the write-back goes over these and no others.
  NoteDropFileVersions(s, format->kind);
  // A drop file that chooses the line may choose standard I/O: nothing for
  // the sysop goes there before the line is known (a reader that fails shows
  // its error on the local screen first).
  if (format->chooses_line) s.m.stdio_may_be_line = true;
  format->read(s);
  DoorLogNode(s);
  if (format->kind == DropFormat::kUserInfoDat)
    NoteShortFile(s, DoorSysBeside(s.DropPath), LineCount(*FindFormat(DropFormat::kDoorSys)));
  NoteShortFile(s, s.DropPath, LineCount(*format));
  return true;
}

}  // namespace tw
