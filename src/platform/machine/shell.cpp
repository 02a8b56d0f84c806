// The command interpreter the sysop leaves to with F5.
#include "platform/machine/shell.h"

#include <fcntl.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <sys/syscall.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <span>
#include <string>

#include "platform/console/console.h"
#include "platform/machine/environment.h"

namespace pf {

namespace {

// COMSPEC when set and not empty, else SHELL, else /bin/sh.
std::string Interpreter() {
  for (const char* var : {"COMSPEC", "SHELL"})
    if (std::string value = EnvironmentValue(var); !value.empty()) return value;
  return "/bin/sh";
}

class RealShell final : public Shell {
 public:
  void Run(Console& console) override { RunWith(console, SideWait{}); }
  void RunWith(Console& console, const SideWait& wait) override {
    // Without a sysop at a terminal there is nobody to hand it to, and the
    // door's own standard streams may be the caller's connection.
    if (!console.Present() || console.RunShellElsewhere(wait)) return;
    console.Suspend();
    struct Resume {
      Console& c;
      ~Resume() { c.Resume(); }
    } resume{console};
    RunCommandInterpreter(console.TerminalFd(), wait);
  }
};

}  // namespace

std::unique_ptr<Shell> MakeRealShell() { return std::make_unique<RealShell>(); }

namespace {

// In the child, between fork and exec: the interpreter starts as a program
// normally does: no signal ignored (the door ignores SIGPIPE and handles
// SIGHUP, SIGTERM itself), none blocked, and only its three standard streams
// open (not the caller's line, which a program left running must not keep
// open).
[[noreturn]] void ExecInterpreter(char* const argv[], int terminal_fd) {
  for (int sig = 1; sig < NSIG; ++sig)
    if (sig != SIGKILL && sig != SIGSTOP) ::signal(sig, SIG_DFL);
  sigset_t none;
  sigemptyset(&none);
  ::sigprocmask(SIG_SETMASK, &none, nullptr);
  if (terminal_fd >= 0) {
    for (int fd = 0; fd <= 2; ++fd)
      if (terminal_fd != fd && ::dup2(terminal_fd, fd) < 0) ::_exit(127);
  }
  if (::close_range(3, ~0U, 0) != 0)
    for (int fd = 3; fd < 1024; ++fd) ::close(fd);
  ::execvp(argv[0], argv);
  ::_exit(127);
}

}  // namespace

int OpenPidFd(pid_t pid) {
#ifdef SYS_pidfd_open
  return static_cast<int>(syscall(SYS_pidfd_open, pid, 0));
#else
  (void)pid;
  return -1;
#endif
}

namespace {

// Without a pidfd, the wait for the child looks this often whether it ended.
constexpr int kLookForChildMs = 100;

// The child's end, waited for through wait; its status taken.
pid_t AwaitChild(pid_t pid, int& status, const SideWait& wait) {
  const int pidfd = OpenPidFd(pid);
  pid_t got = 0;
  while (got == 0 || (got < 0 && errno == EINTR)) {
    WaitFd child{pidfd};
    wait(std::span(&child, 1), pidfd >= 0 ? -1 : kLookForChildMs);
    got = ::waitpid(pid, &status, WNOHANG);
  }
  if (pidfd >= 0) ::close(pidfd);
  return got;
}

pid_t BlockUntilChildEnds(pid_t pid, int& status) {
  pid_t got;
  do {
    got = ::waitpid(pid, &status, 0);
  } while (got < 0 && errno == EINTR);
  return got;
}

}  // namespace

int StartCommandInterpreterOn(const std::string& terminal_path) {
  const std::string program = Interpreter();
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};
  const pid_t pid = ::fork();
  if (pid != 0) return pid > 0 ? pid : -1;
  // A session of its own, whose controlling terminal the opened one becomes.
  ::setsid();
  const int fd = ::open(terminal_path.c_str(), O_RDWR);
  if (fd < 0) ::_exit(127);
  ::ioctl(fd, TIOCSCTTY, 0);
  ExecInterpreter(argv, fd);
}

int RunCommandInterpreter(int terminal_fd, const SideWait& wait) {
  // Everything the child needs is made before the fork.
  const std::string program = Interpreter();
  char* const argv[] = {const_cast<char*>(program.c_str()), nullptr};

  // Ctrl-C and Ctrl-\ typed in the interpreter reach the whole foreground
  // group; they are the interpreter's, not the door's.
  struct sigaction ignore = {};
  struct sigaction old_int = {};
  struct sigaction old_quit = {};
  ignore.sa_handler = SIG_IGN;
  sigemptyset(&ignore.sa_mask);
  sigaction(SIGINT, &ignore, &old_int);
  sigaction(SIGQUIT, &ignore, &old_quit);

  pid_t pid = ::fork();
  if (pid == 0) ExecInterpreter(argv, terminal_fd);

  int result = -1;
  if (pid > 0) {
    int status = 0;
    const pid_t got = wait ? AwaitChild(pid, status, wait) : BlockUntilChildEnds(pid, status);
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
