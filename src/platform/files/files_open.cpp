// The one way the files layer opens a file: in its directory, never through
// a link in its last component, never blocking, and only a regular file.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace pf::files_detail {

Fd::~Fd() {
  if (fd_ >= 0) ::close(fd_);
}

Fd& Fd::operator=(Fd&& other) noexcept {
  if (this != &other) {
    if (fd_ >= 0) ::close(fd_);
    fd_ = other.release();
  }
  return *this;
}

Place PlaceOf(const Resolved& name, std::string_view dos_name, std::string_view op) {
  Place place;
  const std::string& path = name.path;
  const size_t slash = path.rfind('/');
  if (slash == std::string::npos) {
    place.base = path;
  } else {
    place.dir_path = slash == 0 ? "/" : path.substr(0, slash);
    place.base = path.substr(slash + 1);
  }
  if (place.base.empty()) place.base = ".";
  // A path descriptor: the directory need only be searchable, as it had to
  // be for the path to be opened whole.
  place.dir = Fd(::open(place.dir_path.empty() ? "." : place.dir_path.c_str(), O_PATH | O_DIRECTORY | O_CLOEXEC));
  if (place.dir.get() < 0) Fail(errno, name, op, dos_name, true);  // a missing directory is 76
  return place;
}

std::string KindOf(mode_t mode) {
  if (S_ISLNK(mode)) return "a symbolic link";
  if (S_ISFIFO(mode)) return "a FIFO";
  if (S_ISDIR(mode)) return "a directory";
  if (S_ISCHR(mode)) return "a character device";
  if (S_ISBLK(mode)) return "a block device";
  if (S_ISSOCK(mode)) return "a socket";
  return "a file of no kind the door knows";
}

namespace {

std::string Detail(const Resolved& name, std::string_view op, std::string_view dos_name, const std::string& what) {
  std::string detail(op);
  detail += ' ';
  detail += dos_name;
  if (name.path != dos_name) detail += " (" + name.path + ")";
  return detail + ": " + what;
}

// After an open that failed in a way only something else than a regular
// file causes (it was put there after the look before the open): refused
// as what it is now, else the open's own failure.
[[noreturn]] void FailOpen(int err, const Resolved& name, std::string_view dos_name, std::string_view op,
                           const Place& place, bool creating) {
  struct stat st {};
  if ((err == ELOOP || err == ENXIO || err == EISDIR || err == EWOULDBLOCK) &&
      ::fstatat(place.dir.get(), place.base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0 && !S_ISREG(st.st_mode))
    Refuse(name, dos_name, op, st.st_mode);
  Fail(err, name, op, dos_name, creating);
}

}  // namespace

void Refuse(const Resolved& name, std::string_view dos_name, std::string_view op, mode_t mode) {
  const std::string kind = KindOf(mode);
  std::string subject = SubjectOf(name, dos_name);
  if (!S_ISDIR(mode)) subject += " is " + kind;
  throw DosError(dos::kPathFileAccess, Detail(name, op, dos_name, "is " + kind + ", not a regular file"), 0, subject);
}

void RefuseSize(const Resolved& name, std::string_view dos_name, std::string_view op, int64_t size, int64_t most) {
  const std::string what =
      "is " + std::to_string(size) + " bytes, more than the " + std::to_string(most) + " the door reads of it";
  throw DosError(dos::kPathFileAccess, Detail(name, op, dos_name, what), 0, SubjectOf(name, dos_name) + " " + what);
}

Opened OpenRegular(const Resolved& name, std::string_view dos_name, int access, Create create, std::string_view op,
                   mode_t mode) {
  Opened out;
  out.place = PlaceOf(name, dos_name, op);
  const int dir = out.place.dir.get();
  const char* base = out.place.base.c_str();
  const int flags = access | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  const bool creating = create == Create::kYes;
  // A name another process removes or makes between the look and the open
  // is looked at again, a few times.
  for (int attempt = 0;; ++attempt) {
    const bool again = attempt < 8;
    struct stat there {};
    if (::fstatat(dir, base, &there, AT_SYMLINK_NOFOLLOW) == 0) {
      // Nothing but a regular file is opened at all: opening a device can
      // act on it, opening a FIFO waits for its other end.
      if (!S_ISREG(there.st_mode)) Refuse(name, dos_name, op, there.st_mode);
      out.file = Fd(::openat(dir, base, flags));
      if (out.file.get() < 0 && errno == ENOENT && creating && again) continue;
      if (out.file.get() < 0) FailOpen(errno, name, dos_name, op, out.place, creating);
    } else if (errno == ENOENT && creating) {
      out.file = Fd(::openat(dir, base, flags | O_CREAT | O_EXCL, mode));
      if (out.file.get() < 0 && errno == EEXIST && again) continue;
      if (out.file.get() < 0) FailOpen(errno, name, dos_name, op, out.place, true);
      out.created = true;
    } else {
      Fail(errno, name, op, dos_name, creating);
    }
    break;
  }
  if (::fstat(out.file.get(), &out.st) != 0) Fail(errno, name, op, dos_name);
  if (!S_ISREG(out.st.st_mode)) Refuse(name, dos_name, op, out.st.st_mode);
  const int fl = ::fcntl(out.file.get(), F_GETFL);
  if (fl == -1 || ::fcntl(out.file.get(), F_SETFL, fl & ~O_NONBLOCK) != 0) Fail(errno, name, op, dos_name);
  if (out.created) {
    GiveAway(out.file.get(), out.place);
    ::fstat(out.file.get(), &out.st);
  }
  return out;
}

void GiveAway(int fd, const Place& place) {
  if (::geteuid() != 0) return;
  struct stat dir {};
  if (::fstat(place.dir.get(), &dir) != 0) return;
  // Best effort: a file system without owners (a FAT disk) keeps its own.
  if (::fchown(fd, dir.st_uid, dir.st_gid) != 0) return;
  struct stat st {};
  if ((dir.st_mode & S_IWGRP) != 0 && ::fstat(fd, &st) == 0 && ::fchmod(fd, (st.st_mode & 07777) | S_IRGRP | S_IWGRP)) {
  }
}

int TakeOwnerAndMode(int fd, const struct stat& like) {
  // The owner may not be this user's to give (only root gives files away):
  // then the file stays this user's, and keeps the group where this user is
  // in it.
  if (::fchown(fd, like.st_uid, like.st_gid) != 0 && ::fchown(fd, static_cast<uid_t>(-1), like.st_gid) != 0) {
  }
  return ::fchmod(fd, like.st_mode & 07777) == 0 ? 0 : errno;
}

int WriteAll(int fd, std::string_view data) {
  while (!data.empty()) {
    ssize_t n = ::write(fd, data.data(), data.size());
    if (n < 0) {
      if (errno == EINTR) continue;
      return errno;
    }
    if (n == 0) return ENOSPC;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return 0;
}

}  // namespace pf::files_detail
