// Each timed part of the input loop: its state and the time against the
// seconds until it next acts.
#include "door/dframex/timed_parts.h"

#include <gtest/gtest.h>

#include "door/door.h"
#include "support/harness.h"

namespace tw::test {
namespace {

constexpr int32_t kNoon = 12 * 3600;

TEST(TimedParts, StatusRefreshAtEveryHalfMinuteMarkOnce) {
  Harness h;
  DoorSession& s = h.Remote();
  StatusRefresh refresh(s);
  struct {
    int32_t now;
    int due;
  } cases[] = {{kNoon + 1, 29}, {kNoon + 29, 1}, {kNoon + 30, 0}, {kNoon + 59, 1}, {86399, 1}, {0, 0}};
  for (const auto& c : cases) EXPECT_EQ(refresh.NextDue(c.now), c.due) << c.now;
  refresh.Act(kNoon + 30);
  EXPECT_EQ(refresh.NextDue(kNoon + 30), 30);  // acted on at this mark already
  EXPECT_EQ(refresh.NextDue(kNoon + 60), 0);
}

TEST(TimedParts, IdleTimeoutAfterTheKeyboardTimeoutWithoutAKeyOrTakenOutput) {
  Harness h;
  DoorSession& s = h.Remote();
  int32_t last_key = kNoon;
  IdleTimeout idle(s, last_key);
  struct {
    int timeout;
    int32_t now;
    int due;
  } cases[] = {{300, kNoon, 301},
               {300, kNoon + 1, 300},
               {300, kNoon + 300, 1},
               {300, kNoon + 301, 0},
               {60, kNoon + 59, 2},
               {60, kNoon + 61, 0},
               {300, kNoon - 10, 0},  // ten seconds before the last key is
                                      // a day less ten idle
               {90, kNoon + 45, 46}};
  for (const auto& c : cases) {
    s.supervision.KeyboardTimeout = static_cast<int16_t>(c.timeout);
    EXPECT_EQ(idle.NextDue(c.now), c.due) << c.timeout << " " << c.now - kNoon;
  }
  // Across midnight.
  last_key = 86390;
  s.supervision.KeyboardTimeout = 300;
  EXPECT_EQ(idle.NextDue(290), 1);
  EXPECT_EQ(idle.NextDue(291), 0);
}

TEST(TimedParts, IdleTimeoutCountsOutputNobodyTakes) {
  Harness h;
  DoorSession& s = h.Remote();
  s.supervision.KeyboardTimeout = 120;
  int32_t last_key = SteadySecond(s);
  IdleTimeout idle(s, last_key);
  h.line->HoldOutput(true);
  DoorDisplay(s, "waiting", {.row = 1, .col = 1});
  s.m.WaitForInput(100 * 1000);  // the wait notes when the output began to wait
  s.m.WaitForInput(10 * 1000);
  last_key = SteadySecond(s);  // keys keep coming
  EXPECT_EQ(s.m.OutputStuckSeconds(), 110);
  EXPECT_EQ(idle.NextDue(last_key), 11);
  s.m.WaitForInput(11 * 1000);
  last_key = SteadySecond(s);
  EXPECT_EQ(idle.NextDue(last_key), 0);
}

TEST(TimedParts, TimeLimitWhenLessThanTwoMinutesAreLeft) {
  Harness h;
  DoorSession& s = h.Remote();
  TimeLimit limit(s);
  for (auto [left, due] : {std::pair{5, kNotScheduled}, {2, kNotScheduled}, {1, 0}, {0, 0}, {-3, 0}}) {
    s.supervision.TimeLeft = static_cast<int16_t>(left);
    EXPECT_EQ(limit.NextDue(kNoon), due) << left;
  }
}

TEST(TimedParts, LineRevivalInTheIdleWindowsOfARemoteSession) {
  Harness h;
  DoorSession& s = h.Remote();
  int32_t last_key = kNoon;
  LineRevival revival(s, last_key);
  struct {
    int idle;
    int due;
  } cases[] = {{0, 50},
               {49, 1},
               {50, 0},
               {55, 0},
               {56, 54},
               {109, 1},
               {110, 0},
               {115, 0},
               {116, kNotScheduled},
               {3600, kNotScheduled}};
  for (const auto& c : cases) EXPECT_EQ(revival.NextDue(kNoon + c.idle), c.due) << c.idle;
  // A local session (LOCAL speed) has no line to revive; a session made
  // local by a carrier lost at start-up still has its port.
  s.line.LocalMode = true;
  s.line.ConnectSpeed = "LOCAL";
  EXPECT_EQ(revival.NextDue(kNoon + 10), kNotScheduled);
  EXPECT_EQ(revival.NextDue(kNoon + 52), kNotScheduled);
  s.line.ConnectSpeed = "38400";
  EXPECT_EQ(revival.NextDue(kNoon + 10), 40);
}

TEST(TimedParts, InputTimeoutOnlyForAnInputThatHasOne) {
  Harness h;
  DoorSession& s = h.Remote();
  struct {
    int32_t timeout;
    int elapsed;
    int due;
  } cases[] = {{0, 0, kNotScheduled}, {0, 9999, kNotScheduled}, {10, 0, 11}, {10, 10, 1}, {10, 11, 0}, {-10, 5, 6},
               {-10, 11, 0}};
  for (const auto& c : cases) {
    InputTimeout t(s, c.timeout, 86395);  // started just before midnight
    EXPECT_EQ(t.NextDue((86395 + c.elapsed) % 86400), c.due) << c.timeout << " " << c.elapsed;
  }
  InputTimeout t(s, 10, kNoon);
  t.Act(kNoon + 10);
  EXPECT_FALSE(t.Expired());
  t.Act(kNoon + 11);
  EXPECT_TRUE(t.Expired());
  EXPECT_EQ(s.term.InputTyped, "-1");
}

}  // namespace
}  // namespace tw::test
