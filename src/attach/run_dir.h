// The directory the running doors' sockets are in: TACKWALL_RUN, else
// $XDG_RUNTIME_DIR/tackwall, else /tmp/tackwall-<uid>. It is trusted only as
// what it was when it was opened: every name in it is reached through that
// opening, so a name swapped for another meanwhile changes nothing.
#pragma once

#include <sys/types.h>
#include <sys/un.h>

#include <functional>
#include <optional>
#include <string>
#include <vector>

namespace pf {

// The directory's path, from the environment (unset reads as empty).
std::string RunDirPath(const std::function<std::string(const std::string&)>& getenv, uid_t uid);

// The name of node's socket: node<N>.sock, and node<N>-<k>.sock for the k-th
// door running with that node number at once.
std::string SocketName(int node, int k = 1);
// The node and k of a socket's name; nothing for another name.
std::optional<std::pair<int, int>> ParseSocketName(const std::string& name);

class RunDir {
 public:
  // For a door: created mode 0700 when missing, then trusted only if it is
  // a real directory (a symbolic link is not followed), owned by this user
  // and closed to everybody else. Otherwise nothing, and why.
  static std::optional<RunDir> ForDoor(const std::string& path, std::string& why);
  // For a console of the user console_uid, root's as everyone's: a real
  // directory closed to group and others, owned by root or by the user
  // whose doors it holds. That is its owner where nobody else could have
  // made it (every directory above it belongs to root or to its owner and
  // is closed to writing by group and others); where others could (in
  // /tmp), the user its name gives (tackwall-<uid>), or else the console's
  // own user. The doors served in it must run as its owner.
  static std::optional<RunDir> ForConsole(const std::string& path, std::string& why, uid_t console_uid);

  RunDir(RunDir&& other) noexcept;
  RunDir& operator=(RunDir&& other) noexcept;
  RunDir(const RunDir&) = delete;
  RunDir& operator=(const RunDir&) = delete;
  ~RunDir();

  int fd() const { return fd_; }
  const std::string& path() const { return path_; }
  uid_t owner() const { return owner_; }
  // The address of a name in the directory, for bind and connect: through
  // the opened directory (/proc/self/fd/<k>/name), or by its path where
  // /proc is not there.
  std::string Address(const std::string& name) const;
  // The same as a socket's address; nothing when it is too long for one.
  std::optional<sockaddr_un> SocketAddress(const std::string& name) const;
  // The socket names in it, by node and then k.
  std::vector<std::string> Sockets() const;

 private:
  RunDir(int fd, std::string path, uid_t owner) : fd_(fd), path_(std::move(path)), owner_(owner) {}
  int fd_ = -1;
  std::string path_;
  uid_t owner_ = 0;
};

}  // namespace pf
