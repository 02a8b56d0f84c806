// The Supervisor: one owner of the timed parts, whose answer to "when is the
// next thing due" is the answer of the parts it acts on.
#include "door/dframex/supervisor.h"

#include <gtest/gtest.h>

#include <functional>

#include "door/door.h"
#include "door/end.h"
#include "support/harness.h"

namespace tw::test {
namespace {

constexpr int32_t kNoon = 12 * 3600;  // a half-minute mark

TEST(Supervisor, SleepsUntilTheFirstOfItsPartsIsDue) {
  struct Case {
    const char* what;
    int idle;  // seconds since the last key, at kNoon
    bool local;
    int32_t input_timeout;
    int16_t time_left;
    int16_t keyboard_timeout;
    int seconds;
  } cases[] = {
      {"the half-minute mark", 1, false, 0, 60, 300, 29},
      {"the first idle window", 31, false, 0, 60, 300, 19},
      {"inside a window: at once, which is a second", 50, false, 0, 60, 300, 1},
      {"past the first window, the next mark", 56, false, 0, 60, 300, 4},
      {"the second window", 91, false, 0, 60, 300, 19},
      {"past both windows", 116, false, 0, 60, 300, 4},
      {"a local session has no window", 31, true, 0, 60, 300, 29},
      {"the input's own time-out", 1, false, 10, 60, 300, 10},
      {"a time-out past its end", 15, false, 10, 60, 300, 1},
      {"the time limit", 1, false, 0, 1, 300, 1},
      {"the keyboard time-out", 95, true, 0, 60, 100, 6},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    DoorSession& s = h.Remote();
    s.supervision.KeyboardTimeout = c.keyboard_timeout;
    if (c.local) {
      s.line.LocalMode = true;
      s.line.ConnectSpeed = "LOCAL";
    }
    s.supervision.TimeLeft = c.time_left;
    const int32_t now = kNoon + c.idle;
    int32_t last_key = kNoon;
    Supervisor supervisor(s, last_key, c.input_timeout, kNoon);
    EXPECT_EQ(supervisor.SecondsToNext(now), c.seconds);
  }
}

// Any keyboard time-out below 60 seconds is 300, whichever part asks and
// whether or not a check has yet written it into the session.
TEST(Supervisor, TheKeyboardTimeOutsFloorHoldsBeforeTheFirstCheck) {
  for (auto [set, seconds] : {std::pair{0, 300}, {59, 300}, {60, 60}, {120, 120}}) {
    SCOPED_TRACE(set);
    Harness h;
    DoorSession& s = h.Remote();
    s.line.LocalMode = true;
    s.line.ConnectSpeed = "LOCAL";
    s.supervision.KeyboardTimeout = static_cast<int16_t>(set);
    int32_t last_key = kNoon + 15;
    EXPECT_EQ(IdleTimeout(s, last_key).NextDue(last_key), seconds + 1);
    Supervisor supervisor(s, last_key);
    EXPECT_EQ(supervisor.SecondsToNext(last_key + seconds - 5), 6);  // before the next half-minute mark
    last_key = SteadySecond(s);
    supervisor.CheckTime();
    EXPECT_EQ(s.supervision.KeyboardTimeout, seconds);
  }
}

// The idle windows are one table: the line is re-opened in exactly the
// seconds the revival is due in, and the revival is due when the next of
// them begins.
TEST(Supervisor, TheLineIsRevivedInTheSecondsItIsDueIn) {
  Harness h;
  DoorSession& s = h.Remote();
  int32_t last_key = kNoon;
  LineRevival revival(s, last_key);
  int revived = 0;
  for (int idle = 0; idle <= 200; ++idle) {
    SCOPED_TRACE(idle);
    const bool revives = DoorRevivesLineAt(s, idle);
    revived += revives;
    int next = kNotScheduled;
    for (int later = idle; later <= 200 && next == kNotScheduled; ++later)
      if (DoorRevivesLineAt(s, later)) next = later - idle;
    EXPECT_EQ(revival.NextDue(kNoon + idle), next);
  }
  EXPECT_EQ(revived, 12);  // 50 to 55 and 110 to 115
}

// Within one second the check looks at the timed parts again only when
// something they go by has changed: a time left fallen below two minutes,
// or a keyboard time-out made shorter than the idle time, ends the session
// at the next check of the same second.
TEST(Supervisor, AChangeWithinTheSecondIsActedOnAtTheNextCheck) {
  struct Case {
    const char* what;
    std::function<void(DoorSession&)> change;
    const char* told;  // what the caller is told
  };
  const Case cases[] = {
      {"the time left", [](DoorSession& s) { s.supervision.TimeLeft = 1; }, "Sorry, but your time has expired!"},
      {"the keyboard time-out", [](DoorSession& s) { s.supervision.KeyboardTimeout = 60; },
       "Keyboard timeout after 1.0 minutes"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    DoorSession& s = h.Remote();
    s.supervision.TimeLeft = 60;
    int32_t last_key = SteadySecond(s) - 100;  // idle for 100 s, within the 300 of the keyboard time-out
    Supervisor supervisor(s, last_key);
    const int32_t now = supervisor.CheckTime();
    EXPECT_EQ(supervisor.CheckTime(), now);  // nothing changed: nothing acts
    const size_t sent = h.line->Sent().size();
    c.change(s);
    EXPECT_THROW(supervisor.CheckTime(), SessionEnd);
    EXPECT_NE(h.line->Sent().find(c.told, sent), std::string::npos) << h.line->Sent().substr(sent);
  }
}

}  // namespace
}  // namespace tw::test
