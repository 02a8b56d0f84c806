// A caller who sends without end, on the fake clock: every byte the door
// reads moves the clock on, as a line faster than the door would. However
// the flood is made (telnet commands that bring no key, negotiation that
// calls for answers, bytes that are no keys), the door keeps supervising the
// session: the time limit, the idle time-out and the sysop's keys end it at
// their time, its queued output stays bounded, and the ANSI probe and the
// character-set question give up when their time is up.
#include <gtest/gtest.h>

#include <algorithm>
#include <memory>
#include <string>
#include <vector>

#include "door/door.h"
#include "platform/line/line_fd.h"
#include "platform/line/telnet.h"
#include "support/harness.h"

namespace tw::test {
namespace {

using namespace pf::telnet;

std::string Bytes(std::initializer_list<int> bytes) {
  std::string out;
  for (int b : bytes) out += static_cast<char>(b);
  return out;
}

const std::string kWontTimingMark = Bytes({kIac, kWont, kTimingMark});

// The caller's side of the flood: `pattern` over and over, `per_ms` bytes to
// a millisecond. A caller who reads takes every byte sent at once; one who
// does not leaves it queued. After `most` bytes the caller hangs up, so that
// a door that never stops reading still comes to an end (a carrier loss,
// which the tests tell from the ends they expect).
struct Flood {
  pf::FakeClock& clock;
  std::string pattern;
  int per_ms = 1;
  uint64_t most = 0;
  bool reads = true;

  uint64_t read = 0;
  std::string queued{};
  uint64_t sent = 0;
  size_t most_queued = 0;
  // WONT TIMING-MARK answers: queued now, queued at most at once, and all.
  size_t queued_marks = 0, most_marks = 0, marks = 0;

  bool Gone() const { return read >= most; }
  int Next() {
    if (Gone()) return -1;
    const auto b = static_cast<unsigned char>(pattern[read++ % pattern.size()]);
    if (read % static_cast<uint64_t>(per_ms) == 0) clock.Advance(1);
    return b;
  }
  void Take() {
    if (!reads) return;
    sent += queued.size();
    queued.clear();
    queued_marks = 0;
  }
};

// One opening of the flood's line (the door closes and opens its line again
// while the caller is idle).
class FloodLine final : public pf::Line {
 public:
  explicit FloodLine(Flood& f) : f_(f) {}
  bool DataWaiting() override { return !Lost(); }
  int ReadByte() override { return f_.Next(); }
  void Send(std::string_view text) override {
    if (Lost()) return;
    f_.queued.append(text);
    f_.most_queued = std::max(f_.most_queued, f_.queued.size());
    if (text == kWontTimingMark) {
      ++f_.marks;
      f_.most_marks = std::max(f_.most_marks, ++f_.queued_marks);
    }
    f_.Take();
  }
  void FlushOutput() override { f_.Take(); }
  size_t QueuedOutput() const override { return f_.queued.size(); }
  uint64_t OutputTaken() const override { return f_.sent; }
  bool OutputHeld() const override { return f_.queued.size() >= 16 * 1024; }
  bool CarrierLost() override { return Lost(); }
  // As the descriptor line: at most 64 KiB thrown away at once.
  void FlushInput() override {
    for (int n = 0; n < 64 * 1024 && f_.Next() >= 0; ++n) {
    }
  }
  bool Pending() const override { return !f_.Gone(); }
  int PollFd() const override { return -1; }
  bool CarrierEvent() const override { return event_; }
  void ClearCarrierEvent() override { event_ = false; }
  // As the descriptor line: what the caller has not taken is dropped.
  void Close() override {
    f_.queued.clear();
    f_.queued_marks = 0;
  }

 private:
  bool Lost() {
    if (f_.Gone()) event_ = true;
    return f_.Gone();
  }
  Flood& f_;
  bool event_ = false;
};

class FloodOpener final : public pf::LineOpener {
 public:
  FloodOpener(Flood& f, bool telnet) : f_(f), telnet_(telnet) {}
  pf::LineOpenResult Open(const pf::LineRequest&) override {
    pf::LineOpenResult r;
    r.line = std::make_unique<FloodLine>(f_);
    if (telnet_) {
      r.line = pf::MakeTelnetLine(std::move(r.line), parser_, first_);
      first_ = false;
    }
    return r;
  }

 private:
  Flood& f_;
  bool telnet_;
  bool first_ = true;
  std::shared_ptr<pf::TelnetParser> parser_ = std::make_shared<pf::TelnetParser>();
};

const std::string kNops = Bytes({kIac, kNop});
const std::string kTimingMarks = Bytes({kIac, kDo, kTimingMark});
// ECHO turned off and on again: each a change, each answered.
const std::string kEchoToggles = Bytes({kIac, kDont, kEcho, kIac, kDo, kEcho});

// A remote session on the flood's line.
struct Flooded {
  Flooded(const std::string& pattern, bool telnet, int per_ms, bool reads, int64_t most_ms)
      : flood{h.clock, pattern, per_ms, static_cast<uint64_t>(most_ms) * static_cast<uint64_t>(per_ms), reads},
        s(h.Remote()) {
    s.format = tw::DropFormat::kGtUserBbs;  // a drop file that is not written back
    s.bbs.BbsName = "Test BBS";
    h.machine.opener = std::make_unique<FloodOpener>(flood, telnet);
    h.machine.line = h.machine.opener->Open({.port = 1}).line;
  }
  ~Flooded() {
    // Its lines go before the flood they read.
    h.machine.line.reset();
    h.machine.opener.reset();
  }
  bool ScreenShows(const std::string& text) const {
    for (int row = 1; row <= 23; ++row)
      if (h.Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  Harness h;
  Flood flood;
  DoorSession& s;
};

constexpr int64_t kTenMinutes = 10 * 60 * 1000;
const std::string kExpired = "Sorry, but your time has expired!";
const std::string kIdle = "Keyboard timeout after 2.0 minutes . . .";
const std::string kThanks = "Thank you for using Tackwall";

struct SupervisionCase {
  const char* what;
  std::string pattern;
  bool telnet;
  int per_ms;
  bool reads;            // the caller takes the door's output
  int minutes_left;      // 2: the time limit falls within the first minute
  int keyboard_timeout;  // seconds
  bool sysop_f8;         // the sysop presses F8 five seconds in
  std::string shown;     // the end the screen shows
  int64_t most_ms;       // the end comes within this much of the flood
};

// Started at 14:05:09 with 2 minutes left, the caller has 1 left at 14:06,
// which the first half-minute refresh that a pass meets shows (the idle
// line's re-openings wait through 14:06:00): the end by 14:06:30, and its
// waits.
constexpr int64_t kLimitMs = 81 * 1000 + 5000;
// The idle time-out at 121 seconds, the message held 3 seconds.
constexpr int64_t kIdleMs = 121 * 1000 + 5000;
// The sysop's key 5 seconds in.
constexpr int64_t kKeyMs = 5 * 1000 + 1000;

TEST(Flood, SupervisionGoesOnUnderEveryFlood) {
  const SupervisionCase cases[] = {
      {"telnet NOPs: the time limit", kNops, true, 10, true, 2, 300, false, kExpired, kLimitMs},
      {"telnet NOPs: the idle time-out", kNops, true, 10, true, 60, 120, false, kIdle, kIdleMs},
      {"telnet NOPs: the sysop's F8", kNops, true, 10, true, 60, 300, true, kThanks, kKeyMs},
      {"telnet timing marks, nothing read: the time limit", kTimingMarks, true, 10, false, 2, 300, false, kExpired,
       kLimitMs},
      {"telnet ECHO off and on, nothing read: the time limit", kEchoToggles, true, 10, false, 2, 300, false, kExpired,
       kLimitMs},
      {"NULs on a plain line: the sysop's F8", std::string(1, '\0'), false, 2, true, 60, 300, true, kThanks, kKeyMs},
  };
  for (const SupervisionCase& c : cases) {
    SCOPED_TRACE(c.what);
    Flooded f(c.pattern, c.telnet, c.per_ms, c.reads, kTenMinutes);
    f.s.supervision.MinutesLeft = static_cast<int16_t>(c.minutes_left);
    f.s.supervision.KeyboardTimeout = static_cast<int16_t>(c.keyboard_timeout);
    DoorRecomputeTime(f.s);
    if (c.sysop_f8) f.h.keys->Wait(5).Press(pf::key::kF8);
    const int64_t start = f.h.clock.MonotonicMs();
    EXPECT_EQ(f.h.Ends([&] { DoorInput(f.s, {.row = 5, .col = 1}); }), 0);
    EXPECT_TRUE(f.ScreenShows(c.shown));
    EXPECT_FALSE(f.flood.Gone()) << "the flood ran dry first";
    // The flood's answers add at most the held queue's worth to what the
    // door sends of itself (the end's message and goodbye among it).
    EXPECT_LE(f.h.clock.MonotonicMs() - start, c.most_ms);
    EXPECT_LE(f.flood.most_queued, 16u * 1024 + 1024);
    EXPECT_EQ(f.s.term.InputTyped, "");  // nothing of the flood was a key
  }
}

// A TIMING-MARK answered while the output is still going out coalesces with
// the requests after it: a caller who never reads gets one answer queued.
TEST(Flood, TimingMarksFromACallerWhoNeverReadsQueueOneAnswer) {
  Flooded f(kTimingMarks, true, 10, false, kTenMinutes);
  f.s.supervision.MinutesLeft = 2;
  DoorRecomputeTime(f.s);
  EXPECT_EQ(f.h.Ends([&] { DoorInput(f.s, {.row = 5, .col = 1}); }), 0);
  EXPECT_GT(f.flood.read, 100000u);  // bytes of requests
  EXPECT_GE(f.flood.marks, 1u);
  EXPECT_EQ(f.flood.most_marks, 1u);
}

struct ProbeCase {
  const char* what;
  std::string pattern;
  bool telnet;
  const char* charset;  // TACKWALL_CHARSET
  int16_t ansi;         // AnsiDetected afterwards
  int64_t most_ms;      // the probe and the question end within this much
};

// Both questions give up when their time is up, however much keeps coming:
// two probes of 2 seconds (and what they read and flush), the character-set
// question's 2 seconds.
TEST(Flood, TheTerminalQuestionsEndInTheirTime) {
  const int64_t probe = pf::TicksToMs(2 * 18);
  const int64_t flush = 64 * 1024 / 1000 + 1;  // 64 KiB thrown away at 1000 bytes a millisecond
  const ProbeCase cases[] = {
      {"plain bytes that never answer", "x", false, "", 0, 2 * (flush + probe + 500)},
      {"telnet NOPs that never answer", kNops, true, "", 0, 2 * (flush + probe + 500)},
      {"an answer in the flood, then no report to the question", "[" + std::string(99, 'x'), false, "auto", -1,
       flush + probe + 3 * flush + 2000},
      {"an answer in a telnet flood, then no report to the question", "[" + kNops, true, "auto", -1,
       flush + probe + 3 * flush + 2000},
  };
  for (const ProbeCase& c : cases) {
    SCOPED_TRACE(c.what);
    Flooded f(c.pattern, c.telnet, 1000, true, 60 * 1000);
    f.h.env["TACKWALL_CHARSET"] = c.charset;
    f.s.term.AnsiDetected = false;
    const int64_t start = f.h.clock.MonotonicMs();
    EXPECT_EQ(f.h.Ends([&] { DoorDetectTerminal(f.s); }), -1);
    EXPECT_EQ(f.s.term.AnsiDetected, c.ansi != 0);
    EXPECT_FALSE(f.s.term.CallerUtf8);
    EXPECT_LE(f.h.clock.MonotonicMs() - start, c.most_ms);
    EXPECT_FALSE(f.flood.Gone()) << "the flood ran dry first";
  }
}

}  // namespace
}  // namespace tw::test
