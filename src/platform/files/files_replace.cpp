// Files replaced whole: a new file beside the old one, flushed to disk and
// renamed over the name, so the name always finds either the old file or the
// new one. The rename is over the name itself: a link put there is replaced,
// never followed. Deleting and renaming the door's own files.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <string>

#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace pf {

using files_detail::Create;
using files_detail::Fail;
using files_detail::Opened;
using files_detail::OpenRegular;
using files_detail::Place;
using files_detail::PlaceOf;
using files_detail::Refuse;
using files_detail::Resolved;
using files_detail::ResolveForUse;

namespace {

std::string Lines(const std::vector<std::string>& lines) {
  size_t size = 0;
  for (const std::string& l : lines) size += l.size() + 2;
  std::string out;
  out.reserve(size);
  for (const std::string& l : lines) {
    out += l;
    out += "\r\n";
  }
  return out;
}

FileVersion VersionOfStat(const struct stat& st) {
  return FileVersion{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// What the name is in its directory now, never followed through a link.
std::optional<FileVersion> VersionIn(const Place& place) {
  struct stat st {};
  if (::fstatat(place.dir.get(), place.base.c_str(), &st, AT_SYMLINK_NOFOLLOW) != 0) return std::nullopt;
  return VersionOfStat(st);
}

// Replaces the file by one holding bytes: a new file beside it, flushed to
// disk, renamed over the name. The old file keeps existing until the
// rename, so a failure anywhere leaves it as it was and removes the new one.
// With `expected`, the file is replaced only while it is still that version
// (false, with nothing replaced, when it is not). The new file takes the old
// one's owner, group and mode; with none, those of `like` when given, else
// it is given away as a new file root makes is.
bool ReplaceFile(std::string_view dos_name, std::string_view bytes,
                 const std::optional<FileVersion>* expected = nullptr, const struct stat* like = nullptr) {
  Resolved name = ResolveForUse(dos_name);
  Place place = PlaceOf(name, dos_name, "replace");
  const int dir = place.dir.get();
  struct stat old {};
  const bool existed = ::fstatat(dir, place.base.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0;
  if (!existed && errno != ENOENT) Fail(errno, name, "replace", dos_name);
  // A link, a FIFO, a directory ... by the name: nothing is written.
  if (existed && !S_ISREG(old.st_mode)) Refuse(name, dos_name, "replace", old.st_mode);

  std::string base = place.base;
  if (base.size() > 200) base.resize(200);
  const std::string prefix = "." + base + "." + std::to_string(::getpid()) + ".";
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = prefix + std::to_string(counter++) + ".tmp";
    fd = ::openat(dir, temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_NOFOLLOW | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) Fail(errno, name, "create beside", dos_name, true);
  }

  auto give_up = [&](int err, std::string_view op) {
    if (fd >= 0) ::close(fd);
    ::unlinkat(dir, temp.c_str(), 0);
    Fail(err, name, op, dos_name, true);
  };
  if (existed || like != nullptr) {
    if (int err = files_detail::TakeOwnerAndMode(fd, existed ? old : *like)) give_up(err, "keep the mode of");
  } else {
    files_detail::GiveAway(fd, place);
  }
  if (int err = files_detail::WriteAll(fd, bytes)) give_up(err, "write");
  if (::fsync(fd) != 0) give_up(errno, "flush");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) give_up(errno, "close");
  if (expected != nullptr && VersionIn(place) != *expected) {
    ::unlinkat(dir, temp.c_str(), 0);
    return false;
  }
  if (::renameat(dir, temp.c_str(), dir, place.base.c_str()) != 0) give_up(errno, "replace");

  // The rename itself on disk; a failure here loses nothing already written.
  files_detail::Fd listing(::openat(dir, ".", O_RDONLY | O_DIRECTORY | O_CLOEXEC));
  if (listing.get() >= 0) ::fsync(listing.get());
  return true;
}

}  // namespace

void WriteTextFile(std::string_view dos_name, const std::vector<std::string>& lines) {
  ReplaceFile(dos_name, Lines(lines));
}

std::optional<FileVersion> VersionOf(std::string_view dos_name) {
  if (dos_name.empty()) return std::nullopt;
  struct stat st {};
  if (::lstat(files_detail::Resolve(dos_name).path.c_str(), &st) != 0) return std::nullopt;
  return VersionOfStat(st);
}

bool ReplaceTextFileIf(std::string_view dos_name, const std::vector<std::string>& lines,
                       const std::optional<FileVersion>& expected) {
  return ReplaceFile(dos_name, Lines(lines), &expected);
}

bool ReplaceFileBytesIf(std::string_view dos_name, std::string_view bytes, const std::optional<FileVersion>& expected) {
  return ReplaceFile(dos_name, bytes, &expected);
}

bool WriteNewFileLike(std::string_view dos_name, std::string_view bytes, std::string_view like) {
  Resolved original = ResolveForUse(like);
  struct stat st {};
  if (::lstat(original.path.c_str(), &st) != 0) Fail(errno, original, "copy the mode of", like);
  if (!S_ISREG(st.st_mode)) Refuse(original, like, "copy the mode of", st.st_mode);
  static const std::optional<FileVersion> kNone;
  return ReplaceFile(dos_name, bytes, &kNone, &st);
}

void WriteFileBytes(std::string_view dos_name, std::string_view bytes) { ReplaceFile(dos_name, bytes); }

void DeleteFile(std::string_view dos_name) {
  Resolved name = ResolveForUse(dos_name);
  if (::unlink(name.path.c_str()) != 0) Fail(errno, name, "delete", dos_name);
}

void RenameFile(std::string_view from, std::string_view to) {
  Resolved source = ResolveForUse(from);
  Resolved target = ResolveForUse(to);
  const std::string op = "rename to " + std::string(to) + ":";
  Opened moved = OpenRegular(source, from, O_RDONLY, Create::kNo, op);
  Place place = PlaceOf(target, to, "rename " + std::string(from) + " to");
  struct stat old {};
  if (::fstatat(place.dir.get(), place.base.c_str(), &old, AT_SYMLINK_NOFOLLOW) == 0) {
    if (!S_ISREG(old.st_mode)) Refuse(target, to, "rename " + std::string(from) + " over", old.st_mode);
    if (int err = files_detail::TakeOwnerAndMode(moved.file.get(), old)) Fail(err, source, op, from);
  } else if (errno != ENOENT) {
    Fail(errno, target, "rename " + std::string(from) + " to", to);
  }
  if (::renameat(moved.place.dir.get(), moved.place.base.c_str(), place.dir.get(), place.base.c_str()) == 0) return;
  int err = errno;
  struct stat st;
  // A missing name is the source's when it is gone, else the target's directory.
  if (err == ENOENT && ::fstatat(moved.place.dir.get(), moved.place.base.c_str(), &st, AT_SYMLINK_NOFOLLOW) == 0)
    Fail(err, target, "rename " + std::string(from) + " to", to, true);
  Fail(err, source, op, from);
}

}  // namespace pf
