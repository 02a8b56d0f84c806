// The command interpreter the sysop can leave to.
#pragma once

#include <sys/types.h>

#include <memory>
#include <string>

#include "platform/machine/clock.h"

namespace pf {

class Console;

class Shell {
 public:
  virtual ~Shell() = default;
  // Runs the command interpreter (COMSPEC, else SHELL, else /bin/sh)
  // interactively on the sysop's terminal and waits for it to end. The
  // console is suspended around it. Without a sysop terminal (the console
  // not present) nothing is run.
  virtual void Run(Console& console) = 0;
  // The same, waiting through wait, which serves the door's other work
  // (attached consoles) meanwhile. A shell without waits of its own runs
  // as above.
  virtual void RunWith(Console& console, const SideWait& wait) {
    (void)wait;
    Run(console);
  }
};

std::unique_ptr<Shell> MakeRealShell();

// What the real shell does between suspending and resuming the console:
// starts the command interpreter with no arguments, on terminal_fd as its
// standard input, output and error (or on the door's own when it is -1),
// and waits for it: through wait when given, else blocked until it ends.
// Gives its exit status, 128 + the signal number when a signal ended it,
// 127 when it could not be run, -1 when no process could be started.
int RunCommandInterpreter(int terminal_fd, const SideWait& wait = {});

// A descriptor that becomes readable once the child pid has ended (a
// pidfd), for a wait to watch; -1 where the kernel has none.
int OpenPidFd(pid_t pid);

// Starts the same interpreter without waiting for it, on the terminal at
// terminal_path (a pty the door relays to an attached console), as the
// leader of a session of its own whose controlling terminal that is. The
// child's pid, or -1 when none could be started.
int StartCommandInterpreterOn(const std::string& terminal_path);

}  // namespace pf
