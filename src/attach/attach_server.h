// The door's side of the attach socket: sysop consoles elsewhere (tackwall
// --attach) connect, see the local screen and send the sysop's keys;
// tackwall --nodes asks what the session is doing.
//
// Nothing here ever waits for a console. Output to each is sent without
// blocking and at most one screen is held for it: a console that does not
// read misses the screens between, and gets the latest whole screen once
// it reads again. Keys are held up to a bound, beyond which they are
// dropped. Every connection's peer is checked (SO_PEERCRED): only the
// door's own user and root are served. A connection has a few seconds to
// say hello, and those that have not yet said it are held apart from the
// consoles served: silent ones never take a console's place.
#pragma once

#include <sys/types.h>

#include <cstdint>
#include <deque>
#include <functional>
#include <memory>
#include <optional>
#include <span>
#include <string>
#include <vector>

#include "attach/attach_wire.h"
#include "attach/run_dir.h"
#include "platform/console/screen.h"
#include "platform/machine/clock.h"
#include "platform/machine/node_facts.h"

namespace pf {

class AttachServer {
 public:
  // Most consoles served at once; the next is refused.
  static constexpr size_t kMaxConsoles = 16;
  // How long a connection has to say hello; then it is closed.
  static constexpr int kHelloMs = 5000;
  // Most connections held at once that have not said hello yet; one more
  // closes the one that has been silent longest.
  static constexpr size_t kMaxWaiting = 32;
  // Most keys held for the door; more are dropped.
  static constexpr size_t kMaxKeys = 256;
  // Most output held for one console beyond a screen (shell output).
  static constexpr size_t kMaxQueued = 64 * 1024;

  // Serves node's screen on a socket in dir: node<N>.sock, a stale one left
  // by a killed door replaced, or, while a running door has that name,
  // node<N>-2.sock and so on. Null, with why, when no socket can be made.
  // The clock (the machine's) times the hellos.
  static std::unique_ptr<AttachServer> Listen(RunDir dir, int node, Clock& clock, std::string& why);
  // A server without a socket of its own: connections come through Adopt.
  explicit AttachServer(Clock& clock, int node = 0);
  ~AttachServer();
  AttachServer(const AttachServer&) = delete;
  AttachServer& operator=(const AttachServer&) = delete;

  int node() const { return node_; }
  const std::string& SocketName() const { return name_; }

  // Ready when a console connects, sends or can take held output.
  int PollFd() const { return epoll_; }
  // Does what is ready now, and closes the connections whose time to say
  // hello is up; never blocks.
  void Service();
  // How long until Service has to close a connection that is still silent,
  // 0 when it has one to close now; -1 while none waits for its hello (the
  // door's waits need not wake for the server then).
  int DueInMs() const;
  // The local screen as it is now, for every attached console; kept for
  // those that attach later.
  void Publish(const LocalScreen& screen);
  // A connection, as accept gives it; its peer is checked here.
  void Adopt(int fd);

  struct Key {
    std::string key;
    uint64_t console = 0;  // which attached console sent it
  };
  std::optional<Key> TakeKey();
  bool HasKeys() const { return !keys_.empty(); }
  void FlushKeys() { keys_.clear(); }
  size_t Attached() const;
  bool IsAttached(uint64_t console) const;

  // Runs the sysop's shell for the attached console: on a pty of the
  // door's, relayed to that console, until the shell ends, the console goes
  // away or the door is told to end (the shell is then hung up). Other
  // consoles are served meanwhile: by the door's wait when it gives one
  // (which serves this server with the rest of the door), else by the
  // relay's own. False when the console is gone.
  bool RunShell(uint64_t console, const SideWait& wait = {});

  // Closes every connection and removes the socket. Safe to call twice.
  void Close();

  // What --nodes is told; set by the machine's owner.
  std::function<NodeFacts()> describe;

 private:
  enum class State { kHello, kAttached, kClosing };
  struct Console {
    int fd = -1;
    uint64_t id = 0;
    State state = State::kHello;
    wire::Reader in;
    std::string out;
    bool stale = false;  // the screen changed while out still held one
    // The screen the console has been sent last (a console of kChangesVersion
    // and later is sent what changed from it); empty before the first.
    std::string has;
    bool watching_out = false;
    bool dead = false;
    int rows = 25, cols = 80;
    int64_t hello_by = 0;  // on the clock: closed when no hello has come by then
    uint8_t version = wire::kFirstVersion;
    // The status rows as the console has them: a screen's own until told.
    int status_first = LocalScreen::kDefaultStatusFirst, status_count = LocalScreen::kDefaultStatusCount;
  };
  class ShellRelay;

  Console* Find(uint64_t id);
  void Accept();
  void Read(Console& c);
  void Handle(Console& c, const wire::Message& m);
  void Flush(Console& c);
  void Send(Console& c, wire::Type type, std::string_view payload);
  // The latest screen into c's output, the status rows before it when c
  // speaks of them and has others: the cells that changed since its last
  // screen where it takes them, else (and always after it fell behind) the
  // whole screen. Nothing where a console of changes has the screen as it
  // is already.
  void AppendScreen(Console& c, bool fell_behind = false);
  void Refuse(Console& c, const std::string& why);
  void Watch(Console& c, bool out);
  void Reap();
  // The relay's wait without the door's: fds and this server's socket,
  // served here.
  void WaitAlone(std::span<WaitFd> fds, int ms);
  bool Waiting(const Console& c) const { return c.state == State::kHello && !c.dead; }
  void CloseSilent();

  Clock& clock_;
  int node_ = 0;
  int epoll_ = -1;
  int listen_fd_ = -1;
  std::optional<RunDir> dir_;
  std::string name_;
  dev_t socket_dev_ = 0;
  ino_t socket_ino_ = 0;
  std::vector<std::unique_ptr<Console>> consoles_;
  std::deque<Key> keys_;
  // The latest screen's message payload, its room used again from one
  // screen to the next; empty before the first. While no console is
  // attached the screen is only kept as it came (latest_), and made into
  // the payload once one attaches.
  std::string screen_;
  std::optional<LocalScreen> latest_;
  bool HasScreen() const { return latest_ || !screen_.empty(); }
  const std::string& Screen();
  int status_first_ = LocalScreen::kDefaultStatusFirst, status_count_ = LocalScreen::kDefaultStatusCount;
  uint64_t next_id_ = 1;
  uint64_t in_shell_ = 0;  // the console the shell runs for, 0 for none
};

}  // namespace pf
