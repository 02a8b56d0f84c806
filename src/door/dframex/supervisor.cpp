#include "door/dframex/supervisor.h"

#include <algorithm>

#include "door/door.h"

namespace tw {

Supervisor::Supervisor(DoorSession& s, int32_t& last_key_second, int32_t input_timeout, int32_t input_start)
    : s_(s),
      last_key_(last_key_second),
      refresh_(s),
      idle_(s, last_key_second),
      limit_(s),
      revival_(s, last_key_second),
      timeout_(s, input_timeout, input_start) {}

int32_t Supervisor::CheckTime() {
  const int32_t now = SteadySecond(s_);
  if (last_key_ < 1) last_key_ = now;
  s_.supervision.KeyboardTimeout = static_cast<int16_t>(KeyboardTimeoutSeconds(s_));
  const Seen seen{now,
                  last_key_,
                  s_.m.OutputStuckSeconds(),
                  s_.supervision.TimeLeft,
                  s_.supervision.KeyboardTimeout,
                  s_.line.LocalMode};
  const bool changed = seen != checked_;
  if (changed) {
    idle_.Act(now);
    limit_.Act(now);
  }
  s_.m.screen.SetCursor(s_.term.CursorRow, s_.term.CursorCol);
  if (!changed) return now;
  checked_ = seen;
  if (revival_.NextDue(now) != 0) return now;
  revival_.Act(now);
  checked_ = {};  // the line was opened anew, and time has passed
  return SteadySecond(s_);
}

bool Supervisor::InputTimedOut(int32_t now) {
  timeout_.Act(now);
  return timeout_.Expired();
}

// Between keys a pass of the poll loop changes something only at a few
// seconds: a multiple of 30 (the status line, and with it the time left),
// the idle seconds at which the line is re-initialised and the keyboard
// time-out falls, and the end of the input's own time-out. The loop sleeps
// until the first of them (or a byte or key), so an idle door wakes about
// twice a minute rather than every second.
int Supervisor::SecondsToNext(int32_t now) const {
  int next = kNotScheduled;
  for (const TimedPart* part :
       std::initializer_list<const TimedPart*>{&refresh_, &timeout_, &idle_, &limit_, &revival_})
    next = std::min(next, part->NextDue(now));
  return std::max(next, 1);
}

}  // namespace tw
