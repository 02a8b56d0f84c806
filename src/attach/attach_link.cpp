#include "attach/attach_link.h"

#include <poll.h>
#include <sys/socket.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdio>
#include <cstdlib>
#include <cstring>

#include "platform/console/printable.h"
#include "platform/console/terminal_text.h"
#include "platform/machine/environment.h"

namespace pf {

namespace {

// How long a door has to answer --nodes: one busy with the shell on its own
// terminal answers only afterwards.
constexpr int kAnswerMs = 2000;

// A caller's name as the terminal shows it: each byte as the character the
// PC showed for it (so no byte of it can act on the terminal), cut or
// padded to width.
std::string Shown(const std::string& cp437, size_t width) {
  const std::string shown = Cp437InLocale(std::string_view(cp437).substr(0, width));
  return shown + std::string(width - std::min(cp437.size(), width), ' ');
}

std::string Padded(std::string text, size_t width, bool right = false) {
  if (text.size() >= width) return text;
  return right ? std::string(width - text.size(), ' ') + text : text + std::string(width - text.size(), ' ');
}

}  // namespace

std::unique_ptr<DoorLink> DoorLink::Connect(const RunDir& dir, const std::string& name, std::string& why,
                                            Failure& failure) {
  failure = Failure::kOther;
  std::optional<sockaddr_un> addr = dir.SocketAddress(name);
  if (!addr) {
    why = dir.path() + "/" + name + ": the name is too long for a socket";
    return nullptr;
  }
  // Not waiting either for a door too busy to take connections.
  const int fd = socket(AF_UNIX, SOCK_STREAM | SOCK_NONBLOCK | SOCK_CLOEXEC, 0);
  if (fd < 0) {
    why = std::string("no socket: ") + std::strerror(errno);
    return nullptr;
  }
  if (connect(fd, reinterpret_cast<const sockaddr*>(&*addr), sizeof *addr) != 0) {
    const int err = errno;
    close(fd);
    if (err == ECONNREFUSED) failure = Failure::kStale;
    why = dir.path() + "/" + name +
          (err == EAGAIN ? ": its door is too busy to answer" : ": " + std::string(std::strerror(err)));
    return nullptr;
  }
  // The sysop's keys, and in the shell everything typed, go to whoever
  // listens here: only a door of the directory's owner, whose doors the
  // directory holds, is told them (for root as for everyone).
  ucred peer{};
  socklen_t len = sizeof peer;
  if (getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &len) != 0 || peer.uid != dir.owner()) {
    close(fd);
    why = dir.path() + "/" + name + " is served by another user (uid " + std::to_string(peer.uid) +
          ") than the directory's (uid " + std::to_string(dir.owner()) + "); not attaching";
    return nullptr;
  }
  failure = Failure::kNone;
  return std::unique_ptr<DoorLink>(new DoorLink(fd, static_cast<long>(peer.pid)));
}

DoorLink::~DoorLink() { close(fd_); }

void DoorLink::Send(wire::Type type, std::string_view payload) {
  if (out_.size() + payload.size() + 3 > kMaxQueued) return;
  wire::Append(out_, type, payload);
  Flush();
}

bool DoorLink::Flush() {
  while (!out_.empty()) {
    const ssize_t n = send(fd_, out_.data(), out_.size(), MSG_DONTWAIT | MSG_NOSIGNAL);
    if (n > 0) {
      out_.erase(0, static_cast<size_t>(n));
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    return n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK);
  }
  return true;
}

bool DoorLink::Receive() {
  char buf[16384];
  for (;;) {
    const ssize_t n = recv(fd_, buf, sizeof buf, MSG_DONTWAIT);
    if (n > 0) {
      if (!in_.Push(std::string_view(buf, static_cast<size_t>(n)))) return false;
      continue;
    }
    if (n < 0 && errno == EINTR) continue;
    if (n < 0 && (errno == EAGAIN || errno == EWOULDBLOCK)) return true;
    return false;
  }
}

std::optional<wire::Message> DoorLink::Wait(int ms) {
  for (;;) {
    if (auto m = in_.Next()) return m;
    if (ended_) return std::nullopt;
    pollfd p{fd_, POLLIN, 0};
    const int rc = poll(&p, 1, ms);
    if (rc < 0 && errno == EINTR) continue;
    if (rc <= 0) return std::nullopt;
    if (!Receive()) ended_ = true;
  }
}

std::vector<NodeEntry> AskNodes(const RunDir& dir, int node) {
  std::vector<NodeEntry> found;
  for (const std::string& name : dir.Sockets()) {
    if (node >= 0 && ParseSocketName(name)->first != node) continue;
    NodeEntry e{name, std::nullopt, {}, 0};
    DoorLink::Failure failure;
    std::unique_ptr<DoorLink> link = DoorLink::Connect(dir, name, e.trouble, failure);
    if (failure == DoorLink::Failure::kStale) continue;  // its door was killed; the next one replaces it
    if (link) {
      e.pid = link->peer_pid();
      link->Send(wire::Type::kHello, wire::EncodeHello({.mode = wire::kQuery}));
      std::optional<wire::Message> m = link->Wait(kAnswerMs);
      if (m && m->type == wire::Type::kFacts) {
        e.facts = DecodeFacts(m->payload);
      } else if (m && m->type == wire::Type::kRefused) {
        e.trouble = m->payload;
      } else {
        e.trouble = "not answering";
      }
      if (e.facts) e.trouble.clear();
    }
    found.push_back(std::move(e));
  }
  return found;
}

std::string NodeTable(const std::vector<NodeEntry>& nodes, bool numbered) {
  ChooseUtf8CharacterType();
  // Within 80 columns, numbered or not (for a socket name of up to 13).
  auto row = [&](std::string lead, std::string node, std::string caller, std::string left, std::string idle,
                 std::string doing, std::string line, const std::string& socket) {
    return (numbered ? Padded(std::move(lead), 4) : std::string()) + Padded(std::move(node), 4, true) + "  " +
           std::move(caller) + " " + Padded(std::move(left), 5, true) + " " + Padded(std::move(idle), 5, true) + "  " +
           Padded(std::move(doing), 8) + " " + Padded(std::move(line), 12) + " " + socket + "\n";
  };
  std::string out = row("", "Node", Padded("Caller", 20), "Left", "Idle", "Doing", "Line", "Socket");
  // What a door said is shown, never acted on: the caller's name as its
  // glyphs, every other word as printable text.
  int i = 0;
  for (const NodeEntry& e : nodes) {
    const std::string lead = std::to_string(++i) + ")";
    const std::string socket = PrintableText(e.socket);
    if (!e.facts) {
      const int n = ParseSocketName(e.socket)->first;
      out += (numbered ? Padded(lead, 4) : std::string()) + Padded(std::to_string(n), 4, true) + "  (" +
             PrintableText(e.trouble) + ")  " + socket + "\n";
      continue;
    }
    const NodeFacts& f = *e.facts;
    out += row(lead, std::to_string(f.node), Shown(f.caller, 20), std::to_string(f.minutes_left) + "m",
               std::to_string(f.idle_seconds) + "s", PrintableText(f.doing), PrintableText(f.line), socket);
  }
  return out;
}

std::string ConsoleRunDirPath() { return RunDirPath(EnvironmentValue, geteuid()); }

std::optional<RunDir> ConsoleRunDir(std::string& why, bool& missing) {
  const std::string path = ConsoleRunDirPath();
  missing = access(path.c_str(), F_OK) != 0 && errno == ENOENT;
  return RunDir::ForConsole(path, why, geteuid());
}

}  // namespace pf
