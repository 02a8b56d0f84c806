// Helpers the drop-file readers share: line tables, the port and logon-minute
// rules, and binary record fields.
#pragma once

#include <cstdint>
#include <span>
#include <string>
#include <string_view>
#include <vector>

#include "door/drop_formats.h"
#include "door/drop_lines.h"
#include "door/session.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw::getsys {

// Sets the session's format and returns the location number its reader
// reports errors with.
int BeginReading(DoorSession& s, DropFormat format);

int16_t Int16Value(std::string_view s);  // numeric value stored in a 16-bit field, saturated
// A field of the session from a number the BBS reads back: its value
// saturated, and a number beyond the field's range noted in WideNumbers for
// the write-back.
void ReadInt16(DoorSession& s, int16_t& field, std::string_view text);
// MinutesLeft from the drop file's figure, and what lies beyond its 16 bits
// in MinutesLeftBeyond, so the write-back can return the whole figure.
void SetMinutesLeft(DoorSession& s, int64_t minutes);

// Lines 1..count of a text file (an ending of CR LF, CR or LF), trimmed when
// asked; lines past the end of the file are empty.
std::vector<std::string> ReadLineTable(const std::string& path, int count, bool trim);
// DropPath's lines as a format's line table reads them into the session,
// each as its row says, in the table's order; returns the lines (slot 0
// unused) for what the reader does with them besides.
std::vector<std::string> ReadLines(DoorSession& s, std::span<const droplines::Line> table, bool trim);
// The same walk over lines (or fields) already read: `lines[n]` for row n.
void ApplyLines(DoorSession& s, std::span<const droplines::Line> table, const std::vector<std::string>& lines);

// ComPort from ComPortText without its first three characters; a port
// outside 1..15 is port 0, which makes the session local unless the sysop
// named a line for it (SysopNamedLine).
void ApplyPortRule(DoorSession& s);
// LogonMinute from the first two and the last two characters of LogonTime.
void ApplyLogonMinuteRule(DoorSession& s);
// LogonTime = the current "hh:mm", LogonMinute from it.
void LogonFromClock(DoorSession& s);

// Fixed-width fields of a binary record (the record is already padded to its length).
// A field of a binary record; NUL bytes past the end, as DOS read them.
inline std::string Field(const std::string& rec, size_t offset, size_t width) {
  return tw::Field(rec, offset, width, '\0');
}
std::string NulsToBlanks(std::string s);
int16_t Int16At(const std::string& rec, size_t offset);
int32_t Int32At(const std::string& rec, size_t offset);
uint8_t ByteAt(const std::string& rec, size_t offset);

// Runs a reader's body; a DosError without a location of its own leaves with `location`.
template <class F>
void AtLocation(int location, F&& body) {
  try {
    body();
  } catch (const pf::DosError& e) {
    if (e.location() != 0) throw;
    throw pf::DosError(e.number(), e.what(), location, e.subject(), e.cause());
  }
}

}  // namespace tw::getsys
