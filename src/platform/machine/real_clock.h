// The wall clock and poll(2) waits of the running program.
#pragma once

#include "platform/machine/clock.h"

namespace pf {

class RealClock final : public Clock {
 public:
  TimeOfDay Time() override;
  Date Today() override;
  int MillisIntoSecond() override;
  int64_t MonotonicMs() override;
  using Clock::Block;
  bool Block(int ms, std::span<const int> fds, std::span<const int> write_fds) override;
  bool Poll(int ms, std::span<WaitFd> fds) override;
  // The time of day comes from the kernel's coarse clock, up to a tick
  // (4 ms on Debian's kernels, 10 ms on the slowest) behind, and NTP's
  // slewing moves it from the monotonic clock by a few milliseconds an hour:
  // 50 ms after a steady second begins the time of day has begun it too, so
  // the status clock drawn at a minute's mark shows the new minute.
  int WakeLagMs() const override { return 50; }
};

}  // namespace pf
