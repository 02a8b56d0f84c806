// Text files of lines and whole files of bytes, written by atomic replace.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <climits>
#include <cstdlib>
#include <string>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace pf {

using files_detail::Fail;
using files_detail::Resolved;
using files_detail::ResolveForUse;

namespace {

constexpr int kCtrlZ = 0x1A;

// Writes all of data; 0, or the errno of the failure (a write that makes no
// progress is a full disk).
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

// The directory part and the last component of a path ("" for the current directory).
std::pair<std::string, std::string> SplitPath(const std::string& path) {
  size_t slash = path.rfind('/');
  if (slash == std::string::npos) return {"", path};
  return {path.substr(0, slash == 0 ? 1 : slash), path.substr(slash + 1)};
}

std::optional<FileVersion> VersionOfPath(const std::string& path) {
  struct stat st;
  if (::stat(path.c_str(), &st) != 0) return std::nullopt;
  return FileVersion{static_cast<uint64_t>(st.st_dev), static_cast<uint64_t>(st.st_ino),
                     static_cast<int64_t>(st.st_size),
                     static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec};
}

// Replaces the file by one holding bytes: a new file beside it, flushed to
// disk, renamed over the old one. The old file keeps existing until the
// rename, so a failure anywhere leaves it as it was and removes the new one.
// With `expected`, the file is replaced only while it is still that version
// (false, with nothing replaced, when it is not).
bool ReplaceFile(std::string_view dos_name, std::string_view bytes,
                 const std::optional<FileVersion>* expected = nullptr) {
  Resolved name = ResolveForUse(dos_name);
  std::string target = name.path;
  struct stat old;
  bool existed = ::stat(target.c_str(), &old) == 0;
  struct stat link;
  if (existed && ::lstat(target.c_str(), &link) == 0 && S_ISLNK(link.st_mode)) {
    // Replace the file the link points to, not the link.
    if (char* real = ::realpath(target.c_str(), nullptr)) {
      target = real;
      std::free(real);
    }
  }

  auto [dir, base] = SplitPath(target);
  if (base.size() > 200) base.resize(200);
  std::string prefix = (dir.empty()  ? ""
                        : dir == "/" ? "/"
                                     : dir + "/") +
                       "." + base + "." + std::to_string(::getpid()) + ".";
  static unsigned counter = 0;
  std::string temp;
  int fd = -1;
  for (int attempt = 0; fd < 0; ++attempt) {
    temp = prefix + std::to_string(counter++) + ".tmp";
    fd = ::open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, 0666);
    if (fd < 0 && (errno != EEXIST || attempt > 100)) Fail(errno, name, "create beside", dos_name, true);
  }

  auto give_up = [&](int err, std::string_view op) {
    if (fd >= 0) ::close(fd);
    ::unlink(temp.c_str());
    Fail(err, name, op, dos_name, true);
  };
  if (existed) {
    // The owner may not be ours to give (not root): then the file becomes ours.
    if (::fchown(fd, old.st_uid, old.st_gid) != 0) {
    }
    if (::fchmod(fd, old.st_mode & 07777) != 0) give_up(errno, "keep the mode of");
  }
  if (int err = WriteAll(fd, bytes)) give_up(err, "write");
  if (::fsync(fd) != 0) give_up(errno, "flush");
  int closed = ::close(fd);
  fd = -1;
  if (closed != 0) give_up(errno, "close");
  if (expected != nullptr && VersionOfPath(target) != *expected) {
    ::unlink(temp.c_str());
    return false;
  }
  if (::rename(temp.c_str(), target.c_str()) != 0) give_up(errno, "replace");

  // The rename itself on disk; a failure here loses nothing already written.
  int dfd = ::open(dir.empty() ? "." : dir.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dfd >= 0) {
    ::fsync(dfd);
    ::close(dfd);
  }
  return true;
}

}  // namespace

TextReader::TextReader(std::string_view dos_name) {
  Resolved name = ResolveForUse(dos_name);
  path_ = name.path;
  dos_name_ = dos_name;
  f_ = std::fopen(path_.c_str(), "rbe");
  if (f_ == nullptr) Fail(errno, name, "open", dos_name);
}

TextReader::~TextReader() {
  if (f_ != nullptr) std::fclose(f_);
}

bool TextReader::Next(std::string& line) {
  line.clear();
  auto get = [this] {
    int c = getc_unlocked(f_);
    if (c == EOF && std::ferror(f_)) Fail(errno, Resolved{path_}, "read", path_);
    return c;
  };
  int c = get();
  if (c == EOF) return false;
  for (;;) {
    switch (c) {
      case EOF:
      case '\n':
        return true;
      case '\r':
        c = get();
        if (c != '\n' && c != EOF) ungetc(c, f_);
        return true;
      case kCtrlZ: {
        // Ctrl-Z (one or more) as the last bytes of the file is the DOS end
        // of file, not text.
        size_t run = 0;
        while (c == kCtrlZ) {
          ++run;
          c = get();
        }
        if (c == EOF) return !line.empty();
        line.append(run, static_cast<char>(kCtrlZ));
        continue;  // c is the byte after the run
      }
      default:
        line += static_cast<char>(c);
        c = get();
    }
  }
}

bool TextReader::ReadLine(std::string& line) {
  if (has_ahead_) {
    has_ahead_ = false;
    line = std::move(ahead_);
    return true;
  }
  return Next(line);
}

std::string TextReader::ReadLineOrFail() {
  std::string line;
  if (!ReadLine(line))
    throw DosError(dos::kInputPastEnd, "read past the end of " + path_, 0, files_detail::SubjectOf({path_}, dos_name_));
  return line;
}

bool TextReader::AtEnd() {
  if (!has_ahead_) has_ahead_ = Next(ahead_);
  return !has_ahead_;
}

std::vector<std::string> ReadTextLines(std::string_view dos_name) {
  TextReader reader(dos_name);
  std::vector<std::string> lines;
  std::string line;
  while (reader.ReadLine(line)) lines.push_back(line);
  return lines;
}

void WriteTextFile(std::string_view dos_name, const std::vector<std::string>& lines) {
  ReplaceFile(dos_name, Lines(lines));
}

std::optional<FileVersion> VersionOf(std::string_view dos_name) {
  if (dos_name.empty()) return std::nullopt;
  return VersionOfPath(files_detail::Resolve(dos_name).path);
}

bool ReplaceTextFileIf(std::string_view dos_name, const std::vector<std::string>& lines,
                       const std::optional<FileVersion>& expected) {
  return ReplaceFile(dos_name, Lines(lines), &expected);
}

bool ReplaceFileBytesIf(std::string_view dos_name, std::string_view bytes, const std::optional<FileVersion>& expected) {
  return ReplaceFile(dos_name, bytes, &expected);
}

void AppendTextLine(std::string_view dos_name, std::string_view line) {
  Resolved name = ResolveForUse(dos_name);
  int fd = ::open(name.path.c_str(), O_WRONLY | O_APPEND | O_CREAT | O_CLOEXEC, 0644);
  if (fd < 0) Fail(errno, name, "open for appending", dos_name, true);
  std::string text(line);
  text += "\r\n";
  int err = WriteAll(fd, text);
  if (::close(fd) != 0 && err == 0) err = errno;
  if (err != 0) Fail(err, name, "append to", dos_name);
}

std::string ReadFileBytes(std::string_view dos_name) {
  Resolved name = ResolveForUse(dos_name);
  int fd = ::open(name.path.c_str(), O_RDONLY | O_CLOEXEC);
  if (fd < 0) Fail(errno, name, "open", dos_name);
  std::string out;
  struct stat st;
  if (::fstat(fd, &st) == 0 && st.st_size > 0) out.reserve(static_cast<size_t>(st.st_size));
  char buf[65536];
  for (;;) {
    ssize_t n = ::read(fd, buf, sizeof buf);
    if (n < 0) {
      if (errno == EINTR) continue;
      int err = errno;
      ::close(fd);
      Fail(err, name, "read", dos_name);
    }
    if (n == 0) break;
    out.append(buf, static_cast<size_t>(n));
  }
  ::close(fd);
  return out;
}

void WriteFileBytes(std::string_view dos_name, std::string_view bytes) { ReplaceFile(dos_name, bytes); }

void DeleteFile(std::string_view dos_name) {
  Resolved name = ResolveForUse(dos_name);
  if (::unlink(name.path.c_str()) != 0) Fail(errno, name, "delete", dos_name);
}

void RenameFile(std::string_view from, std::string_view to) {
  Resolved source = ResolveForUse(from);
  Resolved target = ResolveForUse(to);
  if (::rename(source.path.c_str(), target.path.c_str()) == 0) return;
  int err = errno;
  struct stat st;
  // A missing name is the source's when it is gone, else the target's directory.
  if (err == ENOENT && ::lstat(source.path.c_str(), &st) == 0)
    Fail(err, target, "rename " + std::string(from) + " to", to, true);
  Fail(err, source, "rename to " + std::string(to) + ":", from);
}

}  // namespace pf
