// The wall clock and poll(2) waits of the running program.
#pragma once

#include "platform/clock.h"

namespace pf {

class RealClock final : public Clock {
 public:
  TimeOfDay Time() override;
  Date Today() override;
  int MillisIntoSecond() override;
  int64_t MonotonicMs() override;
  using Clock::Block;
  bool Block(int ms, std::span<const int> fds, std::span<const int> write_fds) override;
};

}  // namespace pf
