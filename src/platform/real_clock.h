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
  bool Block(int ms, std::span<const int> fds) override;
};

}  // namespace pf
