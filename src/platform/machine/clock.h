// The machine's clock: time of day, date, monotonic ticks and waits.
#pragma once

#include <cstdint>
#include <functional>
#include <optional>
#include <span>
#include <string>

namespace pf {

struct TimeOfDay {
  int hour = 0, minute = 0, second = 0;
};

struct Date {
  int month = 1, day = 1, year = 1980;
};

// One descriptor a wait watches: for input (readable, or hung up), or with
// `write` for room to write (or hung up). The wait marks it ready when it
// is. A negative fd is not watched.
struct WaitFd {
  int fd = -1;
  bool write = false;
  bool ready = false;
  // Marked with ready by a clock that says what it found (the real one):
  // the descriptor has bytes to read, and has neither hung up nor failed.
  bool readable = false;
};

// How a program the door runs for the sysop (the shell, the relay of an
// attached console's shell) waits for descriptors of its own: through the
// door's one wait (Machine::SideWaiter), which serves everything else of
// the door's meanwhile. It returns once one of fds is ready (marked) or ms
// have passed (negative: no bound), or sooner with none marked when the
// door had work of its own or its clock cannot tell (a test's): the program
// then looks at each of its descriptors itself. Empty: the program waits
// on its own.
using SideWait = std::function<void(std::span<WaitFd> fds, int ms)>;

// BIOS ticks: 18.2065 per second; "wait n seconds" waits n x 18 of them.
constexpr double kTicksPerSecond = 1193182.0 / 65536.0;
constexpr int64_t TicksToMs(int64_t ticks) { return static_cast<int64_t>(ticks * 1000.0 / kTicksPerSecond); }

class Clock {
 public:
  virtual ~Clock() = default;
  virtual TimeOfDay Time() = 0;
  virtual Date Today() = 0;
  // Milliseconds since the milliseconds of the current second began (0-999).
  virtual int MillisIntoSecond() = 0;
  // Monotonic milliseconds since an arbitrary origin.
  virtual int64_t MonotonicMs() = 0;
  // Block until one of fds is readable (or has hung up), one of write_fds
  // can take bytes (or has hung up), a signal arrives, or ms have passed.
  // Negative fds are ignored. True when a descriptor is ready.
  virtual bool Block(int ms, std::span<const int> fds, std::span<const int> write_fds) = 0;
  bool Block(int ms, std::span<const int> fds) { return Block(ms, fds, {}); }
  void Sleep(int ms) { Block(ms, {}, {}); }
  // The same wait, saying which descriptors are ready: each of fds is
  // marked (or unmarked) as it is when the wait ends. A negative ms is no
  // bound. A clock that cannot tell which (the default, made of Block)
  // marks every descriptor it watched when any was ready.
  virtual bool Poll(int ms, std::span<WaitFd> fds);
  // How long after a second of a SteadyDay count has begun a wait for it
  // should end, so that the time of day has begun that second too: 0 for a
  // clock whose readings agree exactly.
  virtual int WakeLagMs() const { return 0; }
};

// The time of day as it read when the count began, carried on by the
// monotonic clock alone: a step of the time of day (daylight saving, an NTP
// step, the sysop's date command) moves the time of day and not this. Every
// duration the door measures is a difference of two of its readings, and
// while the time of day does not step the two read alike, so whatever is
// timed by it falls on the seconds the time of day shows. It runs on past
// midnight (the next day's seconds go on from 86400).
class SteadyDay {
 public:
  // Begins the count at the clock's time of day now (again, when it ran).
  void Begin(Clock& clock);
  // Milliseconds of the count; the first reading begins it.
  int64_t Ms(Clock& clock);
  int64_t Second(Clock& clock) { return Ms(clock) / 1000; }
  int MillisIntoSecond(Clock& clock) { return static_cast<int>(Ms(clock) % 1000); }

 private:
  std::optional<int64_t> origin_;  // the monotonic reading at which the count was 0
};

// Seconds of the day: h*3600 + m*60 + s.
inline int32_t SecondOf(const TimeOfDay& t) { return t.hour * 3600 + t.minute * 60 + t.second; }
inline int MinuteOf(const TimeOfDay& t) { return t.hour * 60 + t.minute; }

// The clock's readings as the door writes them, with leading zeros.
std::string HhMm(const TimeOfDay& t);    // "hh:mm"
std::string HhMmSs(const TimeOfDay& t);  // "hh:mm:ss"
std::string MmDdYyyy(const Date& d);     // "mm-dd-yyyy"

}  // namespace pf
