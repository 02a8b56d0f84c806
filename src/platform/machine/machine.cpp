#include "platform/machine/machine.h"

#include <algorithm>
#include <array>
#include <limits>
#include <vector>

namespace pf {

void Machine::ChooseConsole() {
  if (!open_console) return;
  const bool first = !console_chosen_;
  console_chosen_ = true;
  std::unique_ptr<Console> chosen = open_console(LineDescriptors());
  if (!chosen) return;
  if (console) console->Close();
  console = std::move(chosen);
  if (!first) painted_ = 0;
}

void Machine::End() {
  Paint();
  if (console) {
    if (!failure.empty()) console->SetFarewell(failure);
    console->Close();
  }
  if (!failure.empty() && tell_standard_error) tell_standard_error(failure);
  if (!usage.empty() && write_standard_error) write_standard_error(usage);
}

void Machine::ServeScreen(int node) {
  if (!serve_screen) return;
  serve_screen(node, LineDescriptors());
  serve_screen = nullptr;  // once
}

void Machine::Paint() {
  if (!console_chosen_) ChooseConsole();
  if (console && screen.Generation() != painted_) {
    console->Paint(screen);
    painted_ = screen.Generation();
  }
}

int Machine::UntilServiceDue(int64_t ms) const {
  const int due = console ? console->ServiceDueInMs() : -1;
  if (due >= 0 && (ms < 0 || due < ms)) return due;
  return static_cast<int>(std::min<int64_t>(ms, std::numeric_limits<int>::max()));
}

bool Machine::Drained() const { return !line || line->QueuedOutput() == 0 || line->WriteFd() < 0; }

Machine::Woke Machine::Wait(int64_t until_ms, unsigned what, std::span<WaitFd> side) {
  Paint();
  const bool for_input = (what & kForInput) != 0, for_keys = (what & kForKeys) != 0;
  // With the caller's output held, the door answers no more of its input
  // (it would only bring more output): the received bytes wait, and so does
  // the door, for room to write, a key or its next check. Otherwise waiting
  // input is taken at once, and what is queued goes out when the door is
  // about to wait.
  auto input_to_take = [&] { return for_input && line && !line->OutputHeld() && line->Pending(); };
  if (input_to_take()) return Woke::kInput;
  FlushLine();
  if (input_to_take()) return Woke::kInput;  // what went out has made room to answer again
  if (for_keys && console && console->Pending()) return Woke::kKey;
  if ((what & kForDrained) && Drained()) return Woke::kDrained;
  // The hang-up signal's pipe stays readable once signalled: a wait for the
  // end looks at the signal before it watches the pipe.
  if ((what & kForEnd) && EndSignalled()) return Woke::kEnd;
  int64_t left = -1;
  if (until_ms != kNoDeadline) {
    left = until_ms - clock->MonotonicMs();
    if (left <= 0) return Woke::kTime;
  }

  // Input that waits behind held output wakes nothing: a caller who reads
  // nothing and keeps sending would otherwise end every wait at once. Room
  // to write, or the hang-up that shows on the same descriptor, ends it.
  const int line_fd = for_input && line && !line->OutputHeld() ? line->PollFd() : -1;
  const int write_fd = line ? line->WriteFd() : -1;
  // The door ends on the hang-up signal whatever line it has; a machine of
  // fakes without a line of its own leaves the process's pipe alone.
  const bool end_fd = (what & kForEnd) && (end_signalled || line_fd >= 0 || write_fd >= 0);
  enum { kLineIn, kHangUp, kKeys, kService, kSignal, kOwn };
  std::array<WaitFd, 16> few;
  std::vector<WaitFd> many;
  std::span<WaitFd> fds(few.data(), kOwn + side.size() + 1);
  if (fds.size() > few.size()) {
    many.resize(fds.size());
    fds = many;
  }
  fds[kLineIn] = {line_fd};
  fds[kHangUp] = {for_input && line ? line->HangUpFd() : -1};
  fds[kKeys] = {for_keys && console ? console->PollFd() : -1};
  fds[kService] = {console ? console->ServiceFd() : -1};
  fds[kSignal] = {end_fd ? HangUpSignalFd() : -1};
  std::copy(side.begin(), side.end(), fds.begin() + kOwn);
  fds.back() = {write_fd, true};
  clock->Poll(UntilServiceDue(left), fds);
  // The attached consoles are served when their socket is ready or a
  // connection's time to say hello is up; a wait that woke for a key of the
  // caller's costs them nothing.
  if (console && (fds[kService].ready || console->ServiceDueInMs() == 0)) console->Service();
  if (fds[kLineIn].readable) line->NoteReadable();
  FlushLine();

  bool side_ready = false;
  for (size_t i = 0; i < side.size(); ++i) side_ready |= side[i].ready = fds[kOwn + i].ready;
  if (for_keys && console && (console->Pending() || fds[kKeys].ready)) return Woke::kKey;
  if ((what & kForDrained) && Drained()) return Woke::kDrained;
  if (side_ready) return Woke::kSide;
  if (fds[kLineIn].ready || fds[kHangUp].ready || input_to_take()) return Woke::kInput;
  if ((what & kForEnd) && (fds[kSignal].ready || EndSignalled())) return Woke::kEnd;
  if (left >= 0 && clock->MonotonicMs() >= until_ms) return Woke::kTime;
  return Woke::kOther;
}

SideWait Machine::SideWaiter() {
  return
      [this](std::span<WaitFd> fds, int ms) { Wait(ms < 0 ? kNoDeadline : clock->MonotonicMs() + ms, kForTime, fds); };
}

void Machine::RunShell() {
  if (shell && console) shell->RunWith(*console, SideWaiter());
}

void Machine::WaitForInput(int ms) { Wait(clock->MonotonicMs() + ms, kForInput | kForKeys | kForEnd); }

void Machine::WaitSeconds(int n, bool until_key) {
  if (n <= 0) return;
  const int64_t end = clock->MonotonicMs() + TicksToMs(static_cast<int64_t>(n) * 18);
  for (;;) {
    const Woke woke = Wait(end, until_key ? kForKeys : kForTime);
    if (woke == Woke::kTime || woke == Woke::kKey) return;
  }
}

void Machine::DrainOutput(int stuck_ms) {
  if (!line) return;
  int64_t last_progress = clock->MonotonicMs();
  uint64_t taken = line->OutputTaken();
  for (;;) {
    const int64_t now = clock->MonotonicMs();
    if (line->OutputTaken() != taken) {
      taken = line->OutputTaken();
      last_progress = now;
    } else if (now - last_progress >= stuck_ms) {
      return;
    }
    const Woke woke = Wait(last_progress + stuck_ms, kForDrained | kForEnd);
    if (woke == Woke::kDrained || woke == Woke::kEnd) return;
  }
}

std::vector<int> Machine::LineDescriptors() const { return line ? line->Descriptors() : std::vector<int>{}; }

void Machine::FlushLine() {
  if (line) line->FlushOutput();
  NoteOutputProgress();
}

void Machine::NoteOutputProgress() {
  if (!line || line->QueuedOutput() == 0) {
    stuck_since_ = -1;
    return;
  }
  const uint64_t taken = line->OutputTaken();
  if (stuck_since_ < 0 || taken != taken_at_check_) stuck_since_ = clock->MonotonicMs();
  taken_at_check_ = taken;
}

int Machine::OutputStuckSeconds() const {
  return stuck_since_ < 0 ? 0 : static_cast<int>((clock->MonotonicMs() - stuck_since_) / 1000);
}

}  // namespace pf
