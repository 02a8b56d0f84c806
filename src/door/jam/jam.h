// The JAM message base, the one that FTN tossers toss echomail into and scan
// for new local mail: its records as bytes, encoded and decoded without any
// file. A base is four files beside each other, named as the base is with
// an extension each:
//   .jhr  a 1024-byte fixed header, then one message header after another,
//         each 76 bytes and its subfields (the sender, the subject, MSGID ...)
//   .jdt  the texts, one after another, lines ended by CR
//   .jdx  the index: 8 bytes per message number, the CRC-32 of the lower-
//         cased recipient and the offset of the message's header in the .jhr
//   .jlr  the readers' last-read records, 16 bytes each
// Every number is little-endian. A message's number is its index record's
// position counted from the fixed header's base message number.
//
// Decoding trusts nothing in the bytes: every length and offset is checked
// against what is there and against the limits the caller gives, so a
// damaged or hostile base yields a reason to skip, never a read past the
// end or an allocation the bytes ask for.
//
// JAM(mbp) - Copyright 1993 Joaquim Homrighausen, Andrew Milner,
//                           Mats Birch, Mats Wallin.
//                           ALL RIGHTS RESERVED.
#pragma once

#include <cstddef>
#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/clock.h"

namespace tw::jam {

constexpr size_t kFixedHeaderSize = 1024;
constexpr size_t kMessageHeaderSize = 76;
constexpr size_t kSubfieldHeaderSize = 8;
constexpr size_t kIndexRecordSize = 8;
constexpr size_t kLastReadSize = 16;
constexpr uint32_t kNone = 0xFFFFFFFF;  // no CRC, no password, an empty index record

// Message attributes.
namespace attr {
constexpr uint32_t kLocal = 0x00000001;  // written on this system
constexpr uint32_t kInTransit = 0x00000002;
constexpr uint32_t kPrivate = 0x00000004;
constexpr uint32_t kRead = 0x00000008;
constexpr uint32_t kSent = 0x00000010;  // the tosser has exported it
constexpr uint32_t kTypeLocal = 0x00800000;
constexpr uint32_t kTypeEcho = 0x01000000;  // echomail
constexpr uint32_t kTypeNet = 0x02000000;
constexpr uint32_t kDeleted = 0x80000000;
}  // namespace attr

// Subfield kinds (the low word of a subfield's ID).
namespace field {
constexpr uint16_t kOAddress = 0, kDAddress = 1, kSenderName = 2, kReceiverName = 3, kMsgId = 4, kReplyId = 5;
constexpr uint16_t kSubject = 6, kPid = 7, kTrace = 8;
constexpr uint16_t kFtsKludge = 2000, kSeenBy2d = 2001, kPath2d = 2002, kFlags = 2003, kTzUtcInfo = 2004;
}  // namespace field

// JAM's CRC-32 of a text: A-Z taken as a-z, polynomial EDB88320, seed
// FFFFFFFF, the result not inverted (so an empty text is FFFFFFFF).
uint32_t Crc32(std::string_view text);

struct FixedHeader {
  uint32_t date_created = 0;
  uint32_t mod_counter = 0;  // raised by every change to the base
  uint32_t active_msgs = 0;
  uint32_t password_crc = kNone;
  uint32_t base_msg_num = 1;
  bool operator==(const FixedHeader&) const = default;
};
// 1024 bytes: the signature, the five numbers, zeros.
std::string EncodeFixedHeader(const FixedHeader& h);
// None when the bytes are fewer than 1024 or do not begin with the signature.
std::optional<FixedHeader> DecodeFixedHeader(std::string_view bytes);

struct Subfield {
  uint16_t id = 0;
  uint16_t hi_id = 0;  // reserved, 0
  std::string data;
  bool operator==(const Subfield&) const = default;
};

struct MessageHeader {
  uint16_t revision = 1;
  uint16_t reserved_word = 0;
  uint32_t times_read = 0;
  uint32_t msgid_crc = kNone;
  uint32_t reply_crc = kNone;
  uint32_t reply_to = 0, reply_1st = 0, reply_next = 0;
  uint32_t date_written = 0, date_received = 0, date_processed = 0;
  uint32_t message_number = 0;
  uint32_t attribute = 0, attribute2 = 0;
  uint32_t text_offset = 0, text_length = 0;
  uint32_t password_crc = kNone;
  uint32_t cost = 0;
  std::vector<Subfield> subfields;
  bool operator==(const MessageHeader&) const = default;

  // The data of the first subfield of a kind; null when there is none.
  const std::string* Find(uint16_t id) const;
  // The data of every subfield of a kind, in order.
  std::vector<std::string_view> All(uint16_t id) const;
};

// The 76 bytes and the subfields; the subfield length is counted from them.
std::string EncodeMessageHeader(const MessageHeader& h);

// A message header decoded from the bytes at its start, or why not.
struct DecodedHeader {
  std::optional<MessageHeader> header;
  size_t length = 0;   // bytes it takes: 76 and its subfields
  std::string reason;  // when there is no header
};
// Refused: fewer than 76 bytes, no signature, a revision other than 1,
// subfields longer than max_subfield_bytes or than the bytes there, a
// subfield running past the subfields' length.
DecodedHeader DecodeMessageHeader(std::string_view bytes, size_t max_subfield_bytes);

struct IndexRecord {
  uint32_t to_crc = kNone;
  uint32_t header_offset = kNone;
  bool Empty() const { return to_crc == kNone && header_offset == kNone; }  // no message under the number
  bool operator==(const IndexRecord&) const = default;
};
std::string EncodeIndexRecord(const IndexRecord& r);
IndexRecord DecodeIndexRecord(std::string_view bytes);  // the first 8 bytes; missing bytes read as FF

struct LastRead {
  uint32_t user_crc = kNone;  // Crc32 of the reader's name
  uint32_t user_id = kNone;
  uint32_t last_read = 0, high_read = 0;
  bool operator==(const LastRead&) const = default;
};
std::string EncodeLastRead(const LastRead& r);
LastRead DecodeLastRead(std::string_view bytes);  // the first 16 bytes; missing bytes read as FF

// JAM's dates: seconds since 1970-01-01 00:00 counted in the local time of
// the system that wrote them (so the door's clock reading goes in as it is,
// with no time zone), and back.
uint32_t JamDate(const pf::Date& d, const pf::TimeOfDay& t);
void CivilOf(uint32_t jam_date, pf::Date& d, pf::TimeOfDay& t);

}  // namespace tw::jam
