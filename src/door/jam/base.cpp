// Appending to a JAM base and reading it, on its files as bytes.
#include "door/jam/base.h"

#include <algorithm>

namespace tw::jam {

std::string MemoryFiles::Read(Part p, uint64_t offset, size_t n) {
  const std::string& b = bytes[Slot(p)];
  // Reading at or past the end gives no bytes; without this check, substr would throw for an
  // offset beyond the string.
  if (offset >= b.size()) return {};
  return b.substr(static_cast<size_t>(offset), n);
}

void MemoryFiles::Write(Part p, uint64_t offset, std::string_view data) {
  std::string& b = bytes[Slot(p)];
  // A write past the end fills the gap with NUL bytes; one inside the string overwrites in place
  // and leaves the rest.
  if (b.size() < offset + data.size()) b.resize(static_cast<size_t>(offset + data.size()), '\0');
  b.replace(static_cast<size_t>(offset), data.size(), data);
}

namespace {

constexpr uint64_t kMax32 = 0xFFFFFFFF;

FixedHeader ReadFixed(Files& f, uint64_t header_size) {
  std::optional<FixedHeader> fixed;
  if (header_size >= kFixedHeaderSize) fixed = DecodeFixedHeader(f.Read(Part::kHeaders, 0, kFixedHeaderSize));
  if (!fixed) throw BaseError("the header file is not a JAM base (" + std::to_string(header_size) + " bytes)");
  return *fixed;
}

// Bytes of one file read ahead in one piece, so that the headers or texts of
// messages written one after another cost one read between them.
class Window {
 public:
  // The size is fixed here, so later reads are bounded by the file as it was when the window was
  // made.
  Window(Files& f, Part p, uint64_t size) : f_(f), part_(p), size_(size) {}
  uint64_t size() const { return size_; }
  // The bytes from offset, at most n of them, fewer where the file ends.
  std::string_view Get(uint64_t offset, size_t n) {
    if (offset >= size_) return {};
    n = static_cast<size_t>(std::min<uint64_t>(n, size_ - offset));
    // A range not wholly held is read again from its own offset, at least kAhead bytes. This
    // replaces bytes_, so a view from an earlier Get must not be used after the next one.
    if (offset < start_ || offset + n > start_ + bytes_.size()) {
      start_ = offset;
      bytes_ = f_.Read(part_, offset, std::max(n, kAhead));
    }
    return std::string_view(bytes_).substr(static_cast<size_t>(offset - start_), n);
  }

 private:
  static constexpr size_t kAhead = 256 * 1024;
  Files& f_;
  Part part_;
  uint64_t size_;
  uint64_t start_ = 0;
  std::string bytes_;
};

// Fills the entry with either a message or a reason, returning at the first check that fails; the
// caller has already set e.number. Problems with one message are recorded here, so the ones after
// it can still be read.
void ReadOne(Entry& e, const IndexRecord& rec, Window& headers, Window& text, const Limits& limits) {
  if (rec.Empty()) {
    e.deleted = true;
    e.skipped = "no message under the number";
    return;
  }
  if (rec.header_offset < kFixedHeaderSize || rec.header_offset >= headers.size()) {
    e.skipped = "index points at byte " + std::to_string(rec.header_offset) + ", outside the headers";
    return;
  }
  std::string_view fixed = headers.Get(rec.header_offset, kMessageHeaderSize);
  size_t want = kMessageHeaderSize;
  if (fixed.size() == kMessageHeaderSize) {
    uint32_t sub_len = 0;
    // The length is stored low byte first, so the loop starts from the last byte: 10 02 00 00
    // (hex) gives 0x0210, 528. The cast keeps bytes of 0x80 and up from turning negative.
    for (int i = 3; i >= 0; --i) sub_len = sub_len << 8 | static_cast<uint8_t>(fixed[8 + static_cast<size_t>(i)]);
    // The length comes from the file and may be nonsense, so at most one byte over the limit is
    // asked for.
    want += std::min<size_t>(sub_len, limits.max_subfield_bytes + 1);
  }
  DecodedHeader d = DecodeMessageHeader(headers.Get(rec.header_offset, want), limits.max_subfield_bytes);
  if (!d.header) {
    e.skipped = d.reason;
    return;
  }
  MessageHeader& h = *d.header;
  // Tested before the text's size and place, which no longer matter for a deleted message.
  if (h.attribute & attr::kDeleted) {
    e.deleted = true;
    e.skipped = "deleted";
    return;
  }
  if (h.text_length > limits.max_text_bytes) {
    e.skipped = "a text of " + std::to_string(h.text_length) + " bytes, over the " +
                std::to_string(limits.max_text_bytes) + " a message may have";
    return;
  }
  // Added in 64 bits: in 32 bits, 0xFFFFFFF0 + 0x20 would wrap to 0x10 and pass as inside the
  // file.
  if (uint64_t{h.text_offset} + h.text_length > text.size()) {
    e.skipped = "text at byte " + std::to_string(h.text_offset) + " running past the text file's end";
    return;
  }
  std::string body(text.Get(h.text_offset, h.text_length));
  e.message = Message{e.number, std::move(h), std::move(body)};
}

}  // namespace

bool SevenBit(uint64_t n) { return n <= kMax32 && (n & 0x80808080u) == 0; }

// Clears the highest offending byte and all below it, then carries one into the byte above: 0x0480
// becomes 0x0500. The carry may itself make a byte of 0x80, hence the loop: 0x7F80 goes to 0x8000,
// then 0x10000. From 0x80000000 up, the result can pass 32 bits, which Append's size check has to
// catch.
uint64_t NextSevenBit(uint64_t n) {
  while (n <= kMax32 && !SevenBit(n)) {
    int k = 3;
    while (((n >> (8 * k)) & 0x80) == 0) --k;  // the highest byte of 0x80 or more
    n = ((n >> (8 * (k + 1))) + 1) << (8 * (k + 1));
  }
  return n;
}

namespace {

constexpr std::string_view kPad = "PAD: ";

uint64_t SubfieldBytes(const MessageHeader& h) {
  uint64_t n = 0;
  for (const Subfield& f : h.subfields) n += kSubfieldHeaderSize + f.data.size();
  return n;
}

// Pad kludges after the subfields until their length is a seven-bit number,
// each no longer than a seven-bit length itself.
void PadSubfields(MessageHeader& h) {
  const uint64_t length = SubfieldBytes(h);
  if (SevenBit(length)) return;
  const uint64_t least = kSubfieldHeaderSize + kPad.size(), most = kSubfieldHeaderSize + 0x7F;
  // The target is sought from length + least on, so the gap has room for at least one whole pad
  // subfield.
  uint64_t left = NextSevenBit(length + least) - length;
  while (left > 0) {
    uint64_t take = std::min(left, most);
    // Never leaves a remainder too small for a pad of its own. With 8-byte subfield headers, least
    // is 13 and most 135, so a gap of 140 is split into 127 and 13, not 135 and 5.
    if (left - take > 0 && left - take < least) take = left - least;
    h.subfields.push_back({field::kFtsKludge, 0, std::string(kPad) + std::string(take - least, ' ')});
    left -= take;
  }
}

// A pad kludge line before the text, so that its length is a seven-bit number.
std::string PaddedText(std::string_view text) {
  if (SevenBit(text.size())) return std::string(text);
  const size_t least = 1 + kPad.size() + 1;  // ^A, "PAD: ", CR
  // For 200 bytes of text, 207 rounds up to 256, so the pad line takes 56 bytes, 49 of them
  // blanks.
  const size_t pad = static_cast<size_t>(NextSevenBit(text.size() + least) - text.size());
  return "\x01" + std::string(kPad) + std::string(pad - least, ' ') + "\r" + std::string(text);
}

// A deleted header of exactly `size` bytes (at least 84), in no index record.
std::string FillerHeader(uint64_t size) {
  MessageHeader h;
  h.attribute = attr::kDeleted;
  h.subfields = {{field::kFtsKludge, 0,
                  std::string(kPad) + std::string(size - kMessageHeaderSize - kSubfieldHeaderSize - kPad.size(), ' ')}};
  return EncodeMessageHeader(h);
}

}  // namespace

uint32_t Append(Files& f, MessageHeader h, std::string_view text, uint32_t now, Layout layout) {
  // These sizes, taken before anything is written, are also what a failed append cuts the files
  // back to.
  const uint64_t header_size = f.Size(Part::kHeaders), text_size = f.Size(Part::kText);
  const uint64_t index_size = f.Size(Part::kIndex);
  const bool fresh = header_size == 0;
  FixedHeader before;
  if (fresh)
    before.date_created = now;
  else
    before = ReadFixed(f, header_size);
  // A partial record at the index's end is not counted, and the new record is written over it.
  const uint64_t count = index_size / kIndexRecordSize;
  const uint64_t number = uint64_t{before.base_msg_num} + count;
  const uint64_t header_end = fresh ? kFixedHeaderSize : header_size;
  uint64_t header_at = header_end, text_at = text_size;
  std::string text_bytes(text), header_filler, text_filler;
  if (layout == Layout::kSevenBit) {
    PadSubfields(h);
    text_bytes = PaddedText(text);
    // At 0x0480 the text moves to 0x0500 behind 128 NUL bytes. If the gap is too wide, the text
    // stays at the file's end.
    if (!SevenBit(text_at) && NextSevenBit(text_at) - text_at <= kMaxFiller) {
      text_at = NextSevenBit(text_at);
      text_filler.assign(static_cast<size_t>(text_at - text_size), '\0');
    }
    // The smallest filler header, pad text included; FillerHeader subtracts these same sizes, so a
    // smaller gap would wrap below zero. That is why the search starts at header_at + least, even
    // when a nearer seven-bit offset exists.
    const uint64_t least = kMessageHeaderSize + kSubfieldHeaderSize + kPad.size();
    if (!SevenBit(header_at) && NextSevenBit(header_at + least) - header_at <= kMaxFiller) {
      header_at = NextSevenBit(header_at + least);
      header_filler = FillerHeader(header_at - header_end);
    }
  }
  // These casts may drop high bits; the 32-bit check below works on the uncut values and throws
  // before any write.
  h.message_number = static_cast<uint32_t>(number);
  h.text_offset = static_cast<uint32_t>(text_at);
  h.text_length = static_cast<uint32_t>(text_bytes.size());
  if (const std::string* id = h.Find(field::kMsgId)) h.msgid_crc = Crc32(*id);
  if (const std::string* id = h.Find(field::kReplyId)) h.reply_crc = Crc32(*id);
  const std::string* to = h.Find(field::kReceiverName);
  const std::string header_bytes = EncodeMessageHeader(h);
  // ReadAfter starts at after + 1, so it could not return a message numbered 0.
  if (number == 0) throw BaseError("the base numbers its messages from 0");
  if (number > kMax32 || text_at + text_bytes.size() > kMax32 || header_at + header_bytes.size() > kMax32 ||
      index_size > kMax32)
    throw BaseError("the base is full: its numbers and offsets would pass 32 bits");
  FixedHeader after = before;
  ++after.mod_counter;
  ++after.active_msgs;
  try {
    if (fresh) f.Write(Part::kHeaders, 0, EncodeFixedHeader(before));
    f.Write(Part::kText, text_size, text_filler + text_bytes);
    // Written from the old end, so that the filler brings the message header to exactly header_at,
    // the offset the index record gives.
    f.Write(Part::kHeaders, header_end, header_filler + header_bytes);
    f.Write(Part::kIndex, count * kIndexRecordSize,
            EncodeIndexRecord({Crc32(to ? *to : ""), static_cast<uint32_t>(header_at)}));
    f.Write(Part::kHeaders, 0, EncodeFixedHeader(after));
  } catch (...) {
    // Back to the files as they were; what cannot be undone stays unreferenced.
    try {
      // The index goes first, so no record is left pointing at bytes already cut. A second failure
      // here is swallowed, so the caller gets the original one.
      f.Truncate(Part::kIndex, index_size);
      f.Truncate(Part::kHeaders, header_size);
      if (!fresh) f.Write(Part::kHeaders, 0, EncodeFixedHeader(before));
      f.Truncate(Part::kText, text_size);
    } catch (...) {
    }
    throw;
  }
  return static_cast<uint32_t>(number);
}

Batch ReadAfter(Files& f, uint32_t after, const Limits& limits) {
  Batch out;
  out.last = after;
  const uint64_t header_size = f.Size(Part::kHeaders);
  if (header_size == 0) return out;
  out.fixed = ReadFixed(f, header_size);
  const uint64_t count = f.Size(Part::kIndex) / kIndexRecordSize;
  const uint64_t base = out.fixed.base_msg_num;
  // Widened before adding, so an `after` of 0xFFFFFFFF does not wrap to 0 and start over. A number
  // below the base's first begins at the first.
  const uint64_t first = std::max<uint64_t>(uint64_t{after} + 1, base);
  const uint64_t end = std::min<uint64_t>(base + count, kMax32 + 1);  // one past the highest number
  if (first >= end) return out;
  const uint64_t n = std::min<uint64_t>(end - first, limits.max_messages);
  const std::string index = f.Read(Part::kIndex, (first - base) * kIndexRecordSize, n * kIndexRecordSize);
  Window headers(f, Part::kHeaders, header_size);
  Window text(f, Part::kText, f.Size(Part::kText));
  out.entries.reserve(static_cast<size_t>(n));
  for (uint64_t i = 0; i < n; ++i) {
    Entry e;
    e.number = static_cast<uint32_t>(first + i);
    const size_t at = static_cast<size_t>(i) * kIndexRecordSize;
    if (at >= index.size()) break;  // the index shrank while it was read
    ReadOne(e, DecodeIndexRecord(std::string_view(index).substr(at, kIndexRecordSize)), headers, text, limits);
    // Moves on for skipped and deleted entries too, so a caller continuing from `last` does not
    // meet the same bad message again.
    out.last = e.number;
    out.entries.push_back(std::move(e));
  }
  // With numbers 1 to 2500 and a limit of 1000, the first call ends at 1000 with more set, the
  // third at 2500 without it.
  out.more = uint64_t{out.last} + 1 < end;
  return out;
}

}  // namespace tw::jam
