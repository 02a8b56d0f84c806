// The record files' whole-file lock: taken by waiting as long as it takes,
// or waited for as a LockWait says, with a bound and an ear for the door's
// end; and who holds it, as far as /proc tells.
#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/sysmacros.h>
#include <unistd.h>

#include <algorithm>
#include <array>
#include <cerrno>
#include <charconv>
#include <cstdint>
#include <fstream>
#include <sstream>
#include <string>

#include "platform/files/files.h"
#include "platform/files/files_internal.h"
#include "platform/machine/real_clock.h"

namespace pf {

using files_detail::Fail;
using files_detail::Resolved;

namespace {

// The longest pause between two tries of a lock another holds: the lock is
// had at most this late after it is given up.
constexpr int kLongestPauseMs = 25;

// Takes or gives back the whole-file lock. The lock belongs to this open
// file (not to the process), so closing another descriptor of the same
// file elsewhere in the door does not drop it, and a second RecordFile on
// the file waits for it as another node would. Kernels without such locks
// get the classic process-owned lock. Without `wait`, a lock another holds
// is EAGAIN or EACCES at once.
int SetLock(int fd, short type, bool wait) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end of the file, however long it grows
  int cmd = wait ? F_OFD_SETLKW : F_OFD_SETLK;
  for (;;) {
    if (::fcntl(fd, cmd, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EINVAL && (cmd == F_OFD_SETLKW || cmd == F_OFD_SETLK)) {
      cmd = wait ? F_SETLKW : F_SETLK;
      continue;
    }
    return errno;
  }
}

std::string ReadSmall(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::ostringstream out;
  out << in.rdbuf();
  return out.str();
}

// A "lock:" line of a descriptor's fdinfo held on the file: its
// "major:minor:inode" word names the inode (the device numbers are the
// file system's own, which for some file systems differ from stat's, so
// the inode alone decides). A request still waiting ("->") holds nothing.
bool HoldsLockOn(const std::string& fdinfo, uint64_t inode) {
  std::istringstream lines(fdinfo);
  for (std::string line; std::getline(lines, line);) {
    if (line.rfind("lock:", 0) != 0 || line.find("->") != std::string::npos) continue;
    std::istringstream words(line);
    for (std::string w; words >> w;) {
      const size_t last = w.rfind(':');
      if (last == std::string::npos || last == w.find(':')) continue;  // "major:minor:inode" has two
      uint64_t n = 0;
      auto [end, ec] = std::from_chars(w.data() + last + 1, w.data() + w.size(), n);
      if (ec == std::errc() && end == w.data() + w.size() && n == inode) return true;
    }
  }
  return false;
}

// Who holds a lock on the file, as each process's descriptors tell
// (/proc/PID/fdinfo/FD lists the locks a descriptor holds: neither the
// lock's own query nor /proc/locks names the process of a lock that belongs
// to an open file). A process of another user is seen only by root.
std::string HolderOf(int fd) {
  struct stat st {};
  if (::fstat(fd, &st) != 0) return "another process";
  DIR* proc = ::opendir("/proc");
  if (proc == nullptr) return "another process";
  std::string holder;
  while (holder.empty()) {
    const dirent* e = ::readdir(proc);
    if (e == nullptr) break;
    const std::string pid = e->d_name;
    if (pid.empty() || pid.find_first_not_of("0123456789") != std::string::npos) continue;
    const std::string dir = "/proc/" + pid + "/fdinfo";
    DIR* fds = ::opendir(dir.c_str());
    if (fds == nullptr) continue;
    while (const dirent* f = ::readdir(fds)) {
      if (f->d_name[0] == '.') continue;
      if (HoldsLockOn(ReadSmall(dir + "/" + f->d_name), static_cast<uint64_t>(st.st_ino))) {
        holder = pid;
        break;
      }
    }
    ::closedir(fds);
  }
  ::closedir(proc);
  if (holder.empty()) return "another process, one this user cannot see";
  // Its command line, as ps shows it.
  std::string command = ReadSmall("/proc/" + holder + "/cmdline");
  std::replace(command.begin(), command.end(), '\0', ' ');
  while (!command.empty() && command.back() == ' ') command.pop_back();
  if (command.size() > 60) command = command.substr(0, 57) + "...";
  return "process " + holder + (command.empty() ? "" : " (" + command + ")");
}

}  // namespace

void RecordFile::Lock() {
  if (int err = SetLock(fd_, F_WRLCK, true)) Fail(err, Resolved{path_}, "lock", path_);
}

void RecordFile::Lock(const LockWait& wait, int bound_ms) {
  static RealClock real;
  Clock* clock = wait.clock != nullptr ? wait.clock : &real;
  const int64_t until = clock->MonotonicMs() + bound_ms;
  int pause_ms = 1;
  for (;;) {
    const int err = SetLock(fd_, F_WRLCK, false);
    if (err == 0) return;
    if (err != EAGAIN && err != EACCES) Fail(err, Resolved{path_}, "lock", path_);
    if (wait.ended && wait.ended()) throw LockWaitEnded(path_);
    const int64_t left = until - clock->MonotonicMs();
    if (left <= 0) {
      const std::string held = "is held by " + HolderOf(fd_);
      const Resolved name{path_};
      throw DosError(dos::kPermissionDenied,
                     "lock " + dos_name_ + (dos_name_ != path_ ? " (" + path_ + ")" : "") + ": " + held + " after " +
                         std::to_string(bound_ms / 1000) + " seconds",
                     0, files_detail::SubjectOf(name, dos_name_) + " " + held);
    }
    const std::array<int, 1> fds{wait.ended_fd};
    clock->Block(static_cast<int>(std::min<int64_t>(pause_ms, left)), fds);
    pause_ms = std::min(pause_ms * 2, kLongestPauseMs);
  }
}

void RecordFile::Unlock() {
  if (int err = SetLock(fd_, F_UNLCK, true)) Fail(err, Resolved{path_}, "unlock", path_);
}

}  // namespace pf
