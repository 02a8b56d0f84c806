#include "attach/run_dir.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <charconv>
#include <cstdio>
#include <cstring>
#include <optional>
#include <utility>

namespace pf {

namespace {

std::string Octal(mode_t mode) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%04o", static_cast<unsigned>(mode & 07777));
  return buf;
}

// The directory opened without following a symbolic link at its last step;
// -1 and why when it is not a directory.
int OpenDirectory(const std::string& path, std::string& why) {
  const int fd = open(path.c_str(), O_RDONLY | O_DIRECTORY | O_NOFOLLOW | O_CLOEXEC);
  if (fd >= 0) return fd;
  const int err = errno;
  struct stat st {};
  if ((err == ELOOP || err == ENOTDIR) && lstat(path.c_str(), &st) == 0 && S_ISLNK(st.st_mode)) {
    why = path + " is a symbolic link";
  } else if (err == ENOTDIR) {
    why = path + " is not a directory";
  } else {
    why = path + ": " + std::strerror(err);
  }
  return -1;
}

// The name of a directory that is above another, one step up.
std::string Above(const std::string& name) {
  const size_t slash = name.find_last_of('/');
  if (slash == std::string::npos) return ".";
  return slash == 0 ? "/" : name.substr(0, slash);
}

// Whether nobody but root and owner could have made the opened directory
// where it stands: every directory above it, up to the root, belongs to one
// of them and is closed to writing by group and others. It is the
// directories themselves that are walked (through ".." of the opened one),
// not the path's names; the names only say which one was not so.
bool OnlyOwnerAbove(int fd, uid_t owner, const std::string& path, std::string& why) {
  char linked[4096];
  const std::string through = "/proc/self/fd/" + std::to_string(fd);
  const ssize_t n = readlink(through.c_str(), linked, sizeof linked - 1);
  std::string name = n > 0 && linked[0] == '/' ? std::string(linked, static_cast<size_t>(n)) : path;
  int here = openat(fd, ".", O_PATH | O_DIRECTORY | O_CLOEXEC);
  struct stat st {};
  if (here < 0 || fstat(here, &st) != 0) {
    if (here >= 0) close(here);
    why = "and what is above it cannot be looked at";
    return false;
  }
  for (int depth = 0; depth < 4096; ++depth) {
    const int up = openat(here, "..", O_PATH | O_DIRECTORY | O_CLOEXEC);
    close(here);
    struct stat ust {};
    if (up < 0 || fstat(up, &ust) != 0) {
      if (up >= 0) close(up);
      why = "and what is above it cannot be looked at";
      return false;
    }
    if (ust.st_dev == st.st_dev && ust.st_ino == st.st_ino) {
      close(up);
      return true;  // the root, its own parent
    }
    name = Above(name);
    if (ust.st_uid != 0 && ust.st_uid != owner) {
      why = "and " + name + " above it belongs to uid " + std::to_string(ust.st_uid);
    } else if ((ust.st_mode & 022) != 0) {
      why = "and " + name + " above it is open to others (mode " + Octal(ust.st_mode) + ")";
    } else {
      here = up;
      st = ust;
      continue;
    }
    close(up);
    return false;
  }
  close(here);
  why = "and it is too deep to look above";
  return false;
}

// The user a directory's own name gives it to: tackwall-<uid>, as
// /tmp/tackwall-<uid> is the directory of that user's doors.
std::optional<uid_t> UserInName(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  const std::string name = path.substr(path.find_last_of('/') + 1);
  constexpr std::string_view kPrefix = "tackwall-";
  if (!name.starts_with(kPrefix) || name.size() == kPrefix.size() || name.size() > kPrefix.size() + 10)
    return std::nullopt;
  unsigned long uid = 0;
  const char* first = name.data() + kPrefix.size();
  auto [end, ec] = std::from_chars(first, name.data() + name.size(), uid);
  if (ec != std::errc() || end != name.data() + name.size() || uid > 0xFFFFFFFEul) return std::nullopt;
  return static_cast<uid_t>(uid);
}

bool Digits(std::string_view s, int& value) {
  if (s.empty() || s.size() > 6) return false;
  auto [end, ec] = std::from_chars(s.data(), s.data() + s.size(), value);
  return ec == std::errc() && end == s.data() + s.size();
}

}  // namespace

std::string RunDirPath(const std::function<std::string(const std::string&)>& getenv, uid_t uid) {
  if (std::string run = getenv("TACKWALL_RUN"); !run.empty()) return run;
  if (std::string xdg = getenv("XDG_RUNTIME_DIR"); !xdg.empty()) return xdg + "/tackwall";
  return "/tmp/tackwall-" + std::to_string(uid);
}

std::string SocketName(int node, int k) {
  node = std::max(node, 0);
  return "node" + std::to_string(node) + (k > 1 ? "-" + std::to_string(k) : std::string()) + ".sock";
}

std::optional<std::pair<int, int>> ParseSocketName(const std::string& name) {
  if (!name.starts_with("node") || !name.ends_with(".sock")) return std::nullopt;
  std::string_view mid(name);
  mid = mid.substr(4, mid.size() - 9);
  int node = 0, k = 1;
  const size_t dash = mid.find('-');
  if (!Digits(mid.substr(0, dash), node)) return std::nullopt;
  if (dash != std::string_view::npos && (!Digits(mid.substr(dash + 1), k) || k < 2)) return std::nullopt;
  return std::make_pair(node, k);
}

std::optional<RunDir> RunDir::ForDoor(const std::string& path, std::string& why) {
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) {
    why = "cannot make " + path + ": " + std::strerror(errno);
    return std::nullopt;
  }
  const int fd = OpenDirectory(path, why);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  fstat(fd, &st);
  if (st.st_uid != geteuid()) {
    why = path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")";
  } else if ((st.st_mode & 077) != 0) {
    why = path + " is open to others (mode " + Octal(st.st_mode) + "; it must be 0700)";
  } else {
    return RunDir(fd, path, st.st_uid);
  }
  close(fd);
  return std::nullopt;
}

std::optional<RunDir> RunDir::ForConsole(const std::string& path, std::string& why, uid_t console_uid) {
  const int fd = OpenDirectory(path, why);
  if (fd < 0) return std::nullopt;
  struct stat st {};
  fstat(fd, &st);
  // Whose doors it holds: a directory nobody else could have made is its
  // owner's; one where others could is only who its name says, or, when
  // it says nobody, this user's.
  std::string where;
  const bool owners_place = st.st_uid == 0 || OnlyOwnerAbove(fd, st.st_uid, path, where);
  const std::optional<uid_t> named = UserInName(path);
  const uid_t holder = owners_place ? st.st_uid : named.value_or(console_uid);
  if (st.st_uid != holder && st.st_uid != 0) {
    why = path + " belongs to another user (uid " + std::to_string(st.st_uid) + ")" +
          (named ? " than uid " + std::to_string(*named) + ", whose doors it is named for" : ", " + where);
  } else if ((st.st_mode & 077) != 0) {
    why = path + " is open to others (mode " + Octal(st.st_mode) + ")";
  } else {
    return RunDir(fd, path, st.st_uid);
  }
  close(fd);
  return std::nullopt;
}

RunDir::RunDir(RunDir&& other) noexcept
    : fd_(std::exchange(other.fd_, -1)), path_(std::move(other.path_)), owner_(other.owner_) {}

RunDir& RunDir::operator=(RunDir&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) close(fd_);
    fd_ = std::exchange(other.fd_, -1);
    path_ = std::move(other.path_);
    owner_ = other.owner_;
  }
  return *this;
}

RunDir::~RunDir() {
  if (fd_ >= 0) close(fd_);
}

std::string RunDir::Address(const std::string& name) const {
  const std::string through = "/proc/self/fd/" + std::to_string(fd_);
  if (access(through.c_str(), F_OK) == 0) return through + "/" + name;
  return path_ + "/" + name;
}

std::optional<sockaddr_un> RunDir::SocketAddress(const std::string& name) const {
  const std::string address = Address(name);
  sockaddr_un addr{};
  addr.sun_family = AF_UNIX;
  if (address.size() >= sizeof addr.sun_path) return std::nullopt;
  std::memcpy(addr.sun_path, address.c_str(), address.size() + 1);
  return addr;
}

std::vector<std::string> RunDir::Sockets() const {
  std::vector<std::pair<std::pair<int, int>, std::string>> found;
  const int copy = openat(fd_, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  DIR* d = copy >= 0 ? fdopendir(copy) : nullptr;
  if (d == nullptr) {
    if (copy >= 0) close(copy);
    return {};
  }
  while (const dirent* e = readdir(d)) {
    if (auto nk = ParseSocketName(e->d_name)) found.emplace_back(*nk, e->d_name);
  }
  closedir(d);
  std::sort(found.begin(), found.end());
  std::vector<std::string> names;
  for (auto& f : found) names.push_back(std::move(f.second));
  return names;
}

}  // namespace pf
