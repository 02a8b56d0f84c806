#include "platform/machine/machine.h"

#include <array>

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
  return static_cast<int>(due >= 0 && due < ms ? due : ms);
}

void Machine::WaitForInput(int ms) {
  Paint();
  // With the caller's output held, the door answers no more of its input
  // (it would only bring more output): the received bytes wait, and so does
  // the door, for room to write, a key or its next check. Otherwise waiting
  // input is taken at once, and what is queued goes out when the door is
  // about to wait.
  auto input_to_take = [&] { return line && !line->OutputHeld() && line->Pending(); };
  if (input_to_take() || (console && console->Pending())) return;
  FlushLine();
  if (input_to_take()) return;  // what went out has made room to answer again
  // The hang-up signal's pipe stays readable once signalled; the door ends
  // on that signal, whatever line it has, so the wait watches it always.
  if (EndSignalled()) return;
  // Input that waits behind held output wakes nothing: a caller who reads
  // nothing and keeps sending would otherwise end every wait at once. Room
  // to write, or the hang-up that shows on the same descriptor, ends it.
  const int line_fd = line && !line->OutputHeld() ? line->PollFd() : -1;
  const int write_fd = line ? line->WriteFd() : -1;
  std::array<int, 5> fds{line_fd, line ? line->HangUpFd() : -1, console ? console->PollFd() : -1,
                         console ? console->ServiceFd() : -1,
                         end_signalled || line_fd >= 0 || write_fd >= 0 ? HangUpSignalFd() : -1};
  std::array<int, 1> write_fds{write_fd};
  clock->Block(UntilServiceDue(ms), fds, write_fds);
  if (console) console->Service();
  FlushLine();
}

void Machine::WaitSeconds(int n, bool until_key) {
  if (n <= 0) return;
  Paint();
  int64_t end = clock->MonotonicMs() + TicksToMs(static_cast<int64_t>(n) * 18);
  for (;;) {
    FlushLine();  // queued output goes out while the door waits
    int64_t left = end - clock->MonotonicMs();
    if (left <= 0) return;
    std::array<int, 1> write_fds{line ? line->WriteFd() : -1};
    const int service_fd = console ? console->ServiceFd() : -1;
    if (until_key) {
      if (console && console->Pending()) return;
      std::array<int, 1> keys{console ? console->PollFd() : -1};
      std::array<int, 2> fds{keys[0], service_fd};
      const bool ready = clock->Block(UntilServiceDue(left), fds, write_fds);
      if (console) console->Service();
      if (console && console->Pending()) return;
      // A key, not only room to write or the console's other work.
      if (ready && ((write_fds[0] < 0 && service_fd < 0) || clock->Block(0, keys))) return;
    } else {
      std::array<int, 1> fds{service_fd};
      clock->Block(UntilServiceDue(left), fds, write_fds);
      if (console) console->Service();
    }
  }
}

void Machine::DrainOutput(int stuck_ms) {
  if (!line) return;
  int64_t last_progress = clock->MonotonicMs();
  uint64_t taken = line->OutputTaken();
  for (;;) {
    line->FlushOutput();
    if (line->QueuedOutput() == 0 || line->WriteFd() < 0) return;
    const int64_t now = clock->MonotonicMs();
    if (line->OutputTaken() != taken) {
      taken = line->OutputTaken();
      last_progress = now;
    } else if (now - last_progress >= stuck_ms) {
      return;
    }
    if (EndSignalled()) return;
    std::array<int, 1> write_fds{line->WriteFd()};
    std::array<int, 1> fds{console ? console->ServiceFd() : -1};
    clock->Block(UntilServiceDue(stuck_ms - (now - last_progress)), fds, write_fds);
    if (console) console->Service();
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
