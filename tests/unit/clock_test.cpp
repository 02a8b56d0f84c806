// The fake clock's steps of the time of day, and the steady count of the
// day that they do not move.
#include <gtest/gtest.h>

#include "platform/machine/fake_clock.h"
#include "platform/machine/real_clock.h"

namespace pf {
namespace {

std::string Moment(FakeClock& c) { return MmDdYyyy(c.Today()) + " " + HhMmSs(c.Time()); }

TEST(FakeClock, StepsMoveTheTimeOfDayAloneAcrossDaysMonthsAndYears) {
  struct {
    Date date;
    TimeOfDay time;
    int64_t step_ms;
    const char* after;
  } cases[] = {
      {{1, 1, 2027}, {0, 0, 30}, -60 * 1000, "12-31-2026 23:59:30"},
      {{3, 1, 2028}, {0, 10, 0}, -3600 * 1000, "02-29-2028 23:10:00"},
      {{12, 31, 2026}, {23, 59, 30}, 20 * 60 * 1000, "01-01-2027 00:19:30"},
      {{11, 1, 2026}, {1, 59, 59}, -3600 * 1000, "11-01-2026 00:59:59"},
      {{5, 17, 1996}, {14, 5, 9}, 2 * 86400 * 1000LL, "05-19-1996 14:05:09"},
  };
  for (const auto& c : cases) {
    FakeClock clock(c.date, c.time);
    const int64_t mono = clock.MonotonicMs();
    clock.Step(c.step_ms);
    EXPECT_EQ(Moment(clock), c.after);
    EXPECT_EQ(clock.MonotonicMs(), mono);
  }
}

// A step due inside a wait comes at its moment: the time of day moves by the
// step and by the whole wait, the monotonic clock by the wait alone.
TEST(FakeClock, AStepDueInsideAWaitComesAtItsMoment) {
  FakeClock clock({11, 1, 2026}, {1, 59, 30});
  const int64_t mono = clock.MonotonicMs();
  clock.StepAfter(30 * 1000, -3600 * 1000);
  clock.StepAfter(10 * 1000, 5 * 1000);
  clock.Sleep(5 * 1000);
  EXPECT_EQ(HhMmSs(clock.Time()), "01:59:35");
  clock.Sleep(20 * 1000);
  EXPECT_EQ(HhMmSs(clock.Time()), "02:00:00");  // 25 s and the 5 s step
  clock.Sleep(10 * 1000);
  EXPECT_EQ(HhMmSs(clock.Time()), "01:00:10");
  EXPECT_EQ(clock.MonotonicMs() - mono, 35 * 1000);
  clock.AdvanceTo({1, 0, 0});  // not later today: tomorrow's
  EXPECT_EQ(Moment(clock), "11-02-2026 01:00:00");
}

TEST(SteadyDay, ReadsAsTheTimeOfDayAndRunsOnThroughSteps) {
  FakeClock clock({12, 31, 2026}, {23, 59, 58});
  clock.Advance(250);
  SteadyDay steady;
  EXPECT_EQ(steady.Ms(clock), 86398250);  // the first reading begins it
  EXPECT_EQ(steady.MillisIntoSecond(clock), 250);
  clock.Step(-3600 * 1000);
  clock.Advance(2000);
  EXPECT_EQ(steady.Second(clock), 86400);  // past midnight, on from 86400
  EXPECT_EQ(HhMmSs(clock.Time()), "23:00:00");
  steady.Begin(clock);  // begun again: the time of day now
  EXPECT_EQ(steady.Ms(clock), 23 * 3600 * 1000 + 250);
}

// On the real clock the count begins at the time of day, read as one second.
TEST(SteadyDay, BeginsAtTheRealTimeOfDay) {
  RealClock clock;
  SteadyDay steady;
  const int64_t before = SecondOf(clock.Time());
  const int64_t count = steady.Second(clock);
  const int64_t after = SecondOf(clock.Time());
  EXPECT_TRUE(count == before || count == after || (after < before && count >= before)) << count;
}

}  // namespace
}  // namespace pf
