#include "real_machine.h"

#include <signal.h>
#include <unistd.h>

#include <cstdlib>
#include <cstring>
#include <optional>
#include <sstream>
#include <string>
#include <string_view>

#include "attach/attach_server.h"
#include "attach/run_dir.h"
#include "attach/shared_console.h"
#include "platform/line/inherited_fds.h"
#include "platform/line/line_devices.h"
#include "platform/line/line_fd.h"
#include "platform/machine/environment.h"
#include "platform/machine/event_log.h"
#include "platform/machine/real_clock.h"

namespace pf {

namespace {

// The machine's clock: the real one, whose pauses outside the machine's own
// wait (a lock tried again while another holds it) send the caller's queued
// output first, as every wait of the machine does: nothing the door has
// drawn waits behind a lock for the next wait to go out.
class MachineClock final : public Clock {
 public:
  explicit MachineClock(const Machine& machine) : machine_(machine) {}
  TimeOfDay Time() override { return real_.Time(); }
  Date Today() override { return real_.Today(); }
  int MillisIntoSecond() override { return real_.MillisIntoSecond(); }
  int64_t MonotonicMs() override { return real_.MonotonicMs(); }
  using Clock::Block;
  bool Block(int ms, std::span<const int> fds, std::span<const int> write_fds) override {
    if (machine_.line) machine_.line->FlushOutput();
    return real_.Block(ms, fds, write_fds);
  }
  bool Poll(int ms, std::span<WaitFd> fds) override { return real_.Poll(ms, fds); }
  int WakeLagMs() const override { return real_.WakeLagMs(); }

 private:
  const Machine& machine_;
  RealClock real_;
};

struct RealMachine : Machine {
  MachineClock real_clock{*this};
};

// The door takes its line from standard input and output when /FD stands as
// a word of the command line (a path such as /srv/fdoors/door.cfg does not
// ask for it). Every argument is split at blanks, tabs and line ends, so no
// word the door finds is missed here: the sysop console never takes the
// caller's terminal.
bool AsksForStdioLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::istringstream words(argv[i]);
    std::string w;
    while (words >> w) {
      for (char& c : w) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      if (w == "/FD") return true;
    }
  }
  return false;
}

// Every device the caller's line is or may be in this run, with the open
// line's descriptors. Until a line is open, standard I/O counts as the
// line's also when the drop file may yet choose it.
LineDevices LineOfThisRun(bool stdio_is_line, const Machine& machine, const std::vector<int>& line_fds) {
  const bool stdio = stdio_is_line || (line_fds.empty() && machine.stdio_may_be_line);
  LineDevices line = LineDevices::ForThisRun(stdio, ProcessEnvironment());
  for (int fd : line_fds) line.AddFd(fd, "the line's descriptor " + std::to_string(fd));
  return line;
}

// A line for the sysop on standard error, unless standard error is the
// caller's line.
void Say(const std::string& text, const LineDevices& line) {
  if (line.ContainsFd(STDERR_FILENO)) return;
  std::string out = text + "\n";
  [[maybe_unused]] ssize_t n = write(STDERR_FILENO, out.data(), out.size());
}

// A notice of the door's for the sysop ("tackwall: ..."): on standard error
// as Say puts it, and in the log in any case, where it is all the sysop
// gets of it when standard error is the caller's line.
void Notice(const std::string& text, const LineDevices& line, Machine& machine) {
  Say(text, line);
  constexpr std::string_view kOwn = "tackwall: ";
  const std::string_view said =
      std::string_view(text).starts_with(kOwn) ? std::string_view(text).substr(kOwn.size()) : std::string_view(text);
  machine.Log(EventLog::Level::kWarning, "note: " + std::string(said));
}

// The sysop console, opened once the caller's line is known: never on a
// device the line is or may be (by any name), and given up should the line
// later turn out to be the console's own terminal.
class ConsoleOpener {
 public:
  ConsoleOpener(std::string console_env, bool stdio_is_line, Machine& machine)
      : console_env_(std::move(console_env)), stdio_is_line_(stdio_is_line), machine_(machine) {}

  std::unique_ptr<Console> operator()(const std::vector<int>& line_fds) {
    if (chosen_ && !device_) return nullptr;  // headless already: nothing to compare at a re-opening
    const LineDevices line = LineOfThisRun(stdio_is_line_, machine_, line_fds);
    if (chosen_) {
      if (!line.Contains(*device_)) return nullptr;
      const std::string name = line.NameOf(*device_);
      device_.reset();
      Notice("tackwall: the sysop console is the caller's line (" + name + "); running without a sysop console", line,
             machine_);
      return MakeHeadlessConsole();
    }
    chosen_ = true;
    ConsoleChoice choice = OpenSysopConsole(console_env_.empty() ? nullptr : console_env_.c_str(), line);
    device_ = choice.device;
    if (!choice.notice.empty()) Notice(choice.notice, line, machine_);
    return std::move(choice.console);
  }

 private:
  std::string console_env_;
  bool stdio_is_line_;
  Machine& machine_;
  bool chosen_ = false;
  std::optional<DeviceId> device_;
};

}  // namespace

std::unique_ptr<Machine> MakeRealMachine(int argc, char** argv) {
  // Before the door opens anything: what the BBS handed over, and so what a
  // drop file may name as the caller's line.
  NoteInheritedDescriptors();
  // Ctrl-C, Ctrl-\ and Ctrl-Break never end the door, also when they were
  // typed on a terminal still in cooked mode before the door took it.
  signal(SIGINT, SIG_IGN);
  signal(SIGQUIT, SIG_IGN);
  InstallLineSignals();

  auto m = std::make_unique<RealMachine>();
  m->clock = &m->real_clock;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) m->command_tail += ' ';
    m->command_tail += argv[i];
    m->arguments.emplace_back(argv[i]);
  }
  m->getenv = EnvironmentValue;
  m->log = MakeDoorLog(m->getenv, *m->clock);
  // The door's own terminal, when it has one, is chosen into the shared
  // console, which also serves the screen to consoles attached from
  // elsewhere.
  auto shared = std::make_unique<SharedConsole>(MakeHeadlessConsole());
  SharedConsole* console = shared.get();
  m->console = std::move(shared);
  const bool stdio_is_line = AsksForStdioLine(argc, argv);
  m->open_console = [console, opener = ConsoleOpener(EnvironmentValue("TACKWALL_CONSOLE"), stdio_is_line, *m)](
                        const std::vector<int>& line_fds) mutable -> std::unique_ptr<Console> {
    console->SetOwn(opener(line_fds));
    return nullptr;
  };
  Machine* machine = m.get();
  m->serve_screen = [console, machine, stdio_is_line](int node, const std::vector<int>& line_fds) {
    std::string why;
    const std::string path = RunDirPath(machine->getenv, geteuid());
    std::optional<RunDir> dir = RunDir::ForDoor(path, why);
    std::unique_ptr<AttachServer> server =
        dir ? AttachServer::Listen(std::move(*dir), node, *machine->clock, why) : nullptr;
    if (!server) {
      Notice("tackwall: not serving the screen to attached consoles: " + why,
             LineOfThisRun(stdio_is_line, *machine, line_fds), *machine);
      return;
    }
    server->describe = [machine] { return machine->describe ? machine->describe() : NodeFacts{}; };
    console->Serve(std::move(server));
  };
  m->end_signalled = HangUpSignalled;
  // The failure line at the end: the sysop's terminal has it already when
  // standard error is that terminal.
  m->write_standard_error = [stdio_is_line, machine](const std::string& text) {
    Say(text, LineOfThisRun(stdio_is_line, *machine, machine->LineDescriptors()));
  };
  m->tell_standard_error = [machine](const std::string& text) {
    if (machine->console && machine->console->OnTerminal(STDERR_FILENO)) return;
    machine->write_standard_error(text);
  };
  m->opener = MakeRealLineOpener();
  m->line = MakeNullLine();
  m->shell = MakeRealShell();
  return m;
}

}  // namespace pf
