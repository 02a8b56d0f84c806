// A JAM base appended to and read back: in memory, byte for byte, with
// damaged messages among good ones and writes that fail half-way; and on
// disk, under the base's lock, against another holder of the lock.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <functional>
#include <string>

#include "door/jam/base.h"
#include "door/jam/base_disk.h"
#include "platform/files/files.h"
#include "platform/machine/fake_clock.h"
#include "support/tempdir.h"

namespace tw::jam {
namespace {

using namespace std::string_literals;

// Written apart from the encoders under test, so an expected value does not come from the code it
// checks. Each cast keeps the low eight bits of its shift: 1024, or 0x400, gives the bytes 00 04
// 00 00.
std::string Le32(uint32_t v) {
  return {static_cast<char>(v), static_cast<char>(v >> 8), static_cast<char>(v >> 16), static_cast<char>(v >> 24)};
}

// Leaves out the message number, the text's place and length and the MSGID's CRC, which Append
// fills in. Later checks compare the subfields as a list, so their order here counts.
MessageHeader Header(const std::string& from, const std::string& msgid) {
  MessageHeader h;
  h.attribute = attr::kLocal | attr::kTypeEcho;
  h.date_written = 1000;
  h.subfields = {{field::kSenderName, 0, from}, {field::kReceiverName, 0, "All"}, {field::kMsgId, 0, msgid}};
  return h;
}

// Append is handed its time and reads no clock for it, which lets the tests predict the fixed
// header to the byte.
constexpr uint32_t kNow = 0x6B2F4BDC;

TEST(JamBase, AppendToANewBaseByteForByte) {
  MemoryFiles f;
  MessageHeader h = Header("Jane", "21:1/100 0000abcd");
  EXPECT_EQ(Append(f, h, "Hello\r", kNow), 1u);
  // The header as it should be stored: the given one plus the four values Append works out itself.
  // The text is the first in its file, so it starts at 0, and "Hello\r" is 6 bytes long.
  MessageHeader stored = h;
  stored.message_number = 1;
  stored.text_offset = 0;
  stored.text_length = 6;
  stored.msgid_crc = Crc32("21:1/100 0000abcd");
  EXPECT_EQ(f[Part::kHeaders], EncodeFixedHeader({kNow, 1, 1, kNone, 1}) + EncodeMessageHeader(stored));
  EXPECT_EQ(f[Part::kText], "Hello\r");
  // An index record is eight bytes: the CRC of the receiver's name in lower case ("All" is hashed
  // as "all"), then the header's offset. The fixed header takes 1024 bytes, so the first message
  // begins there.
  EXPECT_EQ(f[Part::kIndex], Le32(Crc32("all")) + Le32(1024));

  // The second goes after the first, numbered on.
  const uint64_t second_at = f[Part::kHeaders].size();
  EXPECT_EQ(Append(f, Header("Joe", "21:1/100 0000abce"), "Hi\r", kNow + 60), 2u);
  // The fixed header is rewritten in place. Both counts go from 1 to 2, but the creation time
  // stays kNow although this append came at kNow + 60.
  EXPECT_EQ(f[Part::kHeaders].substr(0, 1024), EncodeFixedHeader({kNow, 2, 2, kNone, 1}));
  EXPECT_EQ(f[Part::kText], "Hello\rHi\r");
  // Message 2 has the second record, at byte 8, and it points to where the headers file ended
  // before the append.
  EXPECT_EQ(f[Part::kIndex].substr(8), Le32(Crc32("all")) + Le32(static_cast<uint32_t>(second_at)));
  DecodedHeader d = DecodeMessageHeader(std::string_view(f[Part::kHeaders]).substr(second_at), 1000);
  ASSERT_TRUE(d.header);
  EXPECT_EQ(d.header->message_number, 2u);
  EXPECT_EQ(d.header->text_offset, 6u);
}

TEST(JamBase, ReadsAfterANumberInBatches) {
  MemoryFiles f;
  // A fixed header alone, with no messages yet, is already a base that can be appended to.
  f[Part::kHeaders] = EncodeFixedHeader({kNow, 0, 0, kNone, 500});  // a packed base numbers on from 500
  for (int i = 0; i < 5; ++i)
    Append(f, Header("Caller " + std::to_string(i), "1:2/3 1"), "text " + std::to_string(i), kNow);
  // Number 0 lies below the base's first, 500, so the read starts at the first message there is.
  Batch all = ReadAfter(f, 0, {});
  ASSERT_EQ(all.entries.size(), 5u);
  for (int i = 0; i < 5; ++i) {
    const Entry& e = all.entries[static_cast<size_t>(i)];
    EXPECT_EQ(e.number, 500u + static_cast<uint32_t>(i));
    ASSERT_TRUE(e.message) << e.skipped;
    EXPECT_EQ(e.message->text, "text " + std::to_string(i));
    EXPECT_EQ(*e.message->header.Find(field::kSenderName), "Caller " + std::to_string(i));
  }
  EXPECT_EQ(all.last, 504u);
  EXPECT_FALSE(all.more);
  EXPECT_EQ(all.fixed.active_msgs, 5u);

  Limits two;
  two.max_messages = 2;
  // Reading starts behind the number given: 501 and 502 fill the batch of two, and 503 and 504 are
  // left, so more is set.
  Batch b = ReadAfter(f, 500, two);
  ASSERT_EQ(b.entries.size(), 2u);
  EXPECT_EQ(b.entries[0].number, 501u);
  EXPECT_EQ(b.last, 502u);
  EXPECT_TRUE(b.more);
  // Passing last back in carries on without a gap or a repeat. This batch is full too, but it ends
  // at 504, so a full batch alone does not set more.
  b = ReadAfter(f, b.last, two);
  EXPECT_EQ(b.entries.size(), 2u);
  EXPECT_FALSE(b.more);
  b = ReadAfter(f, 504, two);
  EXPECT_TRUE(b.entries.empty());
  // With nothing new, last stays at the number asked for, so a caller who stores it does not fall
  // back to the start.
  EXPECT_EQ(b.last, 504u);
  EXPECT_FALSE(b.more);

  // No headers file content at all counts as an empty base and not as a broken one; compare the
  // short files in NotABaseIsNeitherReadNorWritten, which throw.
  MemoryFiles empty;
  EXPECT_TRUE(ReadAfter(empty, 0, {}).entries.empty());
}

// Three messages; the middle one damaged in one way each time. The reader
// gives its reason and reads the others whole.
TEST(JamBase, ADamagedMessageIsSkippedTheOthersRead) {
  MemoryFiles good;
  for (const char* who : {"Ann", "Bea", "Cy"}) Append(good, Header(who, "1:2/3 1"), std::string(who) + " text", kNow);
  // The middle message's header offset, taken from the second index record. The cases below place
  // their damage relative to it: its subfield length is at byte 8, its attribute at 52 and its
  // text offset at 60.
  const uint32_t at = DecodeIndexRecord(good[Part::kIndex].substr(8)).header_offset;
  // Overwrites as many bytes as it puts in, so nothing behind the damage moves and the other
  // messages' offsets still hold.
  auto put = [](std::string& s, size_t pos, const std::string& b) { s.replace(pos, b.size(), b); };
  Limits small;
  small.max_text_bytes = 7;  // "Bea text" is 8
  const struct {
    const char* name;
    // Damage at index byte 12 hits the offset half of the second record, which is 8 bytes for the
    // first record plus 4 for the CRC.
    std::function<void(MemoryFiles&)> damage;
    Limits limits;
    // Set where the message is gone on purpose, by an emptied index record or the deleted
    // attribute, and clear where the base is damaged or a limit is passed.
    bool deleted;
    std::string reason;
  } cases[] = {
      {"index empty",
       [](MemoryFiles& f) { f[Part::kIndex].replace(8, 8, std::string(8, '\xFF')); },
       {},
       true,
       "no message under the number"},
      {"index into the fixed header",
       [&](MemoryFiles& f) { put(f[Part::kIndex], 12, Le32(1000)); },
       {},
       false,
       "index points at byte 1000, outside the headers"},
      {"index past the end",
       [&](MemoryFiles& f) { put(f[Part::kIndex], 12, Le32(99999)); },
       {},
       false,
       "index points at byte 99999, outside the headers"},
      {"no signature", [&](MemoryFiles& f) { put(f[Part::kHeaders], at, "XAM"); }, {}, false, "no JAM signature"},
      {"deleted",
       [&](MemoryFiles& f) { put(f[Part::kHeaders], at + 52, Le32(attr::kDeleted | attr::kTypeEcho)); },
       {},
       true,
       "deleted"},
      {"huge subfields",
       [&](MemoryFiles& f) { put(f[Part::kHeaders], at + 8, Le32(0x7FFFFFFF)); },
       {},
       false,
       "subfields of 2147483647 bytes, over the 65536 a message may have"},
      {"text past the end",
       [&](MemoryFiles& f) { put(f[Part::kHeaders], at + 60, Le32(100000)); },
       {},
       false,
       "text at byte 100000 running past the text file's end"},
      {"text over the limit", [](MemoryFiles&) {}, small, false, "a text of 8 bytes, over the 7 a message may have"},
  };
  for (const auto& c : cases) {
    // A fresh copy for each case keeps one damage from carrying over into the next.
    MemoryFiles f = good;
    c.damage(f);
    Batch b = ReadAfter(f, 0, c.limits);
    // A skipped message still has its entry, so entries[1] is the damaged one in each case.
    ASSERT_EQ(b.entries.size(), 3u) << c.name;
    EXPECT_FALSE(b.entries[1].message) << c.name;
    EXPECT_EQ(b.entries[1].skipped, c.reason) << c.name;
    EXPECT_EQ(b.entries[1].deleted, c.deleted) << c.name;
    // Under the limit of 7, "Ann text" with its 8 bytes is refused as well, so the neighbours are
    // checked only where the limit lets them through.
    if (c.limits.max_text_bytes >= 8) {
      ASSERT_TRUE(b.entries[0].message) << c.name;
      ASSERT_TRUE(b.entries[2].message) << c.name;
      EXPECT_EQ(b.entries[0].message->text, "Ann text") << c.name;
      EXPECT_EQ(b.entries[2].message->text, "Cy text") << c.name;
    }
  }
}

TEST(JamBase, NotABaseIsNeitherReadNorWritten) {
  // A signature with nothing after it, a full 1024 bytes without the signature, and a signed
  // header of 1023 bytes, one short. The s suffix keeps the NUL inside the literal.
  for (const std::string& jhr : {"JAM\0"s, std::string(1024, 'x'), "JAM\0"s + std::string(1019, '\0')}) {
    MemoryFiles f;
    f[Part::kHeaders] = jhr;
    EXPECT_THROW(ReadAfter(f, 0, {}), BaseError);
    EXPECT_THROW(Append(f, Header("Jane", "1:2/3 1"), "x", kNow), BaseError);
    // Append has to refuse before its first write: the headers stay as they were and neither of
    // the other parts gains a byte.
    EXPECT_EQ(f[Part::kHeaders], jhr);
    EXPECT_EQ(f[Part::kText], "");
    EXPECT_EQ(f[Part::kIndex], "");
  }
}

// Files that fail their n-th write half-way through it, as a full disk does.
class FailingFiles final : public Files {
 public:
  FailingFiles(MemoryFiles& f, int fail_at) : f_(f), left_(fail_at) {}
  uint64_t Size(Part p) override { return f_.Size(p); }
  std::string Read(Part p, uint64_t o, size_t n) override { return f_.Read(p, o, n); }
  void Write(Part p, uint64_t o, std::string_view b) override {
    // Counted down before the test, so fail_at 1 fails the first write. Once past zero the count
    // goes negative and later writes succeed, which leaves Append able to put things back.
    if (--left_ == 0) {
      f_.Write(p, o, b.substr(0, b.size() / 2));
      throw pf::DosError(pf::dos::kDiskFull, "disk full");
    }
    f_.Write(p, o, b);
  }
  // Truncating does not count as a write and does not fail here.
  void Truncate(Part p, uint64_t size) override { f_.Truncate(p, size); }

 private:
  // Held by reference: the test looks into the same MemoryFiles after the failure, and it must
  // outlive this object.
  MemoryFiles& f_;
  int left_;
};

TEST(JamBase, AFailedAppendLeavesTheFilesAsTheyWere) {
  MemoryFiles before;
  Append(before, Header("Ann", "1:2/3 1"), "first", kNow);
  for (bool fresh : {false, true}) {
    // How many writes one Append makes, a new base needing one more. If Append comes to make
    // fewer, the last round fails for want of a throw; if more, raise these numbers or the later
    // writes go untested.
    const int writes = fresh ? 5 : 4;
    for (int n = 1; n <= writes; ++n) {
      MemoryFiles f = fresh ? MemoryFiles{} : before;
      FailingFiles failing(f, n);
      EXPECT_THROW(Append(failing, Header("Bea", "1:2/3 2"), "second", kNow), pf::DosError) << n;
      const MemoryFiles& want = fresh ? MemoryFiles{} : before;
      // Compares the bytes of all parts at once. A new base has to end up empty again, without
      // even a fixed header.
      EXPECT_EQ(f.bytes, want.bytes) << "fresh " << fresh << " failing write " << n;
    }
  }
}

TEST(JamSevenBit, TheLeastNumberFromOnWithNoByteOf0x80OrMore) {
  // A carry can make the next byte too large in turn: 0x7F80 would go to 0x8000, whose second byte
  // is 0x80, and so ends at 0x10000. The last case leaves 32 bits, hence the 64-bit type.
  const std::pair<uint64_t, uint64_t> cases[] = {
      {0, 0},
      {0x7F, 0x7F},
      {0x80, 0x100},
      {0x17F, 0x17F},
      {0x180, 0x200},
      {0x7F80, 0x10000},
      {0x8000, 0x10000},
      {0x10080, 0x10100},
      {0x7F7F80, 0x1000000},
      {0x7F7F7F7F, 0x7F7F7F7F},
      {0x7F7F7F80, 0x100000000},
  };
  for (auto [n, next] : cases) {
    EXPECT_EQ(NextSevenBit(n), next) << n;
    EXPECT_EQ(SevenBit(n), n == next) << n;
  }
}

// A number as the tosser reads it: each little-endian byte taken as a
// signed character.
int64_t AsTheTosserReads(std::string_view b, size_t at) {
  // A byte of 0x80 or more counts 256 too little in its place: 0x480 is stored as 80 04 00 00 and
  // read as -128 + 1024 = 896 instead of 1152. The result is right just when no byte has its top
  // bit set.
  int64_t v = 0;
  for (size_t i = 0; i < 4; ++i) v += static_cast<int64_t>(static_cast<signed char>(b[at + i])) << (8 * i);
  return v;
}

// Messages appended after headers and texts of every awkward length: the
// numbers the tosser needs come out right as it reads them, and every
// reader gets the message as it was given, the pad kludges aside.
TEST(JamSevenBit, TheTosserReadsTheAppendedMessageRight) {
  const struct {
    size_t header_end, text_end, subject, text;
  } cases[] = {
      {1024, 0, 10, 20},           // a new base: nothing to do
      {0x480, 0x480, 60, 200},     // low bytes of 0x80 and more everywhere
      {0x4F0, 0x7FF0, 120, 130},   // the text's place, past 32 KiB
      {0x8000, 0x8000, 127, 255},  // 32 KiB of filler, the most there is
      {0x47F, 0x17F, 30, 0x17F},
  };
  for (const auto& c : cases) {
    MemoryFiles f;
    Append(f, Header("first", "1:2/3 1"), "x", kNow);
    // The resize can also cut: the first message's header ends at 1139, so a header_end of 1024
    // removes it and leaves what looks like a new base. Its index record stays, which is why the
    // new message is number 2 and is read back with ReadAfter(f, 1).
    f[Part::kHeaders].resize(c.header_end, 'h');  // as if other messages were there
    f[Part::kText].resize(c.text_end, 't');
    MessageHeader h = Header("Jane", "21:1/100 2");
    h.subfields.push_back({field::kSubject, 0, std::string(c.subject, 's')});
    // The closing "\r" is part of c.text. A text of 200 bytes, 0xC8, cannot be stored at its own
    // length, so Append has to pad it to 0x100 or more.
    const std::string text = std::string(c.text - 1, 'b') + "\r";
    ASSERT_EQ(Append(f, h, text, kNow, Layout::kSevenBit), 2u);

    const std::string& jhr = f[Part::kHeaders];
    const int64_t at = AsTheTosserReads(f[Part::kIndex], 8 + 4);
    ASSERT_EQ(at, DecodeIndexRecord(f[Part::kIndex].substr(8)).header_offset) << c.header_end;
    DecodedHeader d = DecodeMessageHeader(std::string_view(jhr).substr(static_cast<size_t>(at)), 64 * 1024);
    ASSERT_TRUE(d.header) << d.reason;
    // The header's length counts its 76 fixed bytes, while the field at byte 8 counts the
    // subfields alone.
    EXPECT_EQ(AsTheTosserReads(jhr, static_cast<size_t>(at) + 8), static_cast<int64_t>(d.length - 76));
    EXPECT_EQ(AsTheTosserReads(jhr, static_cast<size_t>(at) + 60), d.header->text_offset) << c.text_end;
    EXPECT_EQ(AsTheTosserReads(jhr, static_cast<size_t>(at) + 64), d.header->text_length) << c.text;
    // Walks the subfields as a reader does: eight bytes of head, with the data length at byte 4,
    // then the data. One misread length would throw off the place of all that follow.
    size_t pos = static_cast<size_t>(at) + 76;
    for (const Subfield& sub : d.header->subfields) {
      EXPECT_EQ(AsTheTosserReads(jhr, pos + 4), static_cast<int64_t>(sub.data.size()));
      pos += 8 + sub.data.size();
    }

    Batch b = ReadAfter(f, 1, {});
    ASSERT_EQ(b.entries.size(), 1u);
    ASSERT_TRUE(b.entries[0].message) << b.entries[0].skipped;
    const Message& m = *b.entries[0].message;
    std::vector<Subfield> subs = m.header.subfields;
    // Padding may sit in a kludge subfield of its own. With it removed, the caller's subfields
    // must be there unchanged and in their order.
    std::erase_if(subs, [](const Subfield& s) { return s.id == field::kFtsKludge && s.data.starts_with("PAD:"); });
    EXPECT_EQ(subs, h.subfields);
    std::string got = m.text;
    // Padding of the text is a kludge line in front of it, ending at the first "\r". The test's
    // own text starts with "b", so it cannot be taken for one.
    if (got.starts_with("\x01PAD:")) got.erase(0, got.find('\r') + 1);
    EXPECT_EQ(got, text);
    // The filler header before it is a deleted message of no number.
    if (static_cast<size_t>(at) != c.header_end) {
      DecodedHeader filler = DecodeMessageHeader(std::string_view(jhr).substr(c.header_end), 64 * 1024);
      ASSERT_TRUE(filler.header) << filler.reason;
      EXPECT_EQ(filler.header->attribute, attr::kDeleted);
      // The filler reaches exactly to the new header, so a program stepping from header to header
      // arrives at the message. With header_end 0x480 the next seven-bit place is 0x500, a gap of
      // 128 bytes.
      EXPECT_EQ(c.header_end + filler.length, static_cast<size_t>(at));
    }
  }
}

TEST(JamSevenBit, AGapPastTheFillerLimitIsLeftAsItIs) {
  MemoryFiles f;
  Append(f, Header("first", "1:2/3 1"), "x", kNow);
  f[Part::kText].resize(0x7F7F80, 't');  // the next seven-bit place is 8 MiB on
  Append(f, Header("Jane", "21:1/100 2"), "text\r", kNow, Layout::kSevenBit);
  // Grown by the 5 bytes of "text\r" and no filler. The offset keeps its byte of 0x80, and
  // ReadAfter still finds the text there.
  EXPECT_EQ(f[Part::kText].size(), 0x7F7F80u + 5);
  Batch b = ReadAfter(f, 1, {});
  ASSERT_TRUE(b.entries.at(0).message);
  EXPECT_EQ(b.entries[0].message->header.text_offset, 0x7F7F80u);
}

// The base on disk, under its lock.
class JamDiskTest : public ::testing::Test {
 protected:
  // A path without extension; the base adds .jhr, .jdt, .jdx and .jlr itself.
  std::string Base() const { return dir_.path() + "/echo"; }
  test::TempDir dir_;
  // Waiting for the lock is charged to this clock, so its length can be checked to the
  // millisecond.
  pf::FakeClock clock_;
};

TEST_F(JamDiskTest, AppendCreatesTheBaseAndReadsBackWhatMemoryHolds) {
  EXPECT_EQ(AppendToBase(Base(), Header("Jane", "21:1/100 1"), "one\r", kNow, clock_, 1000), 1u);
  EXPECT_EQ(AppendToBase(Base(), Header("Joe", "21:1/100 2"), "two\r", kNow, clock_, 1000), 2u);
  // The same two appends in memory give the expected bytes, tying the disk files to the format the
  // tests above pin down.
  MemoryFiles mem;
  Append(mem, Header("Jane", "21:1/100 1"), "one\r", kNow);
  Append(mem, Header("Joe", "21:1/100 2"), "two\r", kNow);
  EXPECT_EQ(dir_.Read("echo.jhr"), mem[Part::kHeaders]);
  EXPECT_EQ(dir_.Read("echo.jdt"), mem[Part::kText]);
  EXPECT_EQ(dir_.Read("echo.jdx"), mem[Part::kIndex]);
  EXPECT_EQ(dir_.Read("echo.jlr"), "");
  auto b = ReadBaseAfter(Base(), 1, {}, clock_, 1000);
  ASSERT_TRUE(b);
  ASSERT_EQ(b->entries.size(), 1u);
  ASSERT_TRUE(b->entries[0].message);
  EXPECT_EQ(b->entries[0].message->text, "two\r");
  EXPECT_EQ(clock_.BlockedMs(), 0);  // the lock was free: no wait

  auto none = ReadBaseAfter(dir_.path() + "/nothing", 0, {}, clock_, 1000);
  // A missing base gives an empty batch. An empty optional is kept for a lock that could not be
  // had.
  ASSERT_TRUE(none);
  EXPECT_TRUE(none->entries.empty());
  EXPECT_FALSE(dir_.Exists("nothing.jhr"));  // reading creates nothing
}

TEST_F(JamDiskTest, AHeldLockIsWaitedForUpToTheBoundOnly) {
  ASSERT_TRUE(AppendToBase(Base(), Header("Jane", "21:1/100 1"), "one\r", kNow, clock_, 1000));
  const std::string jhr = dir_.Read("echo.jhr");
  // Both holders are in one process here. A classic record lock belongs to the process and would
  // not keep them apart, so this passes only with a lock that belongs to the open file.
  DiskBase other(Base(), pf::SpanFile::Mode::kExisting);  // another node, or the tosser
  ASSERT_TRUE(other.Lock(clock_, 0));
  const int64_t start = clock_.MonotonicMs();
  EXPECT_EQ(AppendToBase(Base(), Header("Joe", "21:1/100 2"), "two\r", kNow, clock_, 2000), std::nullopt);
  EXPECT_EQ(clock_.MonotonicMs() - start, 2000);
  // The wait is spent in steps of kLockRetryMs, with one block per step.
  EXPECT_EQ(clock_.BlockCalls(), 2000 / kLockRetryMs);
  // Reading takes the lock too, so a reader does not see an append half done.
  EXPECT_EQ(ReadBaseAfter(Base(), 0, {}, clock_, 300), std::nullopt);
  EXPECT_EQ(dir_.Read("echo.jhr"), jhr);  // nothing written without the lock
  other.Unlock();
  EXPECT_EQ(AppendToBase(Base(), Header("Joe", "21:1/100 2"), "two\r", kNow, clock_, 2000), 2u);
}

// The lock the tosser takes: a classic record lock of the .jhr's first byte,
// by another process. It keeps the door out, and the door's keeps it out.
TEST_F(JamDiskTest, TheToolsClassicLockAndTheDoorsExcludeEachOther) {
  ASSERT_TRUE(AppendToBase(Base(), Header("Jane", "21:1/100 1"), "one\r", kNow, clock_, 1000));
  const std::string jhr = Base() + ".jhr";
  // Hands the descriptor back open, because closing any descriptor of the file drops the process's
  // classic locks on it. F_SETLK does not wait: a lock held elsewhere gives -1 at once.
  auto classic = [&](short type, int cmd) {
    int fd = ::open(jhr.c_str(), O_RDWR);
    struct flock fl {};
    fl.l_type = type;
    fl.l_whence = SEEK_SET;
    fl.l_start = 0;
    fl.l_len = 1;
    int rc = ::fcntl(fd, cmd, &fl);
    return std::make_pair(fd, rc);
  };
  // One pipe each way: the child reports on from_child that it has tried the lock, and keeps it
  // until a byte comes on to_child.
  int to_child[2], from_child[2];
  ASSERT_EQ(::pipe(to_child), 0);
  ASSERT_EQ(::pipe(from_child), 0);
  pid_t pid = ::fork();
  ASSERT_GE(pid, 0);
  if (pid == 0) {
    auto [fd, rc] = classic(F_WRLCK, F_SETLK);
    char ok = rc == 0 ? 'y' : 'n';
    (void)!::write(from_child[1], &ok, 1);
    (void)!::read(to_child[0], &ok, 1);  // hold it until told
    ::close(fd);
    // Ends the child at once, without exit handlers or the fixture's teardown, which would remove
    // the directory the parent still uses.
    _exit(0);
  }
  char got = 0;
  // Blocks until the child has reported; otherwise the door might try before the lock is taken.
  ASSERT_EQ(::read(from_child[0], &got, 1), 1);
  ASSERT_EQ(got, 'y');
  DiskBase door(Base(), pf::SpanFile::Mode::kExisting);
  EXPECT_FALSE(door.Lock(clock_, 100));
  (void)!::write(to_child[1], "x", 1);
  int status = 0;
  ::waitpid(pid, &status, 0);
  // The child has been waited for, so its lock went with it and a single try with no waiting is
  // enough.
  EXPECT_TRUE(door.Lock(clock_, 0));
  // Now the door holds it: a tosser's try in another process fails.
  pid = ::fork();
  ASSERT_GE(pid, 0);
  // The exit code carries the answer: 0 if the lock was granted, 1 if it was refused, which is
  // what the parent expects.
  if (pid == 0) _exit(classic(F_WRLCK, F_SETLK).second == 0 ? 0 : 1);
  ::waitpid(pid, &status, 0);
  EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 1);
  door.Unlock();
  for (int fd : {to_child[0], to_child[1], from_child[0], from_child[1]}) ::close(fd);
}

TEST_F(JamDiskTest, OnlyRegularFilesAreOpened) {
  // A plain open of a FIFO for reading waits for a writer, so a base that opened one that way
  // would hang instead of throwing.
  ASSERT_EQ(::mkfifo((dir_.path() + "/fifo.jhr").c_str(), 0600), 0);
  ASSERT_EQ(::mkdir((dir_.path() + "/dir.jhr").c_str(), 0700), 0);
  // The link leads to an ordinary empty file, so the link itself is the one reason to refuse it.
  // The last check shows that nothing was written through it.
  dir_.Write("target", "");
  ASSERT_EQ(::symlink((dir_.path() + "/target").c_str(), (dir_.path() + "/link.jhr").c_str()), 0);
  const struct {
    const char* name;
    const char* what;
  } cases[] = {{"fifo", "is a FIFO"}, {"dir", "is a directory"}, {"link", "is a symbolic link"}};
  for (const auto& c : cases) {
    const std::string path = dir_.path() + "/" + c.name;
    try {
      AppendToBase(path, Header("Jane", "1:2/3 1"), "x", kNow, clock_, 0);
      ADD_FAILURE() << c.name << " was opened";
    } catch (const pf::DosError& e) {
      EXPECT_EQ(e.number(), pf::dos::kPathFileAccess) << c.name;
      EXPECT_NE(std::string(e.what()).find(c.what), std::string::npos) << e.what();
      // The error names the file with its extension, not the base path the caller gave.
      EXPECT_EQ(e.subject(), path + ".jhr");
    }
  }
  EXPECT_EQ(dir_.Read("target"), "");
}

}  // namespace
}  // namespace tw::jam
