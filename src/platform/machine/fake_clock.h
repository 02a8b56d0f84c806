// A clock for tests: set to any moment, and every wait advances it at once.
// Set, SetTime and Step move the time of day alone, as a clock step does
// (the monotonic clock stands); Advance and every wait move both.
#pragma once

#include <cstdint>
#include <functional>
#include <vector>

#include "platform/machine/clock.h"

namespace pf {

class FakeClock final : public Clock {
 public:
  FakeClock() = default;
  FakeClock(Date d, TimeOfDay t) { Set(d, t); }
  void Set(Date d, TimeOfDay t);
  void SetTime(TimeOfDay t);
  void Advance(int64_t ms);
  // Advances both until the time of day reads t (its second begun), into the
  // next day when t is not later today.
  void AdvanceTo(TimeOfDay t);
  // The time of day stepped by ms (back when negative), across midnight
  // into the day before or after, while the monotonic clock stands.
  void Step(int64_t ms);
  // The same step, made once the clock has advanced after_ms more: a step
  // that comes while the door waits (a wait that spans it ends as it would
  // have, the time of day moved on from the step).
  void StepAfter(int64_t after_ms, int64_t ms);

  TimeOfDay Time() override;
  Date Today() override;
  int MillisIntoSecond() override;
  int64_t MonotonicMs() override { return mono_ms_; }
  // Advances the clock by ms, or less when a wake source among fds or
  // write_fds comes due sooner (then true), as a real wait returns when
  // input arrives or room to write appears.
  using Clock::Block;
  bool Block(int ms, std::span<const int> fds, std::span<const int> write_fds) override;
  // The same, marking the descriptors of the wake sources that came due.
  // Without a bound (ms < 0) it advances to the first source due, or not at
  // all when none is: a descriptor that is no wake source (a real child's)
  // is never found ready, and whoever waits on one looks at it itself.
  bool Poll(int ms, std::span<WaitFd> fds) override;

  // A scripted input that a wait on `fd` wakes for (a wait for its input or
  // for room to write on it): due_in_ms says how long until its next item is
  // due (0 now, negative when nothing is scheduled).
  void AddWakeSource(int fd, std::function<int64_t()> due_in_ms);
  void RemoveWakeSource(int fd);

  int64_t BlockedMs() const { return blocked_ms_; }  // total time spent waiting
  int BlockCalls() const { return block_calls_; }

 private:
  void MoveTimeOfDay(int64_t ms);

  int64_t day_ms_ = 0;  // milliseconds into the current day
  int year_ = 2026, month_ = 1, day_ = 1;
  int64_t mono_ms_ = 1000000;
  int64_t blocked_ms_ = 0;
  int block_calls_ = 0;
  struct WakeSource {
    int fd;
    std::function<int64_t()> due_in_ms;
  };
  std::vector<WakeSource> sources_;
  struct PendingStep {
    int64_t at_mono_ms, ms;
  };
  std::vector<PendingStep> steps_;  // in the order they come
};

}  // namespace pf
