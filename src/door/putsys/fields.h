// The pieces the drop-file writers build their lines and records from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/session.h"

namespace tw::putsys {

// The time left the text formats write back: TimeLeft with what lies beyond
// its 16 bits, so a BBS that gave 40000 minutes gets 40000 less the minutes used.
int64_t WholeTimeLeft(const DoorSession& s);

// "Y" for a set flag (any nonzero value), else "N".
std::string YesNo(int32_t flag);
// A number preceded by one blank when it is not negative: " 5", "-3".
std::string SignBlank(int64_t v);

// Stores into a record buffer, which must be long enough.
void PutChars(std::string& rec, size_t offset, size_t width, std::string_view text);  // blank-padded or cut
void PutInt16(std::string& rec, size_t offset, int64_t v);                            // low 16 bits, little-endian
void PutInt32(std::string& rec, size_t offset, int64_t v);                            // low 32 bits, little-endian
// One byte; DosError 5 (illegal function call) when v is outside 0..255.
void PutByte(std::string& rec, size_t offset, int64_t v, std::string_view what);

// Writes record 1 of a binary file over the file's bytes as the reader took
// them at start-up (`as_read`; the bytes on the disk now when the session kept
// none): bytes past the record go back as they were, and a file that ended
// inside its record keeps its length, so the BBS gets back no more bytes and
// no fewer than it wrote. A file that held nothing gets the whole record. The
// file is replaced at once (written beside, renamed over).
void ReplaceFirstRecord(std::string_view dos_name, std::string_view record, const std::string& as_read);

}  // namespace tw::putsys
