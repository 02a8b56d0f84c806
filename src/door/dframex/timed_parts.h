// The parts of a session that act at given seconds while the door waits for
// a key: each says how long until it next has something to do (NextDue) and
// does it when that time has come (Act). The Supervisor (supervisor.h) owns
// them: it acts on each in DoorInput's pass and says when the earliest is
// due. Times are readings of the door's steady count of seconds
// (SteadySecond), which no step of the time of day moves; every count is
// taken modulo one day.
#pragma once

#include <cstdint>
#include <limits>

#include "door/session.h"

namespace tw {

// NextDue's answer when a part has nothing scheduled.
constexpr int kNotScheduled = std::numeric_limits<int>::max();

// The idle seconds in which an idle caller's line is re-initialised, both
// ends included: what DoorRevivesLineAt answers and when LineRevival is due.
struct IdleWindow {
  int32_t first, last;
};
inline constexpr IdleWindow kRevivalWindows[] = {{50, 55}, {110, 115}};

// The keyboard time-out in seconds: KeyboardTimeout, where any value below
// 60 (the 0 a session starts with among them) counts as 300. The
// Supervisor's first check writes that into the session, as the time-out
// the session has from then on.
int KeyboardTimeoutSeconds(const DoorSession& s);

class TimedPart {
 public:
  virtual ~TimedPart() = default;
  // Seconds from now until the part acts: 0 when it would act now.
  virtual int NextDue(int32_t now) const = 0;
  // Does what is due now, if anything.
  virtual void Act(int32_t now) = 0;
};

// The status rows redrawn, and with them the time left recomputed, at every
// 30-second mark, once per mark (a wait may pass a mark more than once). A
// mark is met only by a pass in its very second: one that a longer step of
// a pass spans (a 2-second pause of the line's revival in its idle windows)
// is left out, and the time left waits for the next.
class StatusRefresh final : public TimedPart {
 public:
  explicit StatusRefresh(DoorSession& s) : s_(s) {}
  int NextDue(int32_t now) const override;
  void Act(int32_t now) override;

 private:
  DoorSession& s_;
  int32_t refreshed_at_ = -1;
};

// The keyboard time-out: more than KeyboardTimeout seconds without a key,
// or with output that the caller's side has taken nothing of for as long.
class IdleTimeout final : public TimedPart {
 public:
  IdleTimeout(DoorSession& s, const int32_t& last_key_second) : s_(s), last_key_(last_key_second) {}
  int NextDue(int32_t now) const override;
  void Act(int32_t now) override;

 private:
  DoorSession& s_;
  const int32_t& last_key_;
};

// The time limit: a time left below 2 minutes ends the session.
class TimeLimit final : public TimedPart {
 public:
  explicit TimeLimit(DoorSession& s) : s_(s) {}
  int NextDue(int32_t now) const override;
  void Act(int32_t now) override;

 private:
  DoorSession& s_;
};

// The re-initialisation of an idle caller's line, in the idle windows of
// kRevivalWindows (DoorRevivesLineAt).
class LineRevival final : public TimedPart {
 public:
  LineRevival(DoorSession& s, const int32_t& last_key_second) : s_(s), last_key_(last_key_second) {}
  int NextDue(int32_t now) const override;
  void Act(int32_t now) override;

 private:
  DoorSession& s_;
  const int32_t& last_key_;
};

// An input's own time-out: more than |timeout| seconds after it began, its
// result is "-1".
class InputTimeout final : public TimedPart {
 public:
  InputTimeout(DoorSession& s, int32_t timeout, int32_t start_second)
      : s_(s), timeout_(timeout), start_(start_second) {}
  int NextDue(int32_t now) const override;
  void Act(int32_t now) override;
  bool Expired() const { return expired_; }

 private:
  DoorSession& s_;
  int32_t timeout_, start_;
  bool expired_ = false;
};

}  // namespace tw
