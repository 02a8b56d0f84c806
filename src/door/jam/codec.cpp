// The JAM records as bytes.
#include <array>

#include "door/jam/jam.h"

namespace tw::jam {

namespace {

constexpr char kSignature[4] = {'J', 'A', 'M', '\0'};

void Put16(std::string& out, uint16_t v) {
  out += static_cast<char>(v & 0xFF);
  out += static_cast<char>(v >> 8);
}

void Put32(std::string& out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out += static_cast<char>((v >> (8 * i)) & 0xFF);
}

// Little-endian numbers at an offset the caller has checked.
uint16_t Get16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[at]) | static_cast<uint8_t>(b[at + 1]) << 8);
}

uint32_t Get32(std::string_view b, size_t at) {
  uint32_t v = 0;
  for (int i = 3; i >= 0; --i) v = v << 8 | static_cast<uint8_t>(b[at + static_cast<size_t>(i)]);
  return v;
}

// The bytes padded with FF to n, for records read short.
std::string PaddedFF(std::string_view bytes, size_t n) {
  std::string b(bytes.substr(0, n));
  b.resize(n, '\xFF');
  return b;
}

bool Signed(std::string_view b) { return b.size() >= 4 && b.substr(0, 4) == std::string_view(kSignature, 4); }

constexpr std::array<uint32_t, 256> kCrcTable = [] {
  std::array<uint32_t, 256> t{};
  for (uint32_t i = 0; i < 256; ++i) {
    uint32_t c = i;
    for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
    t[i] = c;
  }
  return t;
}();

}  // namespace

uint32_t Crc32(std::string_view text) {
  uint32_t crc = 0xFFFFFFFF;
  for (char ch : text) {
    uint8_t b = static_cast<uint8_t>(ch);
    if (b >= 'A' && b <= 'Z') b = static_cast<uint8_t>(b - 'A' + 'a');
    crc = (crc >> 8) ^ kCrcTable[(crc ^ b) & 0xFF];
  }
  return crc;
}

std::string EncodeFixedHeader(const FixedHeader& h) {
  std::string out(kSignature, 4);
  for (uint32_t v : {h.date_created, h.mod_counter, h.active_msgs, h.password_crc, h.base_msg_num}) Put32(out, v);
  out.resize(kFixedHeaderSize, '\0');
  return out;
}

std::optional<FixedHeader> DecodeFixedHeader(std::string_view b) {
  if (b.size() < kFixedHeaderSize || !Signed(b)) return std::nullopt;
  return FixedHeader{Get32(b, 4), Get32(b, 8), Get32(b, 12), Get32(b, 16), Get32(b, 20)};
}

const std::string* MessageHeader::Find(uint16_t id) const {
  for (const Subfield& f : subfields)
    if (f.id == id) return &f.data;
  return nullptr;
}

std::vector<std::string_view> MessageHeader::All(uint16_t id) const {
  std::vector<std::string_view> out;
  for (const Subfield& f : subfields)
    if (f.id == id) out.push_back(f.data);
  return out;
}

std::string EncodeMessageHeader(const MessageHeader& h) {
  std::string subs;
  for (const Subfield& f : h.subfields) {
    Put16(subs, f.id);
    Put16(subs, f.hi_id);
    Put32(subs, static_cast<uint32_t>(f.data.size()));
    subs += f.data;
  }
  std::string out(kSignature, 4);
  Put16(out, h.revision);
  Put16(out, h.reserved_word);
  Put32(out, static_cast<uint32_t>(subs.size()));
  for (uint32_t v : {h.times_read, h.msgid_crc, h.reply_crc, h.reply_to, h.reply_1st, h.reply_next, h.date_written,
                     h.date_received, h.date_processed, h.message_number, h.attribute, h.attribute2, h.text_offset,
                     h.text_length, h.password_crc, h.cost})
    Put32(out, v);
  return out + subs;
}

DecodedHeader DecodeMessageHeader(std::string_view b, size_t max_subfield_bytes) {
  DecodedHeader out;
  if (b.size() < kMessageHeaderSize) {
    out.reason = "a header cut short (" + std::to_string(b.size()) + " of 76 bytes)";
    return out;
  }
  if (!Signed(b)) {
    out.reason = "no JAM signature";
    return out;
  }
  MessageHeader h;
  h.revision = Get16(b, 4);
  h.reserved_word = Get16(b, 6);
  if (h.revision != 1) {
    out.reason = "header revision " + std::to_string(h.revision);
    return out;
  }
  const uint32_t sub_len = Get32(b, 8);
  if (sub_len > max_subfield_bytes) {
    out.reason = "subfields of " + std::to_string(sub_len) + " bytes, over the " + std::to_string(max_subfield_bytes) +
                 " a message may have";
    return out;
  }
  if (sub_len > b.size() - kMessageHeaderSize) {
    out.reason = "subfields of " + std::to_string(sub_len) + " bytes running past the header file's end";
    return out;
  }
  uint32_t* fields[] = {&h.times_read,     &h.msgid_crc,      &h.reply_crc,    &h.reply_to,
                        &h.reply_1st,      &h.reply_next,     &h.date_written, &h.date_received,
                        &h.date_processed, &h.message_number, &h.attribute,    &h.attribute2,
                        &h.text_offset,    &h.text_length,    &h.password_crc, &h.cost};
  size_t at = 12;
  for (uint32_t* f : fields) {
    *f = Get32(b, at);
    at += 4;
  }
  std::string_view subs = b.substr(kMessageHeaderSize, sub_len);
  size_t pos = 0;
  while (pos < subs.size()) {
    if (subs.size() - pos < kSubfieldHeaderSize) {
      out.reason = "a subfield cut short at byte " + std::to_string(pos) + " of the subfields";
      return out;
    }
    Subfield f;
    f.id = Get16(subs, pos);
    f.hi_id = Get16(subs, pos + 2);
    const uint32_t len = Get32(subs, pos + 4);
    pos += kSubfieldHeaderSize;
    if (len > subs.size() - pos) {
      out.reason =
          "subfield " + std::to_string(f.id) + " of " + std::to_string(len) + " bytes running past the subfields' end";
      return out;
    }
    f.data = std::string(subs.substr(pos, len));
    pos += len;
    h.subfields.push_back(std::move(f));
  }
  out.header = std::move(h);
  out.length = kMessageHeaderSize + sub_len;
  return out;
}

std::string EncodeIndexRecord(const IndexRecord& r) {
  std::string out;
  Put32(out, r.to_crc);
  Put32(out, r.header_offset);
  return out;
}

IndexRecord DecodeIndexRecord(std::string_view bytes) {
  std::string b = PaddedFF(bytes, kIndexRecordSize);
  return IndexRecord{Get32(b, 0), Get32(b, 4)};
}

std::string EncodeLastRead(const LastRead& r) {
  std::string out;
  for (uint32_t v : {r.user_crc, r.user_id, r.last_read, r.high_read}) Put32(out, v);
  return out;
}

LastRead DecodeLastRead(std::string_view bytes) {
  std::string b = PaddedFF(bytes, kLastReadSize);
  return LastRead{Get32(b, 0), Get32(b, 4), Get32(b, 8), Get32(b, 12)};
}

namespace {

// Days from 1970-01-01 to a date of the proleptic Gregorian calendar, and back.
int64_t DaysFromCivil(int64_t y, int64_t m, int64_t d) {
  y -= m <= 2;
  const int64_t era = (y >= 0 ? y : y - 399) / 400;
  const int64_t yoe = y - era * 400;
  const int64_t doy = (153 * (m + (m > 2 ? -3 : 9)) + 2) / 5 + d - 1;
  const int64_t doe = yoe * 365 + yoe / 4 - yoe / 100 + doy;
  return era * 146097 + doe - 719468;
}

void CivilFromDays(int64_t z, int& y, int& m, int& d) {
  z += 719468;
  const int64_t era = (z >= 0 ? z : z - 146096) / 146097;
  const int64_t doe = z - era * 146097;
  const int64_t yoe = (doe - doe / 1460 + doe / 36524 - doe / 146096) / 365;
  const int64_t doy = doe - (365 * yoe + yoe / 4 - yoe / 100);
  const int64_t mp = (5 * doy + 2) / 153;
  d = static_cast<int>(doy - (153 * mp + 2) / 5 + 1);
  m = static_cast<int>(mp < 10 ? mp + 3 : mp - 9);
  y = static_cast<int>(yoe + era * 400 + (m <= 2));
}

}  // namespace

uint32_t JamDate(const pf::Date& d, const pf::TimeOfDay& t) {
  int64_t s = DaysFromCivil(d.year, d.month, d.day) * 86400 + t.hour * 3600 + t.minute * 60 + t.second;
  if (s < 0) return 0;
  if (s > 0xFFFFFFFF) return 0xFFFFFFFF;
  return static_cast<uint32_t>(s);
}

void CivilOf(uint32_t jam_date, pf::Date& d, pf::TimeOfDay& t) {
  CivilFromDays(jam_date / 86400, d.year, d.month, d.day);
  uint32_t s = jam_date % 86400;
  t.hour = static_cast<int>(s / 3600);
  t.minute = static_cast<int>(s / 60 % 60);
  t.second = static_cast<int>(s % 60);
}

}  // namespace tw::jam
