// The PCBoard binary records described once: for each record a table of
// fields {offset, width, type, member, read by, written by} that the readers
// (getsys/pcboard.cpp) and the writers (putsys/pcboard.cpp) both walk. The
// few fields that are no plain value of one member (the connect speed that
// ends the program when blank, the graphics letter, the USERS.SYS alias and
// the values only the write-back computes) stay with their reader or writer.
#pragma once

#include <cstddef>
#include <cstdint>
#include <span>
#include <string>
#include <variant>

#include "door/session.h"
#include "door/session_fields.h"

namespace tw::pcboard {

constexpr size_t kPcbSysLength = 128, kUserRecordLength = 400, kUsersSysShort = 258, kUsersSysLong = 285;

// How a field's bytes hold its member's value.
enum class Type : uint8_t {
  kChars,         // characters as stored; written blank-padded or cut to the width
  kText,          // the same, blanks trimmed when read
  kNulText,       // the same, NULs read as blanks, then trimmed
  kTrimmedChars,  // read as stored, trimmed before it is written
  kNumberText,    // characters holding a number: its numeric value
  kYymmdd,        // a date stored as yymmdd, kept as mm-dd-yy
  kFlag,          // the two characters "-1" for set; written "-1" or " 0"
  kByte,          // one byte, 0 to 255; a value outside stops the write-back (error 5)
  kInt16,         // little-endian, signed; the low 16 bits written
  kKilobytes,     // an int16 of kilobytes; the member counts bytes
  kInt32,         // little-endian, signed
};

// Whether a type holds text (its member is a string) rather than a number.
constexpr bool IsText(Type t) {
  return t == Type::kChars || t == Type::kText || t == Type::kNulText || t == Type::kTrimmedChars || t == Type::kYymmdd;
}

// The entries that read a field at start-up or write it back.
enum Entries : uint8_t { kNoEntry = 0, kPcbSysEntry = 1, kUsersSysEntry = 2, kEitherEntry = 3 };

using Member = std::variant<FieldRef<std::string>, FieldRef<int16_t>, FieldRef<int32_t>, FieldRef<bool>>;

struct RecordField {
  size_t offset, width;
  Type type;
  Member member;
  uint8_t read = kEitherEntry, write = kEitherEntry;
};

// PCBOARD.SYS, record 1 (kPcbSysLength bytes); both entries read it.
std::span<const RecordField> PcbSysFields();
// The caller's record of the PCBoard user file (kUserRecordLength bytes).
std::span<const RecordField> UserRecordFields();
// The USERS.SYS header (kUsersSysShort bytes; its alias, beyond them, is the
// reader's and the writer's own).
std::span<const RecordField> UsersSysFields();

// The entry the session was started through: the USERS.SYS entry for a
// USERS.SYS session, the PCBOARD.SYS entry otherwise.
Entries EntryOf(const DoorSession& s);

}  // namespace tw::pcboard
