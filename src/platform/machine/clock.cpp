#include <poll.h>
#include <time.h>

#include <algorithm>
#include <array>
#include <cstdio>
#include <limits>
#include <vector>

#include "platform/machine/fake_clock.h"
#include "platform/machine/real_clock.h"

namespace pf {

namespace {

// The time of day, read as often as every pass of the input loop: from the
// coarse clock (a read of the kernel's last tick, a few milliseconds
// behind at most), and converted to local time once a second only.
struct tm LocalNow(long* nsec = nullptr) {
  struct timespec ts {};
  clock_gettime(CLOCK_REALTIME_COARSE, &ts);
  thread_local time_t cached_sec = -1;
  thread_local struct tm cached {};
  if (ts.tv_sec != cached_sec) {
    localtime_r(&ts.tv_sec, &cached);
    cached_sec = ts.tv_sec;
  }
  if (nsec) *nsec = ts.tv_nsec;
  return cached;
}

bool IsLeap(int y) { return (y % 4 == 0 && y % 100 != 0) || y % 400 == 0; }

int DaysIn(int month, int year) {
  static const int kDays[] = {31, 28, 31, 30, 31, 30, 31, 31, 30, 31, 30, 31};
  return month == 2 && IsLeap(year) ? 29 : kDays[month - 1];
}

}  // namespace

std::string HhMm(const TimeOfDay& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%02d", t.hour, t.minute);
  return buf;
}

std::string HhMmSs(const TimeOfDay& t) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  return buf;
}

std::string MmDdYyyy(const Date& d) {
  char buf[40];
  std::snprintf(buf, sizeof buf, "%02d-%02d-%04d", d.month, d.day, d.year);
  return buf;
}

bool Clock::Poll(int ms, std::span<WaitFd> fds) {
  std::vector<int> reads, writes;
  for (const WaitFd& f : fds) (f.write ? writes : reads).push_back(f.fd);
  const bool any = Block(ms < 0 ? std::numeric_limits<int>::max() : ms, reads, writes);
  for (WaitFd& f : fds) f.ready = any && f.fd >= 0;
  return any;
}

TimeOfDay RealClock::Time() {
  struct tm t = LocalNow();
  return {t.tm_hour, t.tm_min, t.tm_sec};
}

Date RealClock::Today() {
  struct tm t = LocalNow();
  return {t.tm_mon + 1, t.tm_mday, t.tm_year + 1900};
}

int RealClock::MillisIntoSecond() {
  long ns = 0;
  LocalNow(&ns);
  return static_cast<int>(ns / 1000000);
}

int64_t RealClock::MonotonicMs() {
  struct timespec ts {};
  clock_gettime(CLOCK_MONOTONIC, &ts);
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

bool RealClock::Block(int ms, std::span<const int> fds, std::span<const int> write_fds) {
  std::vector<WaitFd> all;
  for (int fd : fds) all.push_back({fd});
  for (int fd : write_fds) all.push_back({fd, true});
  return Poll(ms > 0 ? ms : 0, all);
}

bool RealClock::Poll(int ms, std::span<WaitFd> fds) {
  // A wait of the door's watches a handful: they fit on the stack.
  std::array<pollfd, 16> few;
  std::vector<pollfd> many;
  pollfd* p = few.data();
  if (fds.size() > few.size()) {
    many.resize(fds.size());
    p = many.data();
  }
  // poll() passes over a negative descriptor, and leaves its revents 0.
  for (size_t i = 0; i < fds.size(); ++i) p[i] = {fds[i].fd, static_cast<short>(fds[i].write ? POLLOUT : POLLIN), 0};
  // A signal (SIGHUP, SIGWINCH) interrupts the wait, so the caller looks at once.
  const int rc = poll(p, fds.size(), ms < 0 ? -1 : ms);
  for (size_t i = 0; i < fds.size(); ++i) {
    fds[i].ready = rc > 0 && p[i].revents != 0;
    fds[i].readable = rc > 0 && !fds[i].write && p[i].revents == POLLIN;
  }
  return rc > 0;
}

void SteadyDay::Begin(Clock& clock) {
  // The second and its milliseconds from one second of the time of day: a
  // second that turned between the two readings is read again.
  TimeOfDay t;
  int ms = 0;
  for (;;) {
    t = clock.Time();
    ms = clock.MillisIntoSecond();
    if (SecondOf(clock.Time()) == SecondOf(t)) break;
  }
  origin_ = clock.MonotonicMs() - (int64_t{SecondOf(t)} * 1000 + ms);
}

int64_t SteadyDay::Ms(Clock& clock) {
  if (!origin_) Begin(clock);
  return clock.MonotonicMs() - *origin_;
}

void FakeClock::Set(Date d, TimeOfDay t) {
  year_ = d.year;
  month_ = d.month;
  day_ = d.day;
  SetTime(t);
}

void FakeClock::SetTime(TimeOfDay t) {
  day_ms_ = (static_cast<int64_t>(t.hour) * 3600 + t.minute * 60 + t.second) * 1000;
}

void FakeClock::Advance(int64_t ms) {
  if (ms <= 0) return;
  const int64_t end = mono_ms_ + ms;
  while (!steps_.empty() && steps_.front().at_mono_ms <= end) {
    const PendingStep step = steps_.front();
    steps_.erase(steps_.begin());
    const int64_t before = std::max<int64_t>(step.at_mono_ms - mono_ms_, 0);
    mono_ms_ += before;
    MoveTimeOfDay(before + step.ms);
  }
  MoveTimeOfDay(end - mono_ms_);
  mono_ms_ = end;
}

void FakeClock::StepAfter(int64_t after_ms, int64_t ms) {
  PendingStep step{mono_ms_ + std::max<int64_t>(after_ms, 0), ms};
  auto at =
      std::find_if(steps_.begin(), steps_.end(), [&](const PendingStep& s) { return s.at_mono_ms > step.at_mono_ms; });
  steps_.insert(at, step);
}

void FakeClock::AdvanceTo(TimeOfDay t) {
  int64_t ms = int64_t{SecondOf(t)} * 1000 - day_ms_;
  if (ms <= 0) ms += 86400000;
  Advance(ms);
}

void FakeClock::Step(int64_t ms) { MoveTimeOfDay(ms); }

void FakeClock::MoveTimeOfDay(int64_t ms) {
  day_ms_ += ms;
  while (day_ms_ < 0) {
    day_ms_ += 86400000;
    if (--day_ < 1) {
      if (--month_ < 1) {
        month_ = 12;
        --year_;
      }
      day_ = DaysIn(month_, year_);
    }
  }
  while (day_ms_ >= 86400000) {
    day_ms_ -= 86400000;
    if (++day_ > DaysIn(month_, year_)) {
      day_ = 1;
      if (++month_ > 12) {
        month_ = 1;
        ++year_;
      }
    }
  }
}

TimeOfDay FakeClock::Time() {
  int64_t s = day_ms_ / 1000;
  return {static_cast<int>(s / 3600), static_cast<int>(s / 60 % 60), static_cast<int>(s % 60)};
}

Date FakeClock::Today() { return {month_, day_, year_}; }

int FakeClock::MillisIntoSecond() { return static_cast<int>(day_ms_ % 1000); }

bool FakeClock::Block(int ms, std::span<const int> fds, std::span<const int> write_fds) {
  std::vector<WaitFd> all;
  for (int fd : fds) all.push_back({fd});
  for (int fd : write_fds) all.push_back({fd, true});
  return Poll(std::max(ms, 0), all);
}

bool FakeClock::Poll(int ms, std::span<WaitFd> fds) {
  ++block_calls_;
  for (WaitFd& f : fds) f.ready = false;
  // Each watched source is asked once (asking may act on its script).
  std::vector<std::pair<int, int64_t>> due;
  for (const WakeSource& src : sources_) {
    if (std::none_of(fds.begin(), fds.end(), [&](const WaitFd& f) { return f.fd == src.fd; })) continue;
    const int64_t in = src.due_in_ms();
    if (in >= 0) due.emplace_back(src.fd, in);
  }
  int64_t wait = ms;
  for (const auto& [fd, in] : due)
    if (wait < 0 || in <= wait) wait = in;
  bool woke = false;
  for (const auto& [fd, in] : due) {
    if (in != wait) continue;
    woke = true;
    for (WaitFd& f : fds)
      if (f.fd == fd) f.ready = true;
  }
  if (wait < 0) wait = 0;  // nothing to wake for and no bound: a wait that ends at once
  blocked_ms_ += wait;
  Advance(wait);
  return woke;
}

void FakeClock::AddWakeSource(int fd, std::function<int64_t()> due_in_ms) {
  sources_.push_back({fd, std::move(due_in_ms)});
}

void FakeClock::RemoveWakeSource(int fd) {
  std::erase_if(sources_, [fd](const WakeSource& s) { return s.fd == fd; });
}

}  // namespace pf
