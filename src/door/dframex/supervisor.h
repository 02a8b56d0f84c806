// The supervision of a session while the door waits for a key: one owner of
// every timed part (timed_parts.h), which acts on them in the order of a
// pass of DoorInput's poll loop and says how long the loop may sleep before
// the first of them is due. DoorCheckTime is its check of the time.
#pragma once

#include <cstdint>

#include "door/dframex/timed_parts.h"
#include "door/session.h"

namespace tw {

class Supervisor {
 public:
  // Supervises against last_key_second (a reading of SteadySecond, which
  // DoorInput keeps up to date as keys come); with an input's own time-out
  // of input_timeout seconds from input_start (0: none).
  Supervisor(DoorSession& s, int32_t& last_key_second, int32_t input_timeout = 0, int32_t input_start = 0);

  // DoorCheckTime: the keyboard time-out settled, then the idle time-out
  // and the time limit (either ends the session), the local cursor put back,
  // and the line re-initialised in an idle window. Returns the second it
  // checked at, read again after a re-initialisation (which waits). The
  // timed parts are looked at only when something they go by has changed
  // since the last check (the second, the last key, the time left, the
  // keyboard time-out, output stuck, the local mode): a flood's bytes, many
  // in one second, cost them nothing.
  int32_t CheckTime();
  // The status rows' half-minute refresh, when now is at its mark.
  void Refresh(int32_t now) { refresh_.Act(now); }
  // True once the input's own time-out has passed (its result is then "-1").
  bool InputTimedOut(int32_t now);
  // Whole seconds from now until the first part is due, at least 1: the
  // loop sleeps until then unless a byte or a key comes first.
  int SecondsToNext(int32_t now) const;

 private:
  // What the idle time-out, the time limit and the line's revival go by,
  // as the last check saw it.
  struct Seen {
    int32_t now = -1, last_key = 0, stuck = 0;
    int16_t time_left = 0, keyboard_timeout = 0, local_mode = 0;
    bool operator==(const Seen&) const = default;
  };

  DoorSession& s_;
  int32_t& last_key_;
  Seen checked_{};
  StatusRefresh refresh_;
  IdleTimeout idle_;
  TimeLimit limit_;
  LineRevival revival_;
  InputTimeout timeout_;
};

}  // namespace tw
