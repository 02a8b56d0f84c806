// The command interpreter the sysop leaves to with F5.
#include "platform/shell.h"

#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <string>

#include "platform/console.h"

namespace pf {

namespace {

// COMSPEC when set and not empty, else SHELL, else /bin/sh.
std::string Interpreter() {
  for (const char* var : {"COMSPEC", "SHELL"}) {
    const char* value = std::getenv(var);
    if (value != nullptr && *value != '\0') return value;
  }
  return "/bin/sh";
}

// The signals the door handles or ignores itself; the interpreter gets
// them back as a program normally has them.
constexpr int kResetSignals[] = {SIGINT, SIGQUIT, SIGPIPE, SIGHUP, SIGTERM};

class RealShell final : public Shell {
 public:
  void Run(Console& console) override {
    console.Suspend();
    struct Resume {
      Console& c;
      ~Resume() { c.Resume(); }
    } resume{console};
    RunCommandInterpreter(console.TerminalFd());
  }
};

}  // namespace

std::unique_ptr<Shell> MakeRealShell() { return std::make_unique<RealShell>(); }

int RunCommandInterpreter(int terminal_fd) {
  // Everything the child needs is made before the fork.
  const std::string program = Interpreter();
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};

  // Ctrl-C and Ctrl-\ typed in the interpreter reach the whole foreground
  // group; they are the interpreter's, not the door's.
  struct sigaction ignore {
  }, old_int{}, old_quit{};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = ::fork();
  if (pid == 0) {
    for (int sig : kResetSignals) ::signal(sig, SIG_DFL);
    sigset_t none;
    sigemptyset(&none);
    ::sigprocmask(SIG_SETMASK, &none, nullptr);
    if (terminal_fd >= 0) {
      for (int fd = 0; fd <= 2; ++fd)
        if (terminal_fd != fd && ::dup2(terminal_fd, fd) < 0) ::_exit(127);
      if (terminal_fd > 2) ::close(terminal_fd);
    }
    ::execvp(argv[0], argv);
    ::_exit(127);
  }

  int result = -1;
  if (pid > 0) {
    int status = 0;
    pid_t got;
    do {
      got = ::waitpid(pid, &status, 0);
    } while (got < 0 && errno == EINTR);
    if (got == pid) {
      if (WIFEXITED(status))
        result = WEXITSTATUS(status);
      else if (WIFSIGNALED(status))
        result = 128 + WTERMSIG(status);
    }
  }
  sigaction(SIGINT, &old_int, nullptr);
  sigaction(SIGQUIT, &old_quit, nullptr);
  return result;
}

}  // namespace pf
