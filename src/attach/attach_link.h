// A sysop console's connection to a running door's socket (tackwall
// --attach, --nodes), and what the running doors say about themselves.
#pragma once

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "attach/attach_wire.h"
#include "attach/run_dir.h"
#include "platform/machine/node_facts.h"

namespace pf {

class DoorLink {
 public:
  // Most bytes held for the door; keys beyond are dropped.
  static constexpr size_t kMaxQueued = 64 * 1024;
  enum class Failure { kNone, kStale, kOther };

  // Connects to the socket name in dir. The door at the other end must run
  // as the directory's owner: otherwise nothing, and why.
  static std::unique_ptr<DoorLink> Connect(const RunDir& dir, const std::string& name, std::string& why,
                                           Failure& failure);
  ~DoorLink();
  DoorLink(const DoorLink&) = delete;
  DoorLink& operator=(const DoorLink&) = delete;

  int fd() const { return fd_; }
  // Queued and sent as the door takes it; never blocks.
  void Send(wire::Type type, std::string_view payload);
  bool WantsWrite() const { return !out_.empty(); }
  // Sends what the door takes now; false once the door is gone.
  bool Flush();
  // Reads what has arrived; false at the door's end (what came before it
  // stays to be taken).
  bool Receive();
  std::optional<wire::Message> Next() { return in_.Next(); }
  // The next message, waiting up to ms for it.
  std::optional<wire::Message> Wait(int ms);
  // The door's process, as the kernel says of the socket's other end.
  long peer_pid() const { return peer_pid_; }

 private:
  DoorLink(int fd, long peer_pid) : fd_(fd), peer_pid_(peer_pid) {}
  int fd_;
  long peer_pid_;
  std::string out_;
  wire::Reader in_;
  bool ended_ = false;
};

struct NodeEntry {
  std::string socket;
  std::optional<NodeFacts> facts;  // what a running door said
  std::string trouble;             // else why it said nothing
  long pid = 0;                    // its process as the kernel says, not as the door does; 0 unknown
};

// Every socket in dir whose door is running (node -1: any node), and what
// each says. Sockets left by doors that were killed are left out.
std::vector<NodeEntry> AskNodes(const RunDir& dir, int node = -1);
// A heading and one line per node, as tackwall --nodes prints them (UTF-8).
std::string NodeTable(const std::vector<NodeEntry>& nodes, bool numbered = false);

// The path of the run directory a console looks in, from its environment.
std::string ConsoleRunDirPath();
// The run directory a console looks in, or nothing and why (missing is
// set when it is simply not there: no door has run).
std::optional<RunDir> ConsoleRunDir(std::string& why, bool& missing);

}  // namespace pf
