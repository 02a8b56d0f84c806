// The wall's echomail messages: a saved board and an erase composed byte
// for byte, carried through a JAM base and read back, and every kind of
// hostile message from the network read into a board, an erase or a skip.
#include "board/net_message.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

namespace tw {
namespace {

NetConfig Config() {
  NetConfig c;
  // The result is dereferenced unchecked, so the literal has to be a valid address.
  c.address = *ftn::ParseAddress("21:1/100");
  c.bbs = "The Tack Room";
  c.area = "TACKWALL";
  c.base = "/spool/tackwall";
  return c;
}

// The first line is blank, so the subject has to come from the second. The serial equals the date
// and time in seconds since 1970: 20813 days make 1798243200, and 18780 seconds for 05:13 bring it
// to 1798261980, which is 0x6B2F4CDC.
NetPost Post() {
  NetPost p;
  p.owner = "Jane Caller";
  p.lines = {"", "   Hello from the Tack Room!", "", "", "", "", "  -- Jane"};
  p.date = {12, 26, 2026};
  p.time = {5, 13, 0};
  p.serial = 0x6B2F4CDC;
  return p;
}

// A std::string rather than the bare macro, so that a literal + kVersion joins text.
const std::string kVersion = TACKWALL_VERSION;

// Order is kept, and the comparisons below depend on it: the same subfields in another order would
// fail.
std::vector<jam::Subfield> Subs(std::vector<std::pair<uint16_t, std::string>> l) {
  std::vector<jam::Subfield> out;
  for (auto& [id, data] : l) out.push_back({id, 0, data});
  return out;
}

TEST(NetMessage, ABoardGoesOutAsLocalEchomailNotYetSent) {
  OutgoingMessage m = ComposeBoardMessage(Config(), Post());
  // The whole attribute is compared, so a stray kSent bit would fail here as well.
  EXPECT_EQ(m.header.attribute, jam::attr::kLocal | jam::attr::kTypeEcho);
  EXPECT_EQ(m.header.date_written, 0x6B2F4CDCu);
  EXPECT_EQ(m.header.date_processed, 0u);
  // The subject is the first non-blank line without its indent, and the MSGID is the address
  // followed by the serial as eight lower-case hex digits.
  EXPECT_EQ(m.header.subfields, Subs({
                                    {jam::field::kOAddress, "21:1/100"},
                                    {jam::field::kSenderName, "Jane Caller"},
                                    {jam::field::kReceiverName, "All"},
                                    {jam::field::kSubject, "Hello from the Tack Room!"},
                                    {jam::field::kMsgId, "21:1/100 6b2f4cdc"},
                                    {jam::field::kPid, "Tackwall " + kVersion},
                                }));
  // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
  // the C of CHRS is one. Of the five CRs after the greeting, the first ends its line and the
  // other four are the blank lines up to the signature.
  EXPECT_EQ(m.text,
            "\x01"
            "CHRS: CP437 2\r\x01TACKWALL: BOARD\r\r   Hello from the Tack Room!\r\r\r\r\r  -- Jane\r--- Tackwall " +
                kVersion + "\r * Origin: The Tack Room (21:1/100)\r");

  // As stored, blank-padded to 50 and the owner to 30: the same message.
  NetPost padded = Post();
  // Padding must be trimmed before composing, or the same board would give a different sender name
  // and text.
  padded.owner = "Jane Caller                   ";
  for (std::string& l : padded.lines) l.resize(50, ' ');
  OutgoingMessage same = ComposeBoardMessage(Config(), padded);
  EXPECT_EQ(same.header, m.header);
  EXPECT_EQ(same.text, m.text);
}

TEST(NetMessage, AnEraseNamesTheBoardAndRepliesToIt) {
  NetErasePost e;
  e.owner = "Jane Caller";
  // This is the erased board's own MSGID. It must turn up both in the TACKWALL kludge and in the
  // reply subfield, while the erase gets a MSGID from its own serial.
  e.board = *ftn::ParseMsgId("21:1/100 6b2f4cdc");
  e.board_subject = "Hello from the Tack Room!";
  e.date = {12, 27, 2026};
  e.time = {8, 0, 0};
  e.serial = 0x6B30B000;
  OutgoingMessage m = ComposeEraseMessage(Config(), e);
  EXPECT_EQ(m.header.attribute, jam::attr::kLocal | jam::attr::kTypeEcho);
  EXPECT_EQ(m.header.subfields, Subs({
                                    {jam::field::kOAddress, "21:1/100"},
                                    {jam::field::kSenderName, "Jane Caller"},
                                    {jam::field::kReceiverName, "All"},
                                    {jam::field::kSubject, "Erased: Hello from the Tack Room!"},
                                    {jam::field::kMsgId, "21:1/100 6b30b000"},
                                    {jam::field::kPid, "Tackwall " + kVersion},
                                    {jam::field::kReplyId, "21:1/100 6b2f4cdc"},
                                }));
  EXPECT_EQ(m.text,
            "\x01"
            "CHRS: CP437 2\r\x01TACKWALL: ERASE 21:1/100 6b2f4cdc\rJane Caller has erased this board from the "
            "wall:\rHello from the Tack Room!\r--- Tackwall " +
                kVersion + "\r * Origin: The Tack Room (21:1/100)\r");
}

// Composing and parsing are checked against each other here: what one writes, the other must read
// back unchanged after storage in a base held in memory.
TEST(NetMessage, ThroughABaseAndBack) {
  jam::MemoryFiles f;
  OutgoingMessage out = ComposeBoardMessage(Config(), Post());
  jam::Append(f, out.header, out.text, 0);
  NetErasePost e{"Jane Caller", *ftn::ParseMsgId("21:1/100 6b2f4cdc"), "Hello", {1, 1, 2027}, {0, 0, 0}, 7};
  out = ComposeEraseMessage(Config(), e);
  jam::Append(f, out.header, out.text, 0);
  jam::Batch b = jam::ReadAfter(f, 0, {});
  ASSERT_EQ(b.entries.size(), 2u);
  NetMessage board = ParseNetMessage(*b.entries[0].message);
  // The skip reason is fetched only if the check fails, so a board never reaches that std::get.
  ASSERT_TRUE(std::holds_alternative<NetBoard>(board)) << std::get<NetSkip>(board).reason;
  const NetBoard& nb = std::get<NetBoard>(board);
  EXPECT_EQ(nb.id.Key(), "21:1/100 6b2f4cdc");
  EXPECT_EQ(nb.owner, "Jane Caller");
  EXPECT_EQ(nb.bbs, "The Tack Room");
  // Leading blanks and empty lines survive the trip, since the layout of a board is part of it.
  EXPECT_EQ(nb.lines, Post().lines);
  EXPECT_EQ(nb.written, 0x6B2F4CDCu);
  NetMessage erase = ParseNetMessage(*b.entries[1].message);
  ASSERT_TRUE(std::holds_alternative<NetErase>(erase));
  EXPECT_EQ(std::get<NetErase>(erase).board.Key(), "21:1/100 6b2f4cdc");
  // Serial 7 is padded to eight digits in the key.
  EXPECT_EQ(std::get<NetErase>(erase).id.Key(), "21:1/100 00000007");
}

// A board from 21:1/101 as the network brought it, changed in one way per case.
jam::Message Incoming() {
  jam::Message m;
  m.number = 5;
  m.header.attribute = jam::attr::kTypeEcho | jam::attr::kSent;
  // The kludge arrives as a subfield here, while some cases below put it in the text instead. The
  // parser has to look in both places.
  m.header.subfields = Subs({{jam::field::kSenderName, "Bob"},
                             {jam::field::kMsgId, "21:1/101 00000010"},
                             {jam::field::kFtsKludge, "TACKWALL: BOARD"},
                             {jam::field::kSeenBy2d, "1/100 101"}});
  // The tear line, the origin line and the SEEN-BY after it must not become board lines: the
  // unchanged message yields just "line one" and "line two".
  m.text = "line one\rline two\r--- Other 1.0\r * Origin: Bob's Place (21:1/101)\rSEEN-BY: 1/100\r";
  return m;
}

// Replaces the first subfield with this id, or adds one if there is none. For kFtsKludge that
// means overwriting the TACKWALL kludge, so cases that need a second kludge beside it use
// push_back.
void SetSub(jam::Message& m, uint16_t id, const std::string& data) {
  for (jam::Subfield& f : m.header.subfields)
    if (f.id == id) {
      f.data = data;
      return;
    }
  m.header.subfields.push_back({id, 0, data});
}

void DropSub(jam::Message& m, uint16_t id) {
  std::erase_if(m.header.subfields, [&](auto& f) { return f.id == id; });
}

// Each case starts from a fresh Incoming() and changes it in one way, then expects either an exact
// skip reason or a board with exact contents. Rows that leave out the later fields expect Bob and
// Bob's Place unchanged.
TEST(NetMessage, HostileMessagesAreSanitisedOrSkipped) {
  using Change = std::function<void(jam::Message&)>;
  // The text is captured by value, because the returned function runs in the loop below, long
  // after the parameter t is gone.
  auto text = [](std::string t) { return [t](jam::Message& m) { m.text = t; }; };
  // The address must match the MSGID's, or every case using this would be skipped. It is 40 bytes
  // long, 6 for the tear line and 34 for the origin line, so the oversized case has 5000 + 1 + 40
  // = 5041.
  const std::string origin = "--- x\r * Origin: Bob's Place (21:1/101)\r";
  const struct {
    const char* name;
    Change change;
    std::string skip;                     // the reason, or empty for a board
    std::vector<std::string> lines = {};  // of the board, blank ones left off at the end
    // Expected names are those after cleaning and cutting: 30 characters for the owner and 40 for
    // the BBS, where "[5m" plus 37 N's fills the 40.
    std::string owner = "Bob", bbs = "Bob's Place";
  } cases[] = {
      {"as it came", [](jam::Message&) {}, "", {"line one", "line two"}},
      {"control bytes stripped", text("\x1b[2Jcle\x07\tar\r" + origin), "", {"[2Jclear"}},
      {"cut to 50 columns", text(std::string(60, 'x') + "\r" + origin), "", {std::string(50, 'x')}},
      {"seven lines at most", text("1\r2\r3\r4\r5\r6\r7\r8\r9\r" + origin), "", {"1", "2", "3", "4", "5", "6", "7"}},
      {"leading blank lines kept", text("\r\r  x\r\r\r" + origin), "", {"", "", "  x"}},
      {"LF and CR LF line ends", text("a\nb\r\nc\r--- x\n * Origin: Bob's Place (21:1/101)\n"), "", {"a", "b", "c"}},
      {"a caller's own tear and origin lines are text",
       text("---\r * Origin: fake (9:9/9)\r" + origin),
       "",
       {"---", " * Origin: fake (9:9/9)"}},
      {"no tear line", text("a\r * Origin: Bob's Place (21:1/101)\r"), "", {"a"}},
      {"kludges in the text", text("\x01PID: x\ra\r" + origin), "", {"a"}},
      {"UTF-8",
       [&](jam::Message& m) {
         m.text = "caf\xC3\xA9 \xE2\x94\x80\xF0\x9F\x98\x80 \xC3 x\r" + origin;
         SetSub(m, jam::field::kSenderName, "Bj\xC3\xB6rn");
         m.header.subfields.push_back({jam::field::kFtsKludge, 0, "CHRS: UTF-8 4"});
       },
       "",
       {"caf\x82 \xC4? ? x"},
       "Bj\x94rn"},
      {"UTF-8 that makes control glyphs",
       [&](jam::Message& m) {
         // Control bytes have to be stripped after the conversion: done before it, the 0x01 that
         // the conversion yields would end up on the board.
         m.text = "\xE2\x98\xBA smile\r" + origin;  // U+263A is code page 437's 0x01
         m.header.subfields.push_back({jam::field::kFtsKludge, 0, "CHRS: UTF-8 4"});
       },
       "",
       {" smile"}},
      {"Latin-1",
       [&](jam::Message& m) {
         // The same 0x82 as in the UTF-8 case, now from the single byte 0xE9. The CHRS kludge
         // decides how the bytes are read.
         m.text = "caf\xE9\r" + origin;
         m.header.subfields.push_back({jam::field::kFtsKludge, 0, "CHRS: LATIN-1 2"});
       },
       "",
       {"caf\x82"}},
      {"owner cleaned and cut",
       [](jam::Message& m) { SetSub(m, jam::field::kSenderName, "\x1b" + std::string(40, 'B')); },
       "",
       {"line one", "line two"},
       std::string(30, 'B')},
      {"BBS name cleaned and cut",
       text("a\r--- x\r * Origin: \x1b[5m" + std::string(50, 'N') + " (21:1/101)\r"),
       "",
       {"a"},
       "Bob",
       "[5m" + std::string(37, 'N')},
      {"no BBS name: its address", text("a\r * Origin: (21:1/101)\r"), "", {"a"}, "Bob", "21:1/101"},
      {"MSGID from the text",
       [](jam::Message& m) {
         // With the subfield gone, the MSGID can only come from the text. Its short serial 10 is
         // read as hex, so the key is still 00000010.
         DropSub(m, jam::field::kMsgId);
         m.text = "\x01MSGID: 21:1/101 10\r" + m.text;
       },
       "",
       {"line one", "line two"}},
      {"not a wall message", [](jam::Message& m) { DropSub(m, jam::field::kFtsKludge); },
       "not a wall message (no TACKWALL kludge)"},
      {"the wall's kludge twice",
       [](jam::Message& m) { m.text = "\x01TACKWALL: BOARD\r" + m.text; },
       "",
       {"line one", "line two"}},
      {"wall kludges that differ", [](jam::Message& m) { m.text = "\x01TACKWALL: ERASE 21:1/101 1\r" + m.text; },
       "TACKWALL kludges that differ"},
      {"an unknown wall kludge", [](jam::Message& m) { SetSub(m, jam::field::kFtsKludge, "TACKWALL: PAINT \x1b"); },
       "an unknown TACKWALL kludge ('PAINT')"},
      {"no MSGID", [](jam::Message& m) { DropSub(m, jam::field::kMsgId); },
       "no MSGID of an FTN address and a serial ('')"},
      {"a gated MSGID", [](jam::Message& m) { SetSub(m, jam::field::kMsgId, "<x@y.z> 1234abcd"); },
       "no MSGID of an FTN address and a serial ('<x@y.z> 1234abcd')"},
      {"no origin line", text("a\rb\r"), "no origin line"},
      {"an origin of another system", text("a\r * Origin: Bob's Place (21:1/102)\r"),
       "the origin line's 21:1/102 is not the MSGID's 21:1/101"},
      {"oversized", text(std::string(5000, 'x') + "\r" + origin), "a text of 5041 bytes, more than a board's 4096"},
      {"blank", text(" \r\x01\r\r\t\r" + origin), "a blank board"},
      {"no sender", [](jam::Message& m) { DropSub(m, jam::field::kSenderName); }, "no sender name"},
      {"a sender of control bytes", [](jam::Message& m) { SetSub(m, jam::field::kSenderName, "\x1b\x07 "); },
       "no sender name"},
      {"an erase of a board from elsewhere",
       [](jam::Message& m) { SetSub(m, jam::field::kFtsKludge, "TACKWALL: ERASE 21:1/100 6b2f4cdc"); },
       "an erase from 21:1/101 of a board from 21:1/100 (only the board's own BBS erases it)"},
      {"an erase naming nothing", [](jam::Message& m) { SetSub(m, jam::field::kFtsKludge, "TACKWALL: ERASE junk"); },
       "an erase naming no board ('junk')"},
  };
  for (const auto& c : cases) {
    jam::Message m = Incoming();
    c.change(m);
    NetMessage got = ParseNetMessage(m);
    // An empty reason marks a case that must give a board.
    if (!c.skip.empty()) {
      ASSERT_TRUE(std::holds_alternative<NetSkip>(got)) << c.name;
      EXPECT_EQ(std::get<NetSkip>(got).reason, c.skip) << c.name;
      continue;
    }
    ASSERT_TRUE(std::holds_alternative<NetBoard>(got)) << c.name << ": " << std::get<NetSkip>(got).reason;
    const NetBoard& b = std::get<NetBoard>(got);
    // The lines a case leaves out stay empty here, so the comparison also proves that nothing
    // extra follows them. A case may list seven at most.
    std::array<std::string, 7> want{};
    for (size_t i = 0; i < c.lines.size(); ++i) want[i] = c.lines[i];
    EXPECT_EQ(b.lines, want) << c.name;
    EXPECT_EQ(b.owner, c.owner) << c.name;
    EXPECT_EQ(b.bbs, c.bbs) << c.name;
    EXPECT_EQ(b.id.Key(), "21:1/101 00000010") << c.name;
  }

  // An erase from the board's own BBS is accepted even when the address is spelled differently:
  // the point 0, the domain and the upper-case F all drop out of the key, leaving 21:1/101
  // 0000000f.
  jam::Message erase = Incoming();
  SetSub(erase, jam::field::kFtsKludge, "TACKWALL: ERASE 21:1/101.0@fsxnet 0000000F");
  NetMessage got = ParseNetMessage(erase);
  ASSERT_TRUE(std::holds_alternative<NetErase>(got));
  EXPECT_EQ(std::get<NetErase>(got).board.Key(), "21:1/101 0000000f");
}

}  // namespace
}  // namespace tw
