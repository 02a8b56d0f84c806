// The time of day stepping under a session (daylight saving back and
// forward, an NTP step, either way across midnight) while the monotonic
// clock runs on: the door times everything as it would have without the
// step, and only the status clock shows the new time of day.
#include <gtest/gtest.h>

#include <fstream>
#include <functional>
#include <sstream>
#include <string>
#include <vector>

#include "door/door.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

const InputRequest kLine{.row = 5, .col = 1};
constexpr int64_t kMinute = 60 * 1000, kHour = 60 * kMinute;

struct Step {
  const char* what;
  pf::Date date;
  pf::TimeOfDay start;
  int64_t step_ms;
};

// Each starts half a minute before the step, as the clocks change at 02:00.
const Step kSteps[] = {
    {"daylight saving ends: 02:00 back to 01:00", {11, 1, 2026}, {1, 59, 30}, -kHour},
    {"daylight saving begins: 02:00 on to 03:00", {3, 8, 2026}, {1, 59, 30}, kHour},
    {"back across midnight", {1, 1, 2027}, {0, 0, 30}, -2 * kMinute},
    {"on across midnight", {12, 31, 2026}, {23, 59, 30}, 20 * kMinute},
    {"an NTP step back", {5, 17, 1996}, {14, 4, 30}, -10 * 1000},
    {"an NTP step on", {5, 17, 1996}, {14, 4, 30}, 10 * 1000},
};

// A caller waiting at a prompt, and what the door did meanwhile.
struct Waited {
  int ended = -1;  // the session end's exit code, -1 when the input returned
  std::string result, sent;
  std::vector<std::string> rows;  // the local screen, rows 1 to 25
  int64_t elapsed_ms = 0;         // on the monotonic clock
  size_t reopenings = 0;          // of the idle caller's line
  int16_t time_left = 0;
};

// script: what the caller does; the step (when given) comes 30 seconds into
// the wait, just as the status rows are redrawn.
Waited Wait(const Step& at, const Step* step, int16_t minutes_left, const std::function<void(Harness&)>& script) {
  Harness h(at.date, at.start);
  DoorSession& s = h.Remote();
  s.format = tw::DropFormat::kGtUserBbs;  // a drop file that is not written back
  s.supervision.MinutesLeft = minutes_left;
  DoorRecomputeTime(s);
  script(h);
  if (step != nullptr) h.clock.StepAfter(30 * 1000, step->step_ms);
  const int64_t before = h.clock.MonotonicMs();
  const size_t opened = h.opener->requests.size();
  Waited w;
  w.ended = h.Ends([&] { DoorInput(s, kLine); });
  w.result = s.term.InputTyped;
  w.sent = h.line->Sent();
  for (int r = 1; r <= 25; ++r) w.rows.push_back(h.Row(r));
  w.elapsed_ms = h.clock.MonotonicMs() - before;
  w.reopenings = h.opener->requests.size() - opened;
  w.time_left = s.supervision.TimeLeft;
  return w;
}

std::string HhMmAfter(pf::TimeOfDay t, int64_t ms) {
  const int64_t day = 86400;
  const int64_t sec = ((pf::SecondOf(t) + ms / 1000) % day + day) % day;
  return pf::HhMm({static_cast<int>(sec / 3600), static_cast<int>(sec / 60 % 60), static_cast<int>(sec % 60)});
}

// Whatever the caller does, a stepped session sends the same bytes, shows
// the same screen and ends at the same moment as the one without the step;
// the status clock alone, drawn at the redraw before the end, shows the
// stepped time of day.
TEST(ClockStep, TheDoorTimesTheCallerOnTheMonotonicClock) {
  struct Script {
    const char* what;
    int16_t minutes_left;
    std::function<void(Harness&)> act;
    int ended;
    const char* sent;  // among what the caller got
  };
  const Script scripts[] = {
      // Typed after 250 idle seconds: the line revived at 50-55 and 110-115
      // idle seconds, four minutes counted off the 37.
      {"a key after 250 seconds", 37, [](Harness& h) { h.line->Wait(250).Receive("k\r"); }, -1, "k"},
      {"no key at all", 37, [](Harness&) {}, 0, "Keyboard timeout after 5.0 minutes . . ."},
      {"three minutes left", 3, [](Harness&) {}, 0, "Sorry, but your time has expired!"},
  };
  for (const Script& sc : scripts) {
    for (const Step& st : kSteps) {
      SCOPED_TRACE(std::string(sc.what) + ", " + st.what);
      const Waited plain = Wait(st, nullptr, sc.minutes_left, sc.act);
      const Waited stepped = Wait(st, &st, sc.minutes_left, sc.act);
      EXPECT_EQ(stepped.ended, sc.ended);
      EXPECT_NE(stepped.sent.find(sc.sent), std::string::npos) << stepped.sent;
      EXPECT_EQ(stepped.sent, plain.sent);
      EXPECT_EQ(stepped.elapsed_ms, plain.elapsed_ms);
      EXPECT_EQ(stepped.reopenings, plain.reopenings);
      EXPECT_EQ(stepped.time_left, plain.time_left);
      EXPECT_EQ(stepped.result, plain.result);
      for (size_t r = 0; r < 24; ++r) EXPECT_EQ(stepped.rows[r], plain.rows[r]) << "row " << r + 1;
      EXPECT_EQ(stepped.rows[24].substr(0, 74), plain.rows[24].substr(0, 74));
      if (sc.ended == -1) {
        EXPECT_EQ(stepped.result, "k");
        EXPECT_EQ(stepped.reopenings, 6u);  // at 50, 52, 54, 110, 112 and 114 idle seconds
        EXPECT_EQ(stepped.time_left, 33);
        // The last redraw, 240 seconds into the wait, shows the time of day.
        EXPECT_EQ(stepped.rows[24].substr(74, 5), HhMmAfter(st.start, 240 * 1000 + st.step_ms));
        EXPECT_EQ(plain.rows[24].substr(74, 5), HhMmAfter(st.start, 240 * 1000));
      }
    }
  }
}

// A five-minute chat gives the caller five minutes back, and says when it
// began and ended by the time of day, stepped or not.
TEST(ClockStep, AChatGivesBackTheMinutesItTook) {
  for (auto [step_ms, ended] : {std::pair<int64_t, const char*>{0, "11:03"}, {-kHour, "10:03"}, {kHour, "12:03"}}) {
    SCOPED_TRACE(step_ms);
    Harness h({5, 17, 1996}, {10, 57, 59});
    DoorSession& s = h.Remote();
    s.supervision.MinutesLeft = 999;
    h.line->Wait(302).Receive("\r").Receive("c\r");
    h.keys->Wait(1).Press(pf::key::kF10).Wait(240).Type("x").Wait(60).Press(pf::key::kEsc);
    h.clock.StepAfter(61 * 1000, step_ms);
    DoorInput(s, kLine);
    EXPECT_EQ(s.supervision.TimeAdjust, -5);
    EXPECT_EQ(s.term.InputTyped, "c");
    EXPECT_NE(h.line->Sent().find("Sysop CHAT active at 10:58"), std::string::npos);
    EXPECT_NE(h.line->Sent().find(std::string("Sysop CHAT ended at ") + ended), std::string::npos) << h.line->Sent();
  }
}

std::string Fixture(const std::string& name) { return TestData("roundtrip/" + name); }

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  std::istringstream in(bytes);
  for (std::string l; std::getline(in, l);) lines.push_back(l.substr(0, l.find('\r')));
  return lines;
}

std::string WithLine(const std::string& bytes, size_t line, const std::string& text) {
  std::vector<std::string> l = Lines(bytes);
  l.at(line - 1) = text;
  std::string out;
  for (const std::string& x : l) out += x + "\r\n";
  return out;
}

// A caller who logged on at 23:40 starts the door at 23:50 and leaves it 20
// minutes later, the time of day stepped on the way: CALLINFO.BBS gets back
// the minutes really spent, 30 since the logon and 40 of 60 left.
TEST(ClockStep, MinutesWrittenBackAreTheMinutesSpent) {
  struct Case {
    const char* what;
    int64_t before_ms, step_ms;  // the step comes before_ms into the 20 minutes
  };
  const Case cases[] = {
      {"no step", 5 * kMinute, 0},
      {"an hour back", 5 * kMinute, -kHour},
      {"an hour on", 5 * kMinute, kHour},
      {"on across midnight", 5 * kMinute, 10 * kMinute},
      {"back across midnight", 15 * kMinute, -10 * kMinute},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir dir;
    Harness h({5, 17, 1996}, {23, 50, 0});
    dir.Write("CALLINFO.BBS", WithLine(WithLine(Fixture("CALLINFO.BBS"), 11, "23:40"), 5, "60"));
    dir.Write("DOOR.CFG", "CALLINFO.BBS\r\nTack BBS\r\nPat\r\nSysop\r\n");
    DoorSession& s = h.Start("DOOR.CFG");
    h.clock.Advance(c.before_ms);
    h.clock.Step(c.step_ms);
    h.clock.Advance(20 * kMinute - c.before_ms);
    h.keys->Press(pf::key::kF8);
    EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), 0);
    EXPECT_EQ(s.supervision.MinutesInDoor, 20);
    std::vector<std::string> back = Lines(dir.Read("CALLINFO.BBS"));
    ASSERT_EQ(back.size(), 36u);
    EXPECT_EQ(back[4], "40");  // time left
    EXPECT_EQ(back[8], "30");  // minutes used
  }
}

}  // namespace
}  // namespace tw::test
