// A clock for tests: set to any moment, and every wait advances it at once.
#pragma once

#include "platform/clock.h"

namespace pf {

class FakeClock final : public Clock {
 public:
  FakeClock() = default;
  FakeClock(Date d, TimeOfDay t) { Set(d, t); }
  void Set(Date d, TimeOfDay t);
  void SetTime(TimeOfDay t);
  void Advance(int64_t ms);

  TimeOfDay Time() override;
  Date Today() override;
  int MillisIntoSecond() override;
  int64_t MonotonicMs() override { return mono_ms_; }
  bool Block(int ms, std::span<const int> fds) override;

  int64_t BlockedMs() const { return blocked_ms_; }  // total time spent waiting
  int BlockCalls() const { return block_calls_; }

 private:
  int64_t day_ms_ = 0;  // milliseconds into the current day
  int year_ = 2026, month_ = 1, day_ = 1;
  int64_t mono_ms_ = 1000000;
  int64_t blocked_ms_ = 0;
  int block_calls_ = 0;
};

}  // namespace pf
