// The pieces the drop-file writers build their lines and records from.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "door/session.h"

namespace tw::putsys {

// The time left the text formats write back: TimeLeft with what lies beyond
// its 16 bits, so a BBS that gave 40000 minutes gets 40000 less the minutes used.
int64_t WholeTimeLeft(const DoorSession& s);

// A 16-bit field as the text formats write it back: the number the drop file
// gave, beyond the field's range, while the field holds what the reader
// stored of it (WideNumbers); else the field as it stands.
int64_t AsRead(const DoorSession& s, const int16_t& field);

// "Y" for a set flag, else "N".
std::string YesNo(bool flag);
// A number preceded by one blank when it is not negative: " 5", "-3".
std::string SignBlank(int64_t v);

// Stores into a record buffer, which must be long enough.
void PutChars(std::string& rec, size_t offset, size_t width, std::string_view text);  // blank-padded or cut
void PutInt16(std::string& rec, size_t offset, int64_t v);                            // low 16 bits, little-endian
void PutInt32(std::string& rec, size_t offset, int64_t v);                            // low 32 bits, little-endian
// One byte; DosError 5 (illegal function call) when v is outside 0..255.
void PutByte(std::string& rec, size_t offset, int64_t v, std::string_view what);

// A drop file found to be another than the one the door started with, just
// before the write-back was renamed over it: nothing was replaced.
struct NotTheFileRead {
  std::string path;
};

// Replaces a drop file by the write-back (written beside, renamed over), but
// only over the version DropFileVersions keeps for that name; throws
// NotTheFileRead when the name finds another. A name without a kept version
// is replaced whatever it holds.
void ReplaceDropFile(const DoorSession& s, const std::string& dos_name, std::string_view bytes);
void ReplaceDropFile(const DoorSession& s, const std::string& dos_name, const std::vector<std::string>& lines);

// Writes record 1 of a binary file over the file's bytes as the reader took
// them at start-up (`as_read`; the bytes on the disk now when the session kept
// none): bytes past the record go back as they were, and a file that ended
// inside its record keeps its length, so the BBS gets back no more bytes and
// no fewer than it wrote. A file that held nothing gets the whole record. The
// file is replaced at once, as ReplaceDropFile replaces it.
void ReplaceFirstRecord(const DoorSession& s, const std::string& dos_name, std::string_view record,
                        const std::string& as_read);

}  // namespace tw::putsys
