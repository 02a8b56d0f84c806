// A JAM base's own logic, appending a message and reading the messages
// after a number, on its files as bytes: the same steps run on the files on
// disk (base_disk.h) and on bytes in memory (tests, the fuzz target). The
// caller holds the base's lock around each step.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "door/jam/jam.h"

namespace tw::jam {

enum class Part { kHeaders, kText, kIndex };  // .jhr, .jdt, .jdx

// The files of one base, as the steps below use them.
class Files {
 public:
  virtual ~Files() = default;
  virtual uint64_t Size(Part p) = 0;
  // Up to n bytes from offset, fewer where the file ends.
  virtual std::string Read(Part p, uint64_t offset, size_t n) = 0;
  virtual void Write(Part p, uint64_t offset, std::string_view bytes) = 0;
  virtual void Truncate(Part p, uint64_t size) = 0;
};

// A base held in memory.
class MemoryFiles final : public Files {
 public:
  std::array<std::string, 3> bytes;  // by Part
  uint64_t Size(Part p) override { return bytes[Slot(p)].size(); }
  std::string Read(Part p, uint64_t offset, size_t n) override;
  void Write(Part p, uint64_t offset, std::string_view b) override;
  void Truncate(Part p, uint64_t size) override { bytes[Slot(p)].resize(size); }
  std::string& operator[](Part p) { return bytes[Slot(p)]; }

 private:
  static size_t Slot(Part p) { return static_cast<size_t>(p); }
};

// A base that cannot be used: a header file that is not a JAM base (too
// short, no signature), from which nothing is read and to which nothing is
// written, or one whose numbers or offsets would pass 32 bits.
class BaseError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

// How a message's bytes are laid out in the files. kSevenBit is for the
// sysops' tosser as Debian builds crashmail for PCs: it reads each byte of a
// JAM number as a signed character, so every number with a byte of 0x80 or
// more comes out wrong (0x0480 as 0x0380, 0x8000 as less than nothing), and
// a message whose header offset, subfield or text lengths or text offset is
// misread is never exported. With kSevenBit those numbers of the appended
// message have no such byte: its header goes after a filler header (deleted,
// in no index record) and its text after filler bytes that no message
// refers to, and its subfields and text are lengthened by "PAD:" kludges,
// which every reader hides. The result is plain JAM that every other
// program reads as ever. A filler is at most kMaxFiller bytes, enough for
// every gap in a file below 8 MiB (the widest, 32 KiB and a little, comes
// up where a second byte reaches 0x80); a longer gap is not filled.
enum class Layout { kPlain, kSevenBit };
constexpr uint64_t kMaxFiller = 33 * 1024;
bool SevenBit(uint64_t n);          // every byte of the 32-bit number below 0x80
uint64_t NextSevenBit(uint64_t n);  // the least such number from n on

// Appends a message: its text at the end of the .jdt, its header at the end
// of the .jhr (with its number, its text's place, and the CRC-32s of its
// MSGID and REPLY subfields filled in), its index record at the end of the
// .jdx, and the fixed header's update counter and active count raised; in
// that order, so a reader never finds an index record before what it
// points to. An empty header file is a new base, begun with a fixed header
// created `now`. When a write fails, the files are cut back to what they
// were and the failure goes on. The message's number.
uint32_t Append(Files& f, MessageHeader header, std::string_view text, uint32_t now, Layout layout = Layout::kPlain);

struct Limits {
  size_t max_subfield_bytes = 64 * 1024;  // a larger header is skipped
  size_t max_text_bytes = 64 * 1024;      // a larger text is skipped
  uint32_t max_messages = 1000;           // read in one call
};

struct Message {
  uint32_t number = 0;
  MessageHeader header;
  std::string text;
};

// One message number as read: the message, or why there is none.
struct Entry {
  uint32_t number = 0;
  std::optional<Message> message;
  bool deleted = false;  // erased from the base (a reason is given too, but nothing is wrong)
  std::string skipped;   // why there is no message
};

struct Batch {
  std::vector<Entry> entries;  // in number order
  uint32_t last = 0;           // the highest number looked at: where the next call goes on from
  bool more = false;           // numbers after `last` are left for another call
  FixedHeader fixed;
};

// The messages numbered after `after`, at most limits.max_messages of them.
// A message that cannot be read whole (its index record empty or pointing
// outside the header file, its header malformed or oversized, its text
// outside the text file or oversized) is an entry with the reason, and the
// ones after it are read as usual. An empty header file is a base with no
// messages yet. Throws BaseError.
Batch ReadAfter(Files& f, uint32_t after, const Limits& limits);

}  // namespace tw::jam
