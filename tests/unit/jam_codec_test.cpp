// The JAM records as bytes: the CRC, the fixed header, message headers and
// their subfields, index and last-read records, dates; and a base the
// sysop's tosser wrote, read field by field.
#include <gtest/gtest.h>

#include <fstream>
#include <sstream>
#include <string>

#include "door/jam/jam.h"
#include "support/tempdir.h"

namespace tw::jam {
namespace {

using namespace std::string_literals;

// Expected bytes are built by shifting, independently of the codec under test and of the host's
// byte order. The braces pick std::string's initializer-list constructor, so zero bytes count and
// the result is four bytes long whatever the value: Le32(1024) gives 00 04 00 00.
std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}
std::string Le16(uint16_t v) { return {static_cast<char>(v), static_cast<char>(v >> 8)}; }

std::string Fixture(const std::string& name) { return test::TestData("jam/" + name); }

TEST(JamCrc, LowerCasedSeededNotInverted) {
  // An empty text returns the seed untouched, as no final inversion is applied; inverting
  // 0xCBF43926 likewise gives the 0x340BC6D9 of the check row.
  const struct {
    std::string text;
    uint32_t crc;
  } cases[] = {
      {"", 0xFFFFFFFF},           // no password, no name
      {"123456789", 0x340BC6D9},  // the CRC-32 check value 0xCBF43926, not inverted
      {"all", 0xC4E78E22},       {"All", 0xC4E78E22},
      {"ALL", 0xC4E78E22},       {"\xC4ll", 0x1B5411A9},  // only A-Z are lowered
  };
  for (const auto& c : cases) EXPECT_EQ(Crc32(c.text), c.crc) << c.text;
}

TEST(JamFixedHeader, BytesAndBack) {
  const FixedHeader h{0x6B2F4BDC, 7, 6, kNone, 500};
  const std::string bytes = EncodeFixedHeader(h);
  // The s suffix keeps the zero after JAM, which a plain C string would lose. Signature and five
  // 32-bit fields make 24 bytes, and the 1000 zeros pad the header to 1024, the offset where the
  // first message header can start.
  EXPECT_EQ(bytes, "JAM\0"s + Le32(0x6B2F4BDC) + Le32(7) + Le32(6) + Le32(kNone) + Le32(500) + std::string(1000, '\0'));
  EXPECT_EQ(DecodeFixedHeader(bytes), h);
  // One byte short is already refused, even though only padding is missing.
  EXPECT_EQ(DecodeFixedHeader(bytes.substr(0, 1023)), std::nullopt);
  EXPECT_EQ(DecodeFixedHeader("JAN\0"s + bytes.substr(4)), std::nullopt);
}

// Fields not set here keep their defaults, which the byte test below expects as zero or kNone. The
// subfields cover an empty value and an id above 255, so both id bytes matter.
MessageHeader Sample() {
  MessageHeader h;
  h.msgid_crc = 0x11223344;
  h.date_written = 0x6B2F4CDC;
  h.message_number = 3;
  h.attribute = attr::kLocal | attr::kTypeEcho;
  h.text_offset = 91;
  h.text_length = 12;
  h.subfields = {{field::kSenderName, 0, "Jane"}, {field::kSubject, 0, ""}, {field::kFtsKludge, 0, "CHRS: CP437 2"}};
  return h;
}

TEST(JamMessageHeader, BytesAndBack) {
  const MessageHeader h = Sample();
  // Each subfield is a 16-bit id, a 16-bit zero, a 32-bit length and then the data without a
  // terminator. Id 2000 is written D0 07.
  const std::string subs = Le16(2) + Le16(0) + Le32(4) + "Jane" + Le16(6) + Le16(0) + Le32(0) + Le16(2000) + Le16(0) +
                           Le32(13) + "CHRS: CP437 2";
  // Two 16-bit words follow the signature, then seventeen 32-bit ones: 4 + 4 + 68 = 76 bytes. The
  // subfields' total length is the first of the 32-bit words, at offset 8; the malformed cases
  // below patch it there.
  std::string fixed = "JAM\0"s + Le16(1) + Le16(0) + Le32(static_cast<uint32_t>(subs.size())) + Le32(0) +
                      Le32(0x11223344) + Le32(kNone) + Le32(0) + Le32(0) + Le32(0) + Le32(0x6B2F4CDC) + Le32(0) +
                      Le32(0) + Le32(3) + Le32(0x01000001) + Le32(0) + Le32(91) + Le32(12) + Le32(kNone) + Le32(0);
  ASSERT_EQ(fixed.size(), kMessageHeaderSize);
  const std::string bytes = EncodeMessageHeader(h);
  EXPECT_EQ(bytes, fixed + subs);
  // The extra bytes stand for whatever follows in the header file. The decoder must stop by the
  // stored length, so d.length is 76 + 41 = 117 and leaves them out.
  DecodedHeader d = DecodeMessageHeader(bytes + "trailing", 1000);
  ASSERT_TRUE(d.header) << d.reason;
  EXPECT_EQ(*d.header, h);
  EXPECT_EQ(d.length, bytes.size());
  // A subfield that is present but empty must differ from an absent one: Find gives a pointer to
  // an empty value for the first and null for the second.
  ASSERT_NE(d.header->Find(field::kSubject), nullptr);
  EXPECT_EQ(*d.header->Find(field::kSubject), "");
  EXPECT_EQ(d.header->Find(field::kMsgId), nullptr);
  EXPECT_EQ(d.header->All(field::kSenderName), std::vector<std::string_view>{"Jane"});
}

TEST(JamMessageHeader, MalformedIsRefusedWithItsReason) {
  const std::string good = EncodeMessageHeader(Sample());  // subfields: 8+4, 8+0, 8+13 = 41 bytes
  // Overwrites bytes in place and keeps the total size, so each case differs from a valid header
  // only in the patched field.
  auto with = [&](size_t at, const std::string& bytes) {
    return good.substr(0, at) + bytes + good.substr(at + bytes.size());
  };
  const struct {
    const char* name;
    std::string bytes;
    size_t max_subfields;
    // The reasons also fix the order of the checks: 0xFFFFFFF0 runs past the end too, yet is
    // reported as over the limit. Patching offset 80 changes the first subfield's length to 38
    // while only 41 - 8 = 33 bytes remain; the 2 in that message is the subfield's id, not its
    // position. A total of 44 leaves three bytes after the last subfield, too few for its 8-byte
    // header.
    std::string reason;
  } cases[] = {
      {"cut in the fixed part", good.substr(0, 75), 1000, "a header cut short (75 of 76 bytes)"},
      {"no signature", with(0, "JAN"), 1000, "no JAM signature"},
      {"revision", with(4, Le16(2)), 1000, "header revision 2"},
      {"over the limit", good, 40, "subfields of 41 bytes, over the 40 a message may have"},
      {"past the end", good.substr(0, good.size() - 1), 1000,
       "subfields of 41 bytes running past the header file's end"},
      {"huge length", with(8, Le32(0xFFFFFFF0)), 1000,
       "subfields of 4294967280 bytes, over the 1000 a message may have"},
      {"subfield past the subfields", with(76 + 4, Le32(38)), 1000,
       "subfield 2 of 38 bytes running past the subfields' end"},
      {"subfield header cut", with(8, Le32(41 + 3)) + "abc", 1000, "a subfield cut short at byte 41 of the subfields"},
  };
  for (const auto& c : cases) {
    DecodedHeader d = DecodeMessageHeader(c.bytes, c.max_subfields);
    EXPECT_FALSE(d.header) << c.name;
    EXPECT_EQ(d.reason, c.reason) << c.name;
  }
}

TEST(JamIndexAndLastRead, BytesAndBack) {
  const IndexRecord r{0xC4E78E22, 1024};
  EXPECT_EQ(EncodeIndexRecord(r), Le32(0xC4E78E22) + Le32(1024));
  EXPECT_EQ(DecodeIndexRecord(EncodeIndexRecord(r)), r);
  EXPECT_TRUE(DecodeIndexRecord(Le32(kNone) + Le32(kNone)).Empty());
  EXPECT_TRUE(DecodeIndexRecord("").Empty());  // a record cut off reads as none
  // A CRC of kNone alone does not make a record empty; with a real offset it still points at a
  // message.
  EXPECT_FALSE(DecodeIndexRecord(Le32(kNone) + Le32(1024)).Empty());

  const LastRead l{Crc32("jane"), 7, 12, 15};
  EXPECT_EQ(EncodeLastRead(l), Le32(Crc32("jane")) + Le32(7) + Le32(12) + Le32(15));
  EXPECT_EQ(DecodeLastRead(EncodeLastRead(l)), l);
  // Only the first of the four words is there: it is kept, and the missing ones read as kNone
  // rather than zero.
  EXPECT_EQ(DecodeLastRead(Le32(1)), (LastRead{1, kNone, kNone, kNone}));
}

TEST(JamDate, LocalClockReadingAsSecondsAndBack) {
  const struct {
    // Dates are written month, day, year. The clock reading is counted from 1970 with no time zone
    // applied, so the expected numbers hold on any host. The last row is the largest value 32 bits
    // can hold.
    pf::Date d;
    pf::TimeOfDay t;
    uint32_t jam;
  } cases[] = {
      {{1, 1, 1970}, {0, 0, 0}, 0},
      {{12, 26, 2026}, {5, 13, 0}, 0x6B2F4CDC},  // as the tosser dated a packet of 26 Dec 26 05:13:00
      {{2, 29, 2000}, {12, 34, 56}, 951827696},
      {{12, 31, 1999}, {23, 59, 59}, 946684799},
      {{2, 7, 2106}, {6, 28, 15}, 0xFFFFFFFF},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(JamDate(c.d, c.t), c.jam) << c.d.year;
    pf::Date d;
    pf::TimeOfDay t;
    CivilOf(c.jam, d, t);
    EXPECT_EQ(std::tie(d.year, d.month, d.day, t.hour, t.minute, t.second),
              std::tie(c.d.year, c.d.month, c.d.day, c.t.hour, c.t.minute, c.t.second));
  }
  // Dates outside the range are clamped to the nearest end instead of wrapping, so one before 1970
  // gives 0 and one after 2106 gives the maximum.
  EXPECT_EQ(JamDate({12, 31, 1969}, {23, 0, 0}), 0u);
  EXPECT_EQ(JamDate({1, 1, 2107}, {0, 0, 0}), 0xFFFFFFFFu);
}

// A base the tosser made when it tossed one echomail message from
// 21:1/101 (CrashWrite's packet) into the TACKWALL area.
TEST(JamTossedBase, ReadFieldByField) {
  const std::string jhr = Fixture("tossed.jhr"), jdt = Fixture("tossed.jdt"), jdx = Fixture("tossed.jdx");
  // 1024 bytes of fixed header, 76 of message header and 99 of subfields (six 8-byte headers and
  // 51 bytes of data). Asserting the size first also keeps the substr at offset 1024 below from
  // throwing.
  ASSERT_EQ(jhr.size(), 1199u);
  auto fixed = DecodeFixedHeader(jhr);
  ASSERT_TRUE(fixed);
  EXPECT_EQ(fixed->active_msgs, 1u);
  EXPECT_EQ(fixed->base_msg_num, 1u);
  const IndexRecord rec = DecodeIndexRecord(jdx);
  EXPECT_EQ(rec.header_offset, 1024u);
  DecodedHeader d = DecodeMessageHeader(std::string_view(jhr).substr(rec.header_offset), 64 * 1024);
  ASSERT_TRUE(d.header) << d.reason;
  const MessageHeader& h = *d.header;
  // The only message's header must reach exactly to the end of the file, with nothing left
  // undecoded.
  EXPECT_EQ(d.length, jhr.size() - 1024);
  EXPECT_EQ(h.message_number, 1u);
  EXPECT_EQ(h.attribute, attr::kTypeEcho | attr::kSent);  // tossed in: never to be exported again
  EXPECT_EQ(h.text_offset, 0u);
  EXPECT_EQ(h.text_length, jdt.size());
  // Compared as a whole vector, so the order of the subfields in the file counts as well as their
  // contents.
  const std::vector<Subfield> subs = {
      {field::kSenderName, 0, "Bob Caller"}, {field::kReceiverName, 0, "All"},          {field::kSubject, 0, "A test"},
      {field::kOAddress, 0, "21:1/101"},     {field::kMsgId, 0, "21:1/101.0 2f4fe400"}, {field::kPath2d, 0, "1/100"},
  };
  EXPECT_EQ(h.subfields, subs);
  EXPECT_EQ(jdt,
            "A board from the other BBS\r  indented line two\r--- CrashWrite II/Linux 1.7\r"
            " * Origin: Bob's BBS (21:1/101.0)\r");
}

}  // namespace
}  // namespace tw::jam
