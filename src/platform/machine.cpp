#include "platform/machine.h"

#include <array>

namespace pf {

void Machine::ChooseConsole() {
  if (!open_console) return;
  const bool first = !console_chosen_;
  console_chosen_ = true;
  std::unique_ptr<Console> chosen = open_console(line ? line->Descriptors() : std::vector<int>{});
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
}

void Machine::Paint() {
  if (!console_chosen_) ChooseConsole();
  if (console && screen.Generation() != painted_) {
    console->Paint(screen);
    painted_ = screen.Generation();
  }
}

void Machine::WaitForInput(int ms) {
  Paint();
  if ((line && line->Pending()) || (console && console->Pending())) return;
  // The hang-up signal's pipe stays readable once signalled; the door ends
  // on that signal, whatever line it has, so the wait watches it always.
  if (EndSignalled()) return;
  const int line_fd = line ? line->PollFd() : -1;
  std::array<int, 4> fds{line_fd, line ? line->HangUpFd() : -1, console ? console->PollFd() : -1,
                         end_signalled || line_fd >= 0 ? HangUpSignalFd() : -1};
  clock->Block(ms, fds);
}

void Machine::WaitSeconds(int n, bool until_key) {
  if (n <= 0) return;
  Paint();
  int64_t end = clock->MonotonicMs() + TicksToMs(static_cast<int64_t>(n) * 18);
  for (;;) {
    int64_t left = end - clock->MonotonicMs();
    if (left <= 0) return;
    if (until_key) {
      if (console && console->Pending()) return;
      std::array<int, 1> fds{console ? console->PollFd() : -1};
      if (clock->Block(static_cast<int>(left), fds)) return;
      if (console && console->Pending()) return;
    } else {
      clock->Block(static_cast<int>(left), {});
    }
  }
}

}  // namespace pf
