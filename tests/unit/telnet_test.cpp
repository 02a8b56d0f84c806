// The telnet parser as tables: bytes received in, the caller's bytes and the
// answers out, and which options are on afterwards. Every case is also fed
// split at each byte boundary and one byte at a time, with the same result.
#include "platform/line/telnet.h"

#include <gtest/gtest.h>

#include <set>
#include <string>
#include <vector>

namespace pf {
namespace {

using namespace telnet;

// Bytes from a list of numbers and texts.
struct B {
  std::string s;
  // Each number becomes one byte, so 0xff arrives as the char with that bit pattern whether or not
  // char is signed. A zero is kept as well: {'\r', 0} gives a two-byte string.
  B(std::initializer_list<int> bytes) {
    for (int b : bytes) s += static_cast<char>(b);
  }
  // This form stops at the first NUL of the text, so a part that needs a zero byte has to be
  // written as a list of numbers.
  B(const char* text) : s(text) {}
  B(std::string text) : s(std::move(text)) {}
};
// The outer braces hold the list of parts and each inner pair makes one part, so {"a", {kIac,
// kIac}, "b"} gives four bytes. A text part and a number part can be mixed because each converts
// to B.
std::string Cat(std::initializer_list<B> parts) {
  std::string out;
  for (const B& p : parts) out += p.s;
  return out;
}

constexpr int kTtype = 24, kNaws = 31, kLinemode = 34, kNewEnviron = 39, kStatus = 5;

struct Case {
  const char* name;
  bool started;  // the door sent its opening offers first
  std::string in;
  std::string data;
  // Holds what Push appends and nothing else. The opening offers are returned by Start and
  // compared in Fresh, so they don't appear here even when started is true.
  std::string replies;
  // These are complete sets: Check asks about every option from 0 to 255, so an option that is on
  // but not listed fails the case too.
  std::set<int> door_on, client_on;
  bool in_command = false;  // still inside a command at the end
};

// The order counts, since Fresh compares the whole string: the echo offer comes first, then
// go-ahead suppressed.
const std::string kOffers = Cat({{kIac, kWill, kEcho, kIac, kWill, kSuppressGoAhead}});

// Each row gives the exact output, so a missing answer and a surplus one both fail. In the row
// where an offer is taken and then switched off, DO ECHO meets the door's own pending offer and
// gets no answer, the first DONT ECHO gets one WONT, and the second finds the option off already
// and gets none. A new row is picked up by the whole, split and byte-by-byte runs without further
// work, so it must hold for any way of cutting its input.
std::vector<Case> Cases() {
  return {
      {"plain text passes", false, "Hello, wall!", "Hello, wall!", "", {}, {}},
      {"every byte but IAC passes",
       false,
       Cat({{0x01, 0x1b, '[', 'A', 0x7f, 0x80, 0xfe}}),
       Cat({{0x01, 0x1b, '[', 'A', 0x7f, 0x80, 0xfe}}),
       "",
       {},
       {}},
      {"IAC IAC is 0xFF",
       false,
       Cat({"a", {kIac, kIac}, "b", {kIac, kIac, kIac, kIac}}),
       Cat({"a", {0xff}, "b", {0xff, 0xff}}),
       "",
       {},
       {}},
      {"CR NUL and CR LF are CR", false, Cat({"x", {'\r', 0}, "y", {'\r', '\n'}, "z"}), "x\ry\rz", "", {}, {}},
      {"CR before anything else stays, and so does the next byte",
       false,
       Cat({{'\r', 'a', '\r', '\r', 0, '\r'}}),
       "\ra\r\r\r",
       "",
       {},
       {}},
      {"LF and NUL on their own pass", false, Cat({{'\n', 0, 'q'}}), Cat({{'\n', 0, 'q'}}), "", {}, {}},
      {"a NUL after CR IAC IAC is kept", false, Cat({{'\r', kIac, kIac, 0}}), Cat({{'\r', 0xff, 0}}), "", {}, {}},
      {"negotiation inside text is taken out",
       false,
       Cat({"ab", {kIac, kDo, kEcho}, "cd"}),
       "abcd",
       Cat({{kIac, kWill, kEcho}}),
       {kEcho},
       {}},
      {"the client takes the offers: nothing more is said",
       true,
       Cat({{kIac, kDo, kEcho, kIac, kDo, kSuppressGoAhead}}),
       "",
       "",
       {kEcho, kSuppressGoAhead},
       {}},
      {"the client refuses an offer: not answered",
       true,
       Cat({{kIac, kDont, kEcho, kIac, kDo, kSuppressGoAhead}}),
       "",
       "",
       {kSuppressGoAhead},
       {}},
      {"an offer taken, then switched off: acknowledged once",
       true,
       Cat({{kIac, kDo, kEcho, kIac, kDont, kEcho, kIac, kDont, kEcho}}),
       "",
       Cat({{kIac, kWont, kEcho}}),
       {},
       {}},
      {"a request for what is on is not answered",
       true,
       Cat({{kIac, kDo, kEcho, kIac, kDo, kEcho, kIac, kDo, kEcho}}),
       "",
       "",
       {kEcho},
       {}},
      {"options the door does not use are refused once",
       false,
       Cat({{kIac, kWill, kTtype, kIac, kWill, kNaws, kIac, kDo, kLinemode, kIac, kDo, kStatus,
             kIac, kWill, kTtype, kIac, kWill, kNaws, kIac, kDo, kLinemode, kIac, kDo, kStatus}}),
       "",
       Cat({{kIac, kDont, kTtype, kIac, kDont, kNaws, kIac, kWont, kLinemode, kIac, kWont, kStatus}}),
       {},
       {}},
      {"the client may echo for itself no more than the door lets it",
       false,
       Cat({{kIac, kWill, kEcho, kIac, kWill, kEcho}}),
       "",
       Cat({{kIac, kDont, kEcho}}),
       {},
       {}},
      {"go-ahead suppressed and binary, either way, are taken",
       false,
       Cat({{kIac, kWill, kSuppressGoAhead, kIac, kWill, kBinary, kIac, kDo, kBinary, kIac, kWill, kBinary}}),
       "",
       Cat({{kIac, kDo, kSuppressGoAhead, kIac, kDo, kBinary, kIac, kWill, kBinary}}),
       {kBinary},
       {kSuppressGoAhead, kBinary}},
      {"the client switches binary off again",
       false,
       Cat({{kIac, kWill, kBinary, kIac, kWont, kBinary, kIac, kWont, kBinary}}),
       "",
       Cat({{kIac, kDo, kBinary, kIac, kDont, kBinary}}),
       {},
       {}},
      {"off for what is off is not answered", false, Cat({{kIac, kWont, kNaws, kIac, kDont, kEcho}}), "", "", {}, {}},
      {"every timing mark is answered",
       false,
       Cat({{kIac, kDo, kTimingMark, 'k', kIac, kDo, kTimingMark}}),
       "k",
       Cat({{kIac, kWont, kTimingMark, kIac, kWont, kTimingMark}}),
       {},
       {}},
      {"a subnegotiation is taken out with all it holds",
       false,
       Cat({"x", {kIac, kSb, kTtype, 0}, "xterm\r\n", {kIac, kSe}, "y"}),
       "xy",
       "",
       {},
       {}},
      {"IAC IAC inside a subnegotiation does not end it",
       false,
       Cat({{kIac, kSb, kNaws, 0, 80, kIac, kIac, 24, kIac, kSe}, "k"}),
       "k",
       "",
       {},
       {}},
      {"keys typed inside a subnegotiation never come out",
       false,
       Cat({{kIac, kSb, kNewEnviron, 0}, "w\rq\r", {kIac, kSe}}),
       "",
       "",
       {},
       {}},
      {"a subnegotiation never closed ends at the next command",
       false,
       Cat({{kIac, kSb, kTtype, 0}, "vt100", {kIac, kDo, kEcho}, "ok"}),
       "ok",
       Cat({{kIac, kWill, kEcho}}),
       {kEcho},
       {}},
      {"the other commands are dropped",
       false,
       Cat({"a",
            {kIac, kNop, kIac, kGa, kIac, kAyt, kIac, kIp, kIac, kBrk, kIac, kDm, kIac, kEc, kIac, kEl, kIac, kAo},
            "b",
            {kIac, kSe, kIac, 200},
            "c"}),
       "abc",
       "",
       {},
       {}},
      {"an IAC at the end waits for its command", false, Cat({"z", {kIac}}), "z", "", {}, {}, true},
      {"a verb at the end waits for its option", false, Cat({{kIac, kWill}}), "", "", {}, {}, true},
      {"a subnegotiation at the end swallows what is there",
       false,
       Cat({{kIac, kSb, kNaws}, "abc"}),
       "",
       "",
       {},
       {},
       true},
      // What a netkit or inetutils telnet answers to the door's offers, the
      // ANSI probe's answer and a typed line right behind it.
      {"a telnet client's start",
       true,
       Cat({{kIac, kDo,   kEcho,       kIac, kDo,   kSuppressGoAhead,
             kIac, kWill, kTtype,      kIac, kWill, kNaws,
             kIac, kWill, kNewEnviron, kIac, kSb,   kNaws,
             0,    80,    0,           25,   kIac,  kSe},
            "\x1b[25;80R",
            {kIac, kWill, kSuppressGoAhead},
            "w",
            {'\r', 0}}),
       "\x1b[25;80Rw\r",
       Cat({{kIac, kDont, kTtype, kIac, kDont, kNaws, kIac, kDont, kNewEnviron, kIac, kDo, kSuppressGoAhead}}),
       {kEcho, kSuppressGoAhead},
       {kSuppressGoAhead}},
  };
}

// Push adds to the end of these strings and doesn't clear them, so one Result can gather the
// output of several calls.
struct Result {
  std::string data, replies;
};

// The checks are EXPECTs, so one wrong row doesn't stop the rows after it. The text in how tells
// which way of feeding the bytes failed.
void Check(const Case& c, TelnetParser& p, const Result& r, const std::string& how) {
  EXPECT_EQ(r.data, c.data) << c.name << " (" << how << ")";
  EXPECT_EQ(r.replies, c.replies) << c.name << " (" << how << ")";
  // The counter is an int because a uint8_t would wrap from 255 to 0 and the loop would not end.
  for (int opt = 0; opt < 256; ++opt) {
    const auto o = static_cast<uint8_t>(opt);
    EXPECT_EQ(p.DoorWill(o), c.door_on.count(opt) == 1) << c.name << " door " << opt;
    EXPECT_EQ(p.ClientWill(o), c.client_on.count(opt) == 1) << c.name << " client " << opt;
  }
  // Tells a finished stream from one cut inside a command, which can look the same in data and
  // replies: "z" followed by a lone IAC yields just "z", yet the parser is still waiting.
  EXPECT_EQ(p.InCommand(), c.in_command) << c.name << " (" << how << ")";
}

// Whether Start has run changes the answers: DO ECHO to a parser that has offered nothing is a
// request and gets WILL ECHO, while after Start it is the reply to an offer and gets silence.
TelnetParser Fresh(const Case& c) {
  TelnetParser p;
  if (c.started) {
    // An ASSERT would not compile here, because it returns without a value and this function
    // returns a parser.
    EXPECT_EQ(p.Start(), kOffers);
  }
  return p;
}

TEST(Telnet, Table) {
  for (const Case& c : Cases()) {
    // The parser remembers its options and any half-read command between calls, so every case
    // needs one of its own.
    TelnetParser p = Fresh(c);
    Result r;
    p.Push(c.in, r.data, r.replies);
    Check(c, p, r, "whole");
  }
}

TEST(Telnet, TableSplitAtEveryByteBoundary) {
  for (const Case& c : Cases()) {
    // Both ends are included, so the first and last rounds push an empty half, which must change
    // nothing. A cut between CR and NUL makes the parser remember the CR across calls, and a cut
    // after IAC WILL makes it remember the verb.
    for (size_t at = 0; at <= c.in.size(); ++at) {
      TelnetParser p = Fresh(c);
      Result r;
      p.Push(std::string_view(c.in).substr(0, at), r.data, r.replies);
      p.Push(std::string_view(c.in).substr(at), r.data, r.replies);
      Check(c, p, r, "split at " + std::to_string(at));
    }
    TelnetParser p = Fresh(c);
    Result r;
    // With one byte a call the parser never sees what comes next, so whatever it needs to know
    // must be kept in its own state.
    for (char b : c.in) p.Push(static_cast<uint8_t>(b), r.data, r.replies);
    Check(c, p, r, "byte by byte");
  }
}

// The CR goes out as soon as it comes: an Enter is never held back waiting
// for the NUL or LF that may follow it.
TEST(Telnet, CarriageReturnIsNotHeldBack) {
  TelnetParser p;
  std::string data, replies;
  p.Push('\r', data, replies);
  EXPECT_EQ(data, "\r");
  p.Push('\0', data, replies);
  p.Push('\r', data, replies);
  // One comparison covers two steps: the NUL added nothing, and the second CR came out at once.
  // Had the NUL passed, there would be three bytes here.
  EXPECT_EQ(data, "\r\r");
  p.Push('\n', data, replies);
  EXPECT_EQ(data, "\r\r");
}

// Two doors' worth of the same parser answering each other: each answer is
// answered at most once, so the exchange dies out.
TEST(Telnet, TwoPartiesNeverAnswerEachOtherForEver) {
  // Both sides open with the same two offers. In the first round each answers DONT ECHO and DO
  // SUPPRESS-GO-AHEAD; in the second each takes those as replies to its own offers and says
  // nothing, so both strings are empty after two rounds.
  TelnetParser a, b;
  std::string to_b = a.Start(), to_a = b.Start();
  int rounds = 0;
  // The limit of ten turns an endless exchange into a failed test instead of a hanging one.
  while ((!to_a.empty() || !to_b.empty()) && rounds < 10) {
    std::string data, from_a, from_b;
    // Both pushes append to the same data string, so the one check below covers both sides.
    b.Push(to_b, data, from_b);
    a.Push(to_a, data, from_a);
    EXPECT_EQ(data, "");
    // The answers are handed over after both sides have read, so each round delivers what was said
    // in the round before.
    to_b = from_a;
    to_a = from_b;
    ++rounds;
  }
  EXPECT_LT(rounds, 10);
  // Each refuses the other's echo, and each takes the other's go-ahead
  // suppressed.
  for (const TelnetParser* p : {&a, &b}) {
    EXPECT_FALSE(p->DoorWill(kEcho));
    EXPECT_FALSE(p->ClientWill(kEcho));
    EXPECT_TRUE(p->DoorWill(kSuppressGoAhead));
    EXPECT_TRUE(p->ClientWill(kSuppressGoAhead));
  }
}

// Escape changes no byte but 0xFF: the neighbouring 0xfe, a NUL and a CR LF pair go through as
// they are.
TEST(Telnet, EscapeDoublesEveryIac) {
  struct {
    std::string in, out;
  } const cases[] = {
      {"", ""},
      {"plain \r\n text", "plain \r\n text"},
      {Cat({"a", {0xff}, "b"}), Cat({"a", {0xff, 0xff}, "b"})},
      {Cat({{0xff, 0xff}}), Cat({{0xff, 0xff, 0xff, 0xff}})},
      {Cat({{0xfe, 0xfb, 0x00}}), Cat({{0xfe, 0xfb, 0x00}})},
  };
  for (const auto& c : cases) {
    EXPECT_EQ(TelnetParser::Escape(c.in), c.out) << testing::PrintToString(c.in);
  }
  // What the door sends comes back as it was through a parser at the far end.
  std::string all;
  // In rising order CR is followed by 0x0E, not by LF or NUL, so the far parser has no reason to
  // drop a byte. Text holding CR LF would not come back whole, since Escape leaves the pair alone
  // and the parser reduces it to CR.
  for (int b = 0; b < 256; ++b) all += static_cast<char>(b);
  TelnetParser far;
  std::string data, replies;
  far.Push(TelnetParser::Escape(all), data, replies);
  EXPECT_EQ(data, all);
  // Had a single 0xFF got through, the parser would have taken it for the start of a command.
  EXPECT_EQ(replies, "");
}

}  // namespace
}  // namespace pf
