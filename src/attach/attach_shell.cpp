// The sysop's shell for an attached console: the command interpreter runs on
// a pty of the door's, and what it writes goes to that console while what
// the sysop types there comes back. The door does nothing else of its own
// meanwhile (nothing of the shell's reaches the caller, as with the shell on
// the door's own terminal): its one wait serves other consoles and sends on
// what the caller was sent before; a console that goes away or a door told
// to end hangs the shell up rather than waiting on it.
#include <fcntl.h>
#include <poll.h>
#include <signal.h>
#include <stdlib.h>
#include <sys/epoll.h>
#include <sys/ioctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <iterator>
#include <vector>

#include "attach/attach_server.h"
#include "platform/line/line.h"
#include "platform/line/line_fd.h"
#include "platform/machine/real_clock.h"
#include "platform/machine/shell.h"

namespace pf {

namespace {

// How long a hung-up shell has to end before it is killed.
constexpr int kHangUpGraceMs = 2000;

int OpenPtyMaster(std::string& slave) {
  const int master = posix_openpt(O_RDWR | O_NOCTTY | O_CLOEXEC);
  if (master < 0) return -1;
  char name[128];
  if (grantpt(master) != 0 || unlockpt(master) != 0 || ptsname_r(master, name, sizeof name) != 0) {
    close(master);
    return -1;
  }
  fcntl(master, F_SETFL, fcntl(master, F_GETFL) | O_NONBLOCK);
  slave = name;
  return master;
}

void SetSize(int master, int rows, int cols) {
  winsize ws{};
  ws.ws_row = static_cast<unsigned short>(rows > 0 ? rows : 25);
  ws.ws_col = static_cast<unsigned short>(cols > 0 ? cols : 80);
  ioctl(master, TIOCSWINSZ, &ws);
}

// Waits up to ms for the child to end; true when it has (and is reaped).
bool Reaped(pid_t pid, int pidfd, int ms) {
  if (pidfd >= 0) {
    pollfd p{pidfd, POLLIN, 0};
    while (poll(&p, 1, ms) < 0 && errno == EINTR) {
    }
  } else {
    for (int waited = 0; waited < ms && waitpid(pid, nullptr, WNOHANG) == 0; waited += 50) usleep(50000);
  }
  pid_t got;
  do {
    got = waitpid(pid, nullptr, ms < 0 ? 0 : WNOHANG);
  } while (got < 0 && errno == EINTR);
  return got == pid || (got < 0 && errno == ECHILD);
}

}  // namespace

void AttachServer::WaitAlone(std::span<WaitFd> fds, int ms) {
  std::vector<WaitFd> all(fds.begin(), fds.end());
  all.push_back({epoll_});
  RealClock().Poll(ms, all);
  std::copy(all.begin(), all.end() - 1, fds.begin());
  if (all.back().ready || DueInMs() == 0) Service();
}

bool AttachServer::RunShell(uint64_t id, const SideWait& door_wait) {
  Console* c = Find(id);
  if (c == nullptr || c->state != State::kAttached || c->dead) return false;
  std::string slave;
  const int master = OpenPtyMaster(slave);
  const pid_t pid = master >= 0 ? StartCommandInterpreterOn(slave) : -1;
  if (pid < 0) {
    if (master >= 0) close(master);
    Send(*c, wire::Type::kShellBegin, "");
    Send(*c, wire::Type::kOutput, "tackwall: no shell could be started\r\n");
    Send(*c, wire::Type::kShellEnd, "");
    return true;
  }
  SetSize(master, c->rows, c->cols);
  // The relay reads this console itself while the shell runs.
  epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
  in_shell_ = id;
  c->watching_out = false;
  Send(*c, wire::Type::kShellBegin, "");

  const int pidfd = OpenPidFd(pid);
  std::string typed;  // for the shell, not yet taken by the pty
  bool exited = false, master_done = false;
  auto read_master = [&] {
    char buf[4096];
    while (c->out.size() < kMaxQueued) {
      const ssize_t n = read(master, buf, sizeof buf);
      if (n > 0) {
        wire::Append(c->out, wire::Type::kOutput, std::string_view(buf, static_cast<size_t>(n)));
        continue;
      }
      if (n < 0 && errno == EINTR) continue;
      // EIO: nothing holds the pty's other side open any more.
      if (n == 0 || (errno != EAGAIN && errno != EWOULDBLOCK)) master_done = true;
      return;
    }
  };
  const SideWait wait = door_wait ? door_wait : [this](std::span<WaitFd> fds, int ms) { WaitAlone(fds, ms); };
  while (!exited && !c->dead && !HangUpSignalled()) {
    enum { kFromShell, kToShell, kFromConsole, kToConsole, kSignal, kChild };
    WaitFd fds[] = {
        {master_done || c->out.size() >= kMaxQueued ? -1 : master},
        {typed.empty() ? -1 : master, true},
        {typed.size() < kMaxQueued ? c->fd : -1},
        {c->out.empty() ? -1 : c->fd, true},
        {HangUpSignalFd()},
        {pidfd},
    };
    // A connection yet to say hello wakes the wait when its time is up.
    const int due = DueInMs();
    wait(fds, pidfd >= 0 ? due : (due >= 0 ? std::min(due, 100) : 100));
    // A wait that ended for the door's own work tells nothing of these:
    // each is looked at, none of them blocks.
    const bool told = std::any_of(std::begin(fds), std::end(fds), [](const WaitFd& f) { return f.ready; });
    if (!told || fds[kFromShell].ready) read_master();
    if (!told || fds[kFromConsole].ready) {
      char buf[4096];
      const ssize_t n = recv(c->fd, buf, sizeof buf, MSG_DONTWAIT);
      if (n == 0 || (n < 0 && errno != EAGAIN && errno != EWOULDBLOCK && errno != EINTR) ||
          (n > 0 && !c->in.Push(std::string_view(buf, static_cast<size_t>(n))))) {
        c->dead = true;
      }
      while (auto m = c->in.Next()) {
        int rows = 0, cols = 0;
        if (m->type == wire::Type::kInput) typed += m->payload;
        if (m->type == wire::Type::kWindow && wire::DecodeSize(m->payload, rows, cols)) {
          c->rows = rows, c->cols = cols;
          SetSize(master, rows, cols);
        }
      }
    }
    if (!typed.empty()) {
      const ssize_t n = write(master, typed.data(), typed.size());
      if (n > 0) typed.erase(0, static_cast<size_t>(n));
    }
    if (!c->out.empty() && !c->dead) Flush(*c);
    if (pidfd >= 0 && told ? fds[kChild].ready : waitpid(pid, nullptr, WNOHANG) == pid) exited = true;
  }
  if (exited) {
    read_master();  // what it wrote last
    Reaped(pid, pidfd, 0);
  } else {
    // Hung up: the pty closed, as a terminal whose line dropped.
    kill(-pid, SIGHUP);
    kill(pid, SIGHUP);
  }
  close(master);
  if (!exited && !Reaped(pid, pidfd, kHangUpGraceMs)) {
    kill(-pid, SIGKILL);
    kill(pid, SIGKILL);
    Reaped(pid, pidfd, -1);
  }
  if (pidfd >= 0) close(pidfd);

  in_shell_ = 0;
  if (!c->dead) {
    epoll_event ev{};
    ev.events = EPOLLIN;
    ev.data.u64 = c->id;
    epoll_ctl(epoll_, EPOLL_CTL_ADD, c->fd, &ev);
    // The screen follows: the console shows it again.
    c->stale = true;
    Send(*c, wire::Type::kShellEnd, "");
  }
  Reap();
  return true;
}

}  // namespace pf
