// The text drop files described once: for each format a table of its lines
// {line, how it is read, how it is written back, member}, which the reader
// (getsys/) and the writer (putsys/) both walk, as the PCBoard records'
// tables are walked (door/pcboard_records.h). A line that is no plain value
// of one member has its own step in the row: what the reader does with the
// line besides, or what the writer writes for it.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "door/session.h"
#include "door/session_fields.h"

namespace tw::droplines {

// How the reader takes a line (already trimmed when the format trims).
enum class Read : uint8_t {
  kNone,       // not into the member (the row's own step, if any, reads it)
  kText,       // the line as it stands
  kNumber,     // its numeric value, into a 32-bit member
  kInt16,      // its numeric value saturated, a number beyond 16 bits kept for the write-back (WideNumbers)
  kSaturated,  // its numeric value saturated, nothing kept
  kFlagY,      // "Y" exactly: set (-1), anything else clear
  kMinutes,    // the minutes left (MinutesLeft, with what lies beyond 16 bits)
};

// What the write-back writes for a line.
enum class Write : uint8_t {
  kNotWritten,  // the BBS reads nothing back of this format
  kText,        // the member as it stands
  kTrimmed,     // the member without blanks at either end
  kNumber,      // the member in decimal
  kAsRead,      // a 16-bit member in decimal, as the drop file gave it when beyond 16 bits (AsRead)
  kYesNo,       // "Y" for a set flag, else "N"
  kSignBlank,   // the member in decimal, a blank before it when not negative
  kTimeLeft,    // the time left, whole (WholeTimeLeft)
  kTimeLeftSignBlank,
};

using Member = SessionField;

struct Line {
  int number;  // counted from 1
  Read read;
  Write write;
  Member member{};
  // What the reader does with the line after the read above.
  void (*also_read)(DoorSession& s, const std::string& line) = nullptr;
  // The line the write-back writes, in place of the write above.
  std::string (*written)(const DoorSession& s) = nullptr;
  // The file is written without this line and those after it when it
  // would be written empty (the short forms of a file).
  bool ends_when_empty = false;
  // The line is read only when it is not empty; an empty one leaves the
  // member as it was.
  bool only_when_given = false;
};

// One table each, every line of the file in order.
std::span<const Line> DoorSysLines();   // DOOR.SYS, 52 lines
std::span<const Line> CallInfoLines();  // CALLINFO.BBS, 36 lines
std::span<const Line> UserInfoLines();  // USERINFO.DAT, 19 lines
std::span<const Line> DorInfoLines();   // DORINFOx.DEF, 13 lines
std::span<const Line> SfDoorsLines();   // SFDOORS.DAT, 33 lines
std::span<const Line> TriBbsLines();    // TRIBBS.SYS, 18 lines
std::span<const Line> Door32Lines();    // DOOR32.SYS, 11 lines (read only)
// GTUSER.BBS is one line of blank-separated fields: its table is of the
// fields, 1 to 8 (read only).
std::span<const Line> GtUserFields();

}  // namespace tw::droplines
