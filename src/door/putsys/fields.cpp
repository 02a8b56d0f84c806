/*
 * Turns session values into the text and little-endian bytes of drop files, and puts finished
 * files in place. The Put functions change a record buffer without changing its length.
 * ReplaceFirstRecord merges such a record into the file's bytes and hands the result to
 * ReplaceDropFile, whose overloads let the version kept at start-up decide between a plain write
 * and a conditional one.
 */
#include "door/putsys/fields.h"

#include <algorithm>

#include "door/getsys/getsys.h"
#include "platform/files/files.h"

namespace tw::putsys {

int64_t WholeTimeLeft(const DoorSession& s) { return int64_t{s.supervision.TimeLeft} + s.supervision.TimeLeftBeyond; }

int64_t AsRead(const DoorSession& s, const int16_t& field) {
  // Fields are matched by address, so the caller must pass the session's own member, not a copy.
  // With 70000 read and 32767 stored, an untouched field gives 70000; one changed to 32766 gives
  // 32766.
  for (const DoorSession::WideNumber& w : s.WideNumbers)
    if (w.field == &field && field == w.stored) return w.read;
  return field;
}

std::string YesNo(bool flag) { return flag ? "Y" : "N"; }

std::string SignBlank(int64_t v) { return (v >= 0 ? " " : "") + std::to_string(v); }

void PutChars(std::string& rec, size_t offset, size_t width, std::string_view text) {
  std::string field(text.substr(0, width));
  field.resize(width, ' ');
  rec.replace(offset, width, field);
}

void PutInt16(std::string& rec, size_t offset, int64_t v) {
  auto u = static_cast<uint16_t>(v);
  rec[offset] = static_cast<char>(u & 0xFF);
  rec[offset + 1] = static_cast<char>(u >> 8);
}

void PutInt32(std::string& rec, size_t offset, int64_t v) {
  auto u = static_cast<uint32_t>(v);
  for (size_t i = 0; i < 4; ++i) rec[offset + i] = static_cast<char>((u >> (8 * i)) & 0xFF);
}

void PutByte(std::string& rec, size_t offset, int64_t v, std::string_view what) {
  if (v < 0 || v > 255) {
    throw pf::DosError(pf::dos::kIllegalFunctionCall,
                       std::string(what) + " " + std::to_string(v) + " does not fit its one-byte field");
  }
  rec[offset] = static_cast<char>(v);
}

namespace {

// Null means no version is kept for the name; a pointer to an empty optional is a kept entry for a
// file that was absent, and still takes the conditional path.
const std::optional<pf::FileVersion>* KeptVersion(const DoorSession& s, const std::string& dos_name) {
  for (const auto& [path, version] : s.DropFileVersions)
    if (path == dos_name) return &version;
  return nullptr;
}

}  // namespace

void ReplaceDropFile(const DoorSession& s, const std::string& dos_name, std::string_view bytes) {
  const std::optional<pf::FileVersion>* kept = KeptVersion(s, dos_name);
  if (kept == nullptr) return pf::WriteFileBytes(dos_name, bytes);
  if (!pf::ReplaceFileBytesIf(dos_name, bytes, *kept)) throw NotTheFileRead{dos_name};
}

void ReplaceDropFile(const DoorSession& s, const std::string& dos_name, const std::vector<std::string>& lines) {
  const std::optional<pf::FileVersion>* kept = KeptVersion(s, dos_name);
  if (kept == nullptr) return pf::WriteTextFile(dos_name, lines);
  if (!pf::ReplaceTextFileIf(dos_name, lines, *kept)) throw NotTheFileRead{dos_name};
}

void ReplaceFirstRecord(const DoorSession& s, const std::string& dos_name, std::string_view record,
                        const std::string& as_read) {
  std::string bytes = as_read;
  if (bytes.empty() && pf::FileExists(dos_name)) bytes = pf::ReadFileBytes(dos_name, kMostDropFileBytes);
  if (bytes.empty()) {
    bytes = record;
  } else {
    // Only the overlap is replaced: a 128-byte record over 100 bytes stores its first 100; over
    // 200 bytes it leaves the last 72 alone.
    const size_t held = std::min(bytes.size(), record.size());
    bytes.replace(0, held, record.substr(0, held));
  }
  ReplaceDropFile(s, dos_name, bytes);
}

}  // namespace tw::putsys
