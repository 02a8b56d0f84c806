// The drop-file formats, as data: one row each, giving the name that
// chooses it, the location number its reader reports errors with, its
// reader, and what the session end writes back. A new format is a row and
// a reader (and, when the BBS reads it back, a writer).
#pragma once

#include <array>
#include <cstdint>
#include <span>
#include <string_view>

#include "door/drop_lines.h"
#include "door/session.h"

namespace tw {

// The session's format (its reader sets it).
inline DropFormat FormatOf(const DoorSession& s) { return s.format; }
inline void SetFormat(DoorSession& s, DropFormat format) { s.format = format; }

using DropFileStep = void (*)(DoorSession&);

struct DropFormatRow {
  DropFormat kind = DropFormat::kNone;
  // The upper-case drop path chooses the format when it ends with `name`,
  // or, where `within` is given, when its last `within` characters hold it.
  std::string_view name;
  size_t within = 0;
  int location = 0;             // of the reader, in the error log
  DropFileStep read = nullptr;  // fills the session from DropPath
  // What the session end writes back, in this order; none at all: the BBS
  // reads nothing back.
  std::array<DropFileStep, 3> write{};
  // The format carries neither port nor node: the configuration file's
  // lines 5 and 6 give them, before the reader runs.
  bool port_from_config = false;
  // The BBS takes a sysop-next flag back: the status row shows it, Alt-N and
  // Alt-X set it, and the sysop's help row names those keys.
  bool sysop_next = false;
  // The file itself chooses the caller's line, which may be the door's own
  // standard input and output: until the line is open, the sysop console
  // keeps off them.
  bool chooses_line = false;
  // A text format's line table (door/drop_lines.h): its lines, read and
  // written from it; a file of fewer is read all the same (the missing
  // lines empty), and the sysop's log says so. None for the others.
  std::span<const droplines::Line> (*lines)() = nullptr;
};

// How many lines a text format has; 0 for the others.
int LineCount(const DropFormatRow& format);

// Every format, in the order a drop path is matched against them: the first
// that matches wins.
std::span<const DropFormatRow> DropFormats();
// The row of a format; nullptr for kNone and for numbers no format has.
const DropFormatRow* FindFormat(DropFormat format);
// The format chosen by the end of an upper-case drop path; kNone when no
// name matches.
DropFormat DropKindForPath(std::string_view drop_path);
// The session's format takes a sysop-next flag back.
bool HasSysopNext(const DoorSession& s);

}  // namespace tw
