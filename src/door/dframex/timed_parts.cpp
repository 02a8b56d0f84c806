#include "door/dframex/timed_parts.h"

#include <algorithm>
#include <cstdlib>

#include "door/dframex/startup.h"
#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

// Closes the line and opens it again exactly as start-up did. An fd: or
// standard-I/O line keeps its descriptor and a tty keeps DTR up, so the
// caller is never hung up by it.
void PortRevival(DoorSession& s) {
  s.supervision.CarrierArmed = false;
  if (s.line.LineOpened) s.m.line->Close();
  s.m.WaitSeconds(2);
  DoorOpenLine(s);
  if (s.m.line->CarrierLost()) {
    s.m.line->ClearCarrierEvent();
    s.supervision.CarrierArmed = true;
    DoorCarrierLost(s);
    return;
  }
  s.m.line->ClearCarrierEvent();
  s.supervision.CarrierArmed = true;
  s.line.LocalMode = false;
}

}  // namespace

int StatusRefresh::NextDue(int32_t now) const { return now % 30 == 0 && refreshed_at_ != now ? 0 : 30 - now % 30; }

void StatusRefresh::Act(int32_t now) {
  if (NextDue(now) != 0) return;
  DoorStatusLine(s_);
  refreshed_at_ = now;
}

int KeyboardTimeoutSeconds(const DoorSession& s) {
  return s.supervision.KeyboardTimeout < 60 ? 300 : s.supervision.KeyboardTimeout;
}

int IdleTimeout::NextDue(int32_t now) const {
  const int idle = SecondsSince(last_key_, now);
  const int stuck = s_.m.OutputStuckSeconds();
  const int limit = KeyboardTimeoutSeconds(s_);
  if (idle > limit || stuck > limit) return 0;
  int next = limit + 1 - idle;
  if (stuck > 0) next = std::min(next, limit + 1 - stuck);
  return next;
}

void IdleTimeout::Act(int32_t now) {
  if (NextDue(now) != 0) return;
  const int limit = KeyboardTimeoutSeconds(s_);
  DoorLineFeed(s_, 2);
  std::string msg = "Keyboard timeout after" + NumBlanked(limit / 60);
  msg.pop_back();  // the whole minutes carry a leading blank only
  msg += "." + Num((limit % 60) * 100 / 60) + " minutes . . .";
  DoorDisplay(s_, msg, {.fg = 12, .bg = 0, .bell = 1, .lf = 1, .centre = true});
  s_.m.WaitSeconds(3);
  DoorShutdown(s_, "Y", "keyboard time-out");
}

// The time left changes only where the status rows recompute it: a time
// below 2 is acted on in the next pass.
int TimeLimit::NextDue(int32_t) const { return s_.supervision.TimeLeft < 2 ? 0 : kNotScheduled; }

void TimeLimit::Act(int32_t now) {
  if (NextDue(now) != 0) return;
  DoorLineFeed(s_, 1);
  DoorDisplay(s_, "Sorry, but your time has expired!", {.fg = 12, .bg = 0, .bell = 1, .lf = 1, .centre = true});
  DoorShutdown(s_, "Y", "time limit");
}

bool DoorRevivesLineAt(const DoorSession& s, int32_t idle) {
  if (s.line.LocalMode && s.line.ConnectSpeed == "LOCAL") return false;
  for (const IdleWindow& w : kRevivalWindows)
    if (idle >= w.first && idle <= w.last) return true;
  return false;
}

int LineRevival::NextDue(int32_t now) const {
  const int idle = SecondsSince(last_key_, now);
  if (DoorRevivesLineAt(s_, idle)) return 0;
  if (!DoorRevivesLineAt(s_, kRevivalWindows[0].first)) return kNotScheduled;  // a local session
  for (const IdleWindow& w : kRevivalWindows)
    if (idle < w.first) return w.first - idle;
  return kNotScheduled;
}

void LineRevival::Act(int32_t now) {
  if (NextDue(now) == 0) PortRevival(s_);
}

int InputTimeout::NextDue(int32_t now) const {
  if (timeout_ == 0) return kNotScheduled;
  const int elapsed = SecondsSince(start_, now);
  const int limit = std::abs(timeout_);
  return elapsed > limit ? 0 : limit + 1 - elapsed;
}

void InputTimeout::Act(int32_t now) {
  if (NextDue(now) != 0) return;
  s_.term.InputTyped = "-1";
  expired_ = true;
}

}  // namespace tw
