// tackwall --attach [N] and tackwall --nodes: the sysop's console of a door
// running elsewhere (headless under a BBS, or on another terminal), painted
// by the same curses console as the door's own terminal, and the list of
// the running nodes.
#include "nodes/attach_command.h"

#include <poll.h>
#include <pwd.h>
#include <signal.h>
#include <sys/ioctl.h>
#include <termios.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <string>

#include "attach/attach_link.h"
#include "platform/console/console.h"
#include "platform/console/printable.h"

namespace pf {

namespace {

// How long a door has to show its screen before the console opens anyway.
constexpr int kFirstScreenMs = 3000;
constexpr char kDetachKey = 0x1D;  // Ctrl-]

// Also what a door said (why it refused): as printable text only.
int Fail(const std::string& text) {
  std::fprintf(stderr, "tackwall: %s\n", PrintableText(text).c_str());
  return 1;
}

int Usage(const char* words) {
  std::fprintf(stderr, "usage: tackwall %s\n", words);
  return 2;
}

// A user as the sysop knows it: "bbs (uid 1001)", or "uid 1001" without a name.
std::string UserOf(uid_t uid) {
  const std::string number = "uid " + std::to_string(uid);
  char buf[4096];
  passwd pw{}, *found = nullptr;
  if (getpwuid_r(uid, &pw, buf, sizeof buf, &found) != 0 || found == nullptr) return number;
  return PrintableText(found->pw_name) + " (" + number + ")";
}

// "3" is every door of node 3; "node3-2.sock" (or "3-2") one of them.
bool ParseTarget(std::string_view arg, int& node, std::string& socket) {
  if (ParseSocketName(std::string(arg))) {
    socket = arg;
    node = ParseSocketName(socket)->first;
    return true;
  }
  if (auto nk = ParseSocketName("node" + std::string(arg) + ".sock")) {
    node = nk->first;
    if (arg.find('-') != std::string_view::npos) socket = SocketName(nk->first, nk->second);
    return true;
  }
  return false;
}

std::optional<size_t> Choose(const std::vector<NodeEntry>& nodes) {
  std::fputs(NodeTable(nodes, true).c_str(), stdout);
  std::printf("Attach to which one (1-%zu)? ", nodes.size());
  std::fflush(stdout);
  char line[64];
  if (std::fgets(line, sizeof line, stdin) == nullptr) return std::nullopt;
  size_t pick = 0;
  auto [end, ec] = std::from_chars(line, line + std::strlen(line), pick);
  if (ec != std::errc() || pick < 1 || pick > nodes.size()) return std::nullopt;
  return pick - 1;
}

bool TerminalSize(int& rows, int& cols) {
  winsize ws{};
  if (ioctl(STDOUT_FILENO, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0) return false;
  rows = ws.ws_row;
  cols = ws.ws_col;
  return true;
}

void WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
}

// One attached console: the door's screen in this terminal, the sysop's
// keys to the door, and the door's shell here while it runs.
class Attachment {
 public:
  Attachment(DoorLink& link, Console& console, int node) : link_(link), console_(console), node_(node) {}

  int Run(std::optional<wire::Message> first) {
    if (first) Handle(*first);
    while (!done_) {
      pollfd fds[2] = {{link_.fd(), static_cast<short>(POLLIN | (link_.WantsWrite() ? POLLOUT : 0)), 0},
                       {shell_ ? STDIN_FILENO : console_.PollFd(), POLLIN, 0}};
      if (poll(fds, 2, -1) < 0 && errno != EINTR) {
        End(std::string("cannot wait: ") + std::strerror(errno), 1);
        break;
      }
      if (shell_) {
        SendSizeIfChanged();
        if (fds[1].revents & (POLLIN | POLLHUP)) Typed();
      } else if ((fds[1].revents & (POLLHUP | POLLERR | POLLNVAL)) && !(fds[1].revents & POLLIN)) {
        End("the terminal has gone; detached from node " + std::to_string(node_), 0);
      } else {
        // Also after a signal: a new terminal size comes as a key.
        for (std::string k = console_.ReadKey(); !k.empty() && !done_; k = console_.ReadKey()) {
          if (k.size() == 1 && k[0] == kDetachKey) {
            Detach();
          } else {
            link_.Send(wire::Type::kKey, k);
          }
        }
      }
      if (fds[0].revents & POLLOUT) link_.Flush();
      if (fds[0].revents & (POLLIN | POLLHUP | POLLERR)) {
        const bool open = link_.Receive();
        while (auto m = link_.Next()) Handle(*m);
        if (!open && !done_) End("node " + std::to_string(node_) + " has ended", 0);
      }
    }
    if (shell_) tcsetattr(STDIN_FILENO, TCSANOW, &cooked_);
    console_.Close();
    std::fprintf(stderr, "tackwall: %s\n", PrintableText(farewell_).c_str());
    return code_;
  }

 private:
  void Handle(const wire::Message& m) {
    switch (m.type) {
      case wire::Type::kScreen:
        wire::DecodeScreen(m.payload, screen_);
        if (!shell_) console_.Paint(screen_);
        break;
      case wire::Type::kChanges:
        wire::DecodeChanges(m.payload, screen_);
        if (!shell_) console_.Paint(screen_);
        break;
      case wire::Type::kStatusRows: {
        // Painted with the screen that follows.
        int first = 0, count = 0;
        if (wire::DecodeStatusRows(m.payload, first, count)) screen_.SetStatusRows(first, count);
        break;
      }
      case wire::Type::kShellBegin:
        // As on the door's own terminal: curses leaves, the shell has the
        // terminal (raw here: the door's pty does the line editing).
        console_.Suspend();
        tcgetattr(STDIN_FILENO, &cooked_);
        {
          termios raw = cooked_;
          cfmakeraw(&raw);
          tcsetattr(STDIN_FILENO, TCSANOW, &raw);
        }
        shell_ = true;
        rows_ = cols_ = 0;
        SendSizeIfChanged();
        break;
      case wire::Type::kOutput:
        if (shell_) WriteAll(STDOUT_FILENO, m.payload);
        break;
      case wire::Type::kShellEnd:
        if (!shell_) break;
        tcsetattr(STDIN_FILENO, TCSANOW, &cooked_);
        shell_ = false;
        console_.Resume();
        console_.Paint(screen_);
        break;
      case wire::Type::kRefused:
        End(m.payload, 1);
        break;
      default:
        break;
    }
  }

  void Typed() {
    char buf[4096];
    const ssize_t n = read(STDIN_FILENO, buf, sizeof buf);
    if (n < 0 && errno == EINTR) return;
    if (n <= 0) {
      Detach();
      return;
    }
    std::string_view typed(buf, static_cast<size_t>(n));
    const size_t detach = typed.find(kDetachKey);
    if (detach != 0) link_.Send(wire::Type::kInput, typed.substr(0, detach));
    if (detach != std::string_view::npos) Detach();
  }

  void SendSizeIfChanged() {
    int rows = 0, cols = 0;
    if (!TerminalSize(rows, cols) || (rows == rows_ && cols == cols_)) return;
    rows_ = rows, cols_ = cols;
    link_.Send(wire::Type::kWindow, wire::EncodeSize(rows, cols));
  }

  void Detach() {
    link_.Flush();
    // The console's last words are the door's last line when the door ends;
    // on a detach the door has not ended, and nothing is said for it.
    screen_.SetCursor(1, 1);
    if (!shell_) console_.Paint(screen_);
    End("detached from node " + std::to_string(node_) + "; its session goes on", 0);
  }

  void End(std::string farewell, int code) {
    done_ = true;
    farewell_ = std::move(farewell);
    code_ = code;
  }

  DoorLink& link_;
  Console& console_;
  int node_;
  LocalScreen screen_;
  bool shell_ = false, done_ = false;
  termios cooked_{};
  int rows_ = 0, cols_ = 0;
  std::string farewell_;
  int code_ = 0;
};

int Attach(const RunDir& dir, const NodeEntry& chosen) {
  const int node = chosen.facts->node;
  std::string why;
  DoorLink::Failure failure;
  std::unique_ptr<DoorLink> link = DoorLink::Connect(dir, chosen.socket, why, failure);
  if (!link) return Fail(why);
  wire::Hello hello{.version = wire::kVersion, .mode = wire::kAttach};
  TerminalSize(hello.rows, hello.cols);
  link->Send(wire::Type::kHello, wire::EncodeHello(hello));
  std::optional<wire::Message> first = link->Wait(kFirstScreenMs);
  if (first && first->type == wire::Type::kRefused) return Fail(first->payload);

  ConsoleChoice choice = OpenSysopConsole(nullptr, LineDevices{});
  if (!choice.console->Present()) return Fail("--attach shows the node in this terminal: run it in one");
  return Attachment(*link, *choice.console, node).Run(std::move(first));
}

}  // namespace

int NodesCommand(int argc, char**, const std::function<std::string(long pid)>& about) {
  if (argc > 2) return Usage("--nodes");
  std::string why;
  bool missing = false;
  std::optional<RunDir> dir = ConsoleRunDir(why, missing);
  if (!dir && missing) {
    // The console looks where this user's doors would serve.
    const std::string path = ConsoleRunDirPath();
    std::printf("No node is running (no %s, where the doors of %s would serve).\n", PrintableText(path).c_str(),
                UserOf(geteuid()).c_str());
    return 0;
  }
  if (!dir) return Fail(why);
  const std::vector<NodeEntry> nodes = AskNodes(*dir);
  if (nodes.empty()) {
    std::printf("No node is running (none in %s, where the doors of %s serve).\n", PrintableText(dir->path()).c_str(),
                UserOf(dir->owner()).c_str());
    return 0;
  }
  std::fputs(NodeTable(nodes).c_str(), stdout);
  std::vector<std::string> told;
  for (const NodeEntry& e : nodes) {
    // Asked of the process at the socket's end, never of a pid the door
    // names: what a door says is shown, not acted on.
    if (!e.facts || !about || e.pid <= 0) continue;
    const std::string line = about(e.pid);
    if (!line.empty() && std::find(told.begin(), told.end(), line) == told.end()) told.push_back(line);
  }
  for (const std::string& line : told) std::printf("%s\n", PrintableText(line).c_str());
  return 0;
}

int AttachCommand(int argc, char** argv) {
  int node = -1;
  std::string socket;
  if (argc > 3 || (argc == 3 && !ParseTarget(argv[2], node, socket))) return Usage("--attach [N]");
  signal(SIGPIPE, SIG_IGN);
  std::string why;
  bool missing = false;
  std::optional<RunDir> dir = ConsoleRunDir(why, missing);
  const std::string none = node >= 0 ? "node " + std::to_string(node) + " is not running" : "no node is running";
  if (!dir && missing) return Fail(none);
  if (!dir) return Fail(why + " (only the user the door runs as, and root, may attach)");

  std::vector<NodeEntry> nodes = AskNodes(*dir, node);
  if (!socket.empty()) std::erase_if(nodes, [&](const NodeEntry& e) { return e.socket != socket; });
  std::vector<NodeEntry> live;
  for (const NodeEntry& e : nodes)
    if (e.facts) live.push_back(e);
  if (live.empty()) {
    if (!nodes.empty()) return Fail(nodes.front().trouble);
    return Fail(none);
  }
  size_t pick = 0;
  if (live.size() > 1) {
    std::optional<size_t> chosen = Choose(live);
    if (!chosen) return Fail("no node chosen");
    pick = *chosen;
  }
  return Attach(*dir, live[pick]);
}

}  // namespace pf
