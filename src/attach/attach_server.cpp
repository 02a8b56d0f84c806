#include "attach/attach_server.h"

#include <fcntl.h>
#include <sys/epoll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace pf {

namespace {

// The most doors that may run with one node number at once.
constexpr int kMaxSameNode = 99;

// Whether a door answers on the socket at address: a connection is taken
// by a running door (or waits, when that door is busy) and refused where
// nobody listens any more. Never waits itself.
enum class Probe { kLive, kStale, kUnknown };
Probe ProbeSocket(const RunDir& dir, const std::string& name) {
  std::optional<sockaddr_un> addr = dir.SocketAddress(name);
  if (!addr) return Probe::kUnknown;
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) return Probe::kUnknown;
  const int rc = connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr);
  const int err = errno;
  close(fd);
  if (rc == 0) return Probe::kLive;
  return err == ECONNREFUSED ? Probe::kStale : Probe::kUnknown;
}

}  // namespace

AttachServer::AttachServer(Clock& clock, int node) : clock_(clock), node_(node), epoll_(epoll_create1(EPOLL_CLOEXEC)) {}

AttachServer::~AttachServer() { Close(); }

std::unique_ptr<AttachServer> AttachServer::Listen(RunDir dir, int node, Clock& clock, std::string& why) {
  auto server = std::make_unique<AttachServer>(clock, node);
  if (server->epoll_ < 0) {
    why = std::string("no epoll: ") + std::strerror(errno);
    return nullptr;
  }
  // Two doors starting at once on one node do not both take a stale name.
  flock(dir.fd(), LOCK_EX);
  int fd = -1;
  std::string name;
  for (int k = 1; k <= kMaxSameNode && fd < 0; ++k) {
    name = pf::SocketName(node, k);
    struct stat st {};
    if (fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0) {
      // Only a socket nobody answers on is replaced; anything else that
      // stands there is left alone.
      if (!S_ISSOCK(st.st_mode) || ProbeSocket(dir, name) != Probe::kStale) continue;
      unlinkat(dir.fd(), name.c_str(), 0);
    }
    std::optional<sockaddr_un> addr = dir.SocketAddress(name);
    if (!addr) {
      why = dir.path() + "/" + name + ": the name is too long for a socket";
      break;
    }
    fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
    if (fd < 0) {
      why = std::string("no socket: ") + std::strerror(errno);
      break;
    }
    if (bind(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
      const int err = errno;
      close(fd);
      fd = -1;
      if (err == EADDRINUSE) continue;
      why = "cannot make " + dir.path() + "/" + name + ": " + std::strerror(err);
      break;
    }
    if (fchmodat(dir.fd(), name.c_str(), 0600, 0) != 0 || listen(fd, 8) != 0 ||
        fstatat(dir.fd(), name.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) {
      why = "cannot listen on " + dir.path() + "/" + name + ": " + std::strerror(errno);
      close(fd);
      unlinkat(dir.fd(), name.c_str(), 0);
      fd = -1;
      break;
    }
    server->socket_dev_ = st.st_dev;
    server->socket_ino_ = st.st_ino;
  }
  flock(dir.fd(), LOCK_UN);
  if (fd < 0) {
    if (why.empty()) why = "every socket name of node " + std::to_string(node) + " in " + dir.path() + " is taken";
    return nullptr;
  }
  server->listen_fd_ = fd;
  server->name_ = name;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = 0;
  epoll_ctl(server->epoll_, EPOLL_CTL_ADD, fd, &ev);
  server->dir_.emplace(std::move(dir));
  return server;
}

void AttachServer::Close() {
  for (auto& c : consoles_) {
    if (c->fd >= 0) close(c->fd);
  }
  consoles_.clear();
  keys_.clear();
  if (listen_fd_ >= 0) {
    close(listen_fd_);
    listen_fd_ = -1;
    // Only the socket this door made: a door that took the name since
    // (this one having been taken for dead) keeps its own.
    struct stat st {};
    if (dir_ && fstatat(dir_->fd(), name_.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && st.st_dev == socket_dev_ &&
        st.st_ino == socket_ino_) {
      unlinkat(dir_->fd(), name_.c_str(), 0);
    }
  }
  dir_.reset();
  if (epoll_ >= 0) {
    close(epoll_);
    epoll_ = -1;
  }
}

AttachServer::Console* AttachServer::Find(uint64_t id) {
  for (auto& c : consoles_)
    if (c->id == id) return c.get();
  return nullptr;
}

size_t AttachServer::Attached() const {
  return static_cast<size_t>(std::count_if(consoles_.begin(), consoles_.end(),
                                           [](const auto& c) { return c->state == State::kAttached && !c->dead; }));
}

bool AttachServer::IsAttached(uint64_t id) const {
  return std::any_of(consoles_.begin(), consoles_.end(),
                     [id](const auto& c) { return c->id == id && c->state == State::kAttached && !c->dead; });
}

void AttachServer::Service() {
  if (epoll_ < 0) return;
  // What is not done in this pass stays ready for the next wait.
  epoll_event events[32];
  const int n = epoll_wait(epoll_, events, 32, 0);
  for (int i = 0; i < n; ++i) {
    if (events[i].data.u64 == 0) {
      Accept();
      continue;
    }
    Console* c = Find(events[i].data.u64);
    if (c == nullptr || c->dead) continue;
    if (events[i].events & (EPOLLIN | EPOLLHUP | EPOLLERR)) Read(*c);
    if (!c->dead && (events[i].events & EPOLLOUT)) Flush(*c);
  }
  CloseSilent();
  Reap();
}

void AttachServer::CloseSilent() {
  const int64_t now = clock_.MonotonicMs();
  for (size_t i = 0; i < consoles_.size(); ++i) {
    Console& c = *consoles_[i];
    if (!Waiting(c) || c.hello_by > now) continue;
    // Silent is what has sent nothing by now, whether or not the door was
    // free to read it in time (a door back from the shell on its own
    // terminal).
    Read(c);
    if (Waiting(c)) c.dead = true;
  }
}

int AttachServer::DueInMs() const {
  int64_t first = -1;
  for (const auto& c : consoles_)
    if (Waiting(*c) && (first < 0 || c->hello_by < first)) first = c->hello_by;
  if (first < 0) return -1;
  return static_cast<int>(std::clamp<int64_t>(first - clock_.MonotonicMs(), 0, kHelloMs));
}

void AttachServer::Accept() {
  for (int i = 0; i < 8; ++i) {
    const int fd = accept4(listen_fd_, nullptr, nullptr, SOCK_NONBLOCK | SOCK_CLOEXEC);
    if (fd < 0) return;
    Adopt(fd);
  }
}

void AttachServer::Adopt(int fd) {
  fcntl(fd, F_SETFL, fcntl(fd, F_GETFL) | O_NONBLOCK);
  fcntl(fd, F_SETFD, FD_CLOEXEC);
  auto c = std::make_unique<Console>();
  c->fd = fd;
  c->id = next_id_++;
  c->hello_by = clock_.MonotonicMs() + kHelloMs;
  epoll_event ev{};
  ev.events = EPOLLIN;
  ev.data.u64 = c->id;
  epoll_ctl(epoll_, EPOLL_CTL_ADD, fd, &ev);
  Console& added = *c;
  consoles_.push_back(std::move(c));
  // Asked of the connection itself, every time: the directory's and the
  // socket's permissions are not relied on.
  ucred peer{};
  socklen_t len = sizeof peer;
  const bool known = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) == 0;
  if (!known || (peer.uid != geteuid() && peer.uid != 0)) {
    Refuse(added, "node " + std::to_string(node_) + " may be attached to only by the user it runs as and by root");
    return;
  }
  // Connections that say nothing wait apart from the consoles served, and
  // only so many: the one silent longest makes room for this one.
  if (static_cast<size_t>(std::count_if(consoles_.begin(), consoles_.end(),
                                        [this](const auto& k) { return Waiting(*k); })) > kMaxWaiting) {
    auto oldest = std::find_if(consoles_.begin(), consoles_.end(), [this](const auto& k) { return Waiting(*k); });
    (*oldest)->dead = true;
  }
}

void AttachServer::Refuse(Console& c, const std::string& why) {
  c.state = State::kClosing;
  Send(c, wire::Type::kRefused, why);
}

void AttachServer::Read(Console& c) {
  char buf[4096];
  for (int i = 0; i < 4 && !c.dead; ++i) {
    const ssize_t n = recv(c.fd, buf, sizeof buf, MSG_DONTWAIT);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return;
    if (n <= 0) {
      c.dead = true;
      return;
    }
    if (c.state == State::kClosing) continue;  // said all there is to say
    if (!c.in.Push(std::string_view(buf, static_cast<size_t>(n)))) {
      c.dead = true;
      return;
    }
    while (auto m = c.in.Next()) {
      Handle(c, *m);
      if (c.dead || c.state == State::kClosing) break;
    }
    if (static_cast<size_t>(n) < sizeof buf) return;
  }
}

void AttachServer::Handle(Console& c, const wire::Message& m) {
  if (c.state == State::kHello) {
    const std::optional<wire::Hello> hello = m.type == wire::Type::kHello ? wire::DecodeHello(m.payload) : std::nullopt;
    if (!hello) {
      c.dead = true;
      return;
    }
    if (hello->mode != wire::kQuery && Attached() >= kMaxConsoles) {
      Refuse(c, "node " + std::to_string(node_) + " has as many consoles attached as it serves");
      return;
    }
    if (hello->mode == wire::kQuery) {
      NodeFacts facts = describe ? describe() : NodeFacts{};
      facts.node = node_;
      facts.pid = getpid();
      if (in_shell_ != 0) facts.doing = "shell";
      c.state = State::kClosing;
      Send(c, wire::Type::kFacts, EncodeFacts(facts));
      return;
    }
    c.state = State::kAttached;
    c.rows = hello->rows;
    c.cols = hello->cols;
    c.version = hello->version;
    if (HasScreen()) {
      AppendScreen(c);
      Flush(c);
    }
    return;
  }
  switch (m.type) {
    case wire::Type::kKey:
      // While the shell runs for one console, the others' keys go nowhere,
      // as keys typed on the door's terminal go to the shell.
      if (in_shell_ == 0 && wire::ValidKey(m.payload) && keys_.size() < kMaxKeys) keys_.push_back({m.payload, c.id});
      break;
    case wire::Type::kWindow:
      wire::DecodeSize(m.payload, c.rows, c.cols);
      break;
    default:
      break;
  }
}

void AttachServer::Send(Console& c, wire::Type type, std::string_view payload) {
  wire::Append(c.out, type, payload);
  Flush(c);
}

void AttachServer::Flush(Console& c) {
  for (;;) {
    if (c.out.empty()) {
      if (!c.stale || c.state != State::kAttached || !HasScreen()) break;
      c.stale = false;
      AppendScreen(c, true);
      if (c.out.empty()) break;
    }
    const ssize_t n = send(c.fd, c.out.data(), c.out.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      c.out.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) {
      Watch(c, true);
      return;
    }
    c.dead = true;
    return;
  }
  Watch(c, false);
  if (c.state == State::kClosing) c.dead = true;
}

const std::string& AttachServer::Screen() {
  if (latest_) {
    wire::EncodeScreenInto(*latest_, screen_);
    latest_.reset();
  }
  return screen_;
}

void AttachServer::AppendScreen(Console& c, bool fell_behind) {
  const std::string& screen = Screen();
  if (c.version >= wire::kStatusRowsVersion && (c.status_first != status_first_ || c.status_count != status_count_)) {
    wire::Append(c.out, wire::Type::kStatusRows, wire::EncodeStatusRows(status_first_, status_count_));
    c.status_first = status_first_;
    c.status_count = status_count_;
  }
  if (c.version >= wire::kChangesVersion && !fell_behind && !c.has.empty()) {
    if (c.has == screen) return;
    const std::string changes = wire::EncodeChanges(c.has, screen);
    if (changes.size() < screen.size()) {
      wire::Append(c.out, wire::Type::kChanges, changes);
      c.has = screen;
      return;
    }
  }
  wire::Append(c.out, wire::Type::kScreen, screen);
  if (c.version >= wire::kChangesVersion) c.has = screen;
}

void AttachServer::Watch(Console& c, bool out) {
  if (c.watching_out == out || c.id == in_shell_) return;
  c.watching_out = out;
  epoll_event ev{};
  ev.events = EPOLLIN | (out ? EPOLLOUT : 0u);
  ev.data.u64 = c.id;
  epoll_ctl(epoll_, EPOLL_CTL_MOD, c.fd, &ev);
}

void AttachServer::Publish(const LocalScreen& screen) {
  status_first_ = screen.StatusFirst();
  status_count_ = screen.StatusCount();
  if (Attached() == 0) {
    latest_ = screen;
    Reap();
    return;
  }
  latest_.reset();
  wire::EncodeScreenInto(screen, screen_);
  for (auto& c : consoles_) {
    if (c->state != State::kAttached || c->dead) continue;
    // A console still taking an earlier screen gets this one (or a later
    // one) once it has: screens in between are never queued.
    if (c->out.empty()) {
      AppendScreen(*c);
      Flush(*c);
    } else {
      c->stale = true;
    }
  }
  Reap();
}

std::optional<AttachServer::Key> AttachServer::TakeKey() {
  if (keys_.empty()) return std::nullopt;
  Key k = std::move(keys_.front());
  keys_.pop_front();
  return k;
}

void AttachServer::Reap() {
  std::erase_if(consoles_, [this](const std::unique_ptr<Console>& c) {
    if (!c->dead || c->id == in_shell_) return false;
    epoll_ctl(epoll_, EPOLL_CTL_DEL, c->fd, nullptr);
    close(c->fd);
    return true;
  });
}

}  // namespace pf
