// Files shared with other programs, at byte offsets and with byte-range locks.
#include "platform/files/files_span.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <system_error>

#include "platform/files/files.h"

namespace pf {

namespace {

// What a name that is not a regular file is, as the sysop reads it.
const char* KindOf(mode_t mode) {
  // Only a mode from lstat can show a link; fstat on an open descriptor reports the file itself.
  if (S_ISLNK(mode)) return "is a symbolic link";
  if (S_ISFIFO(mode)) return "is a FIFO";
  if (S_ISCHR(mode)) return "is a character device";
  if (S_ISBLK(mode)) return "is a block device";
  if (S_ISDIR(mode)) return "is a directory";
  if (S_ISSOCK(mode)) return "is a socket";
  return "is not a regular file";
}

// A lock request on this open file; classic process-owned locks where the
// kernel has no open-file locks.
int SetLock(int fd, short type, uint64_t start, uint64_t length) {
  // Zeroed because open-file locks require l_pid to be 0.
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = static_cast<off_t>(start);
  // A length of 0 locks from start to the end of the file, however far it grows.
  fl.l_len = static_cast<off_t>(length);
  int cmd = F_OFD_SETLK;
  for (;;) {
    if (::fcntl(fd, cmd, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    // The fallback happens once: EINVAL from the classic command is returned to the caller, so a
    // range that is itself invalid does not loop.
    if (errno == EINVAL && cmd == F_OFD_SETLK) {
      cmd = F_SETLK;
      continue;
    }
    return errno;
  }
}

}  // namespace

SpanFile::SpanFile(std::string_view dos_name, Mode mode)
    : path_(ResolvePath(dos_name)), subject_(FileSubject(dos_name)) {
  if (dos_name.empty()) throw DosError(dos::kBadFileName, "no file name", 0, subject_);
  // O_NONBLOCK keeps the open from waiting on a FIFO or device and is cleared once the file proves
  // regular. O_NOCTTY keeps a terminal from becoming the controlling one.
  int flags = O_RDWR | O_NOFOLLOW | O_NONBLOCK | O_NOCTTY | O_CLOEXEC;
  if (mode == Mode::kCreate) flags |= O_CREAT;
  fd_ = ::open(path_.c_str(), flags, 0666);
  if (fd_ < 0) {
    // Saved first, since the lstat below may overwrite errno.
    int err = errno;
    struct stat st;
    // A link fails to open with ELOOP, which DosErrorFromErrno would turn into 57; looking at the
    // name gives 75 and says what it is.
    if (::lstat(path_.c_str(), &st) == 0 && !S_ISREG(st.st_mode))
      throw DosError(dos::kPathFileAccess, path_ + " " + KindOf(st.st_mode), 0, subject_);
    throw DosError(DosErrorFromErrno(err), "open " + path_ + ": " + std::generic_category().message(err), 0, subject_);
  }
  struct stat st;
  bool examined = ::fstat(fd_, &st) == 0;
  // Checked on the descriptor, so the answer holds for the file actually opened, even if the name
  // has changed since. The descriptor is closed by hand because a constructor that throws runs no
  // destructor.
  if (!examined || !S_ISREG(st.st_mode)) {
    std::string what = examined ? KindOf(st.st_mode) : "cannot be examined";
    ::close(fd_);
    fd_ = -1;
    throw DosError(dos::kPathFileAccess, path_ + " " + what, 0, subject_);
  }
  ::fcntl(fd_, F_SETFL, ::fcntl(fd_, F_GETFL) & ~O_NONBLOCK);
}

SpanFile::~SpanFile() {
  if (fd_ >= 0) ::close(fd_);
}

// Asked of the system on each call, so growth by another program shows.
uint64_t SpanFile::Size() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) throw DosError(DosErrorFromErrno(errno), "size of " + path_, 0, subject_);
  return static_cast<uint64_t>(st.st_size);
}

// The whole buffer is allocated before reading, so n should be bounded by the caller. From a file
// of 100 bytes, 20 at offset 90 come back as 10.
std::string SpanFile::ReadAt(uint64_t offset, size_t n) const {
  std::string out(n, '\0');
  size_t got = 0;
  while (got < n) {
    ssize_t r = ::pread(fd_, out.data() + got, n - got, static_cast<off_t>(offset + got));
    if (r < 0) {
      if (errno == EINTR) continue;
      throw DosError(DosErrorFromErrno(errno), "read " + path_, 0, subject_);
    }
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  out.resize(got);
  return out;
}

// Several writes may be needed, and a failure midway leaves the earlier bytes in the file.
void SpanFile::WriteAt(uint64_t offset, std::string_view bytes) {
  size_t put = 0;
  while (put < bytes.size()) {
    ssize_t w = ::pwrite(fd_, bytes.data() + put, bytes.size() - put, static_cast<off_t>(offset + put));
    if (w < 0) {
      if (errno == EINTR) continue;
      throw DosError(DosErrorFromErrno(errno), "write " + path_, 0, subject_);
    }
    if (w == 0) throw DosError(dos::kDiskFull, "write " + path_, 0, subject_);
    put += static_cast<size_t>(w);
  }
}

// A size beyond the present end extends the file with zero bytes.
void SpanFile::Truncate(uint64_t size) {
  if (::ftruncate(fd_, static_cast<off_t>(size)) != 0)
    throw DosError(DosErrorFromErrno(errno), "truncate " + path_, 0, subject_);
}

void SpanFile::Sync() {
  if (::fdatasync(fd_) != 0) throw DosError(DosErrorFromErrno(errno), "flush " + path_, 0, subject_);
}

// Either EAGAIN or EACCES may report a conflicting lock; other errors are real failures and throw.
bool SpanFile::TryLock(uint64_t start, uint64_t length) {
  int err = SetLock(fd_, F_WRLCK, start, length);
  if (err == 0) return true;
  if (err == EAGAIN || err == EACCES) return false;
  throw DosError(DosErrorFromErrno(err), "lock " + path_, 0, subject_);
}

// Just this range is released; the rest of a larger locked range stays locked.
void SpanFile::Unlock(uint64_t start, uint64_t length) {
  if (int err = SetLock(fd_, F_UNLCK, start, length))
    throw DosError(DosErrorFromErrno(err), "unlock " + path_, 0, subject_);
}

}  // namespace pf
