// Random-access files of fixed-length records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstdint>

#include "platform/files.h"
#include "platform/files_internal.h"

namespace pf {

using files_detail::Fail;
using files_detail::Resolved;
using files_detail::ResolveForUse;

namespace {

[[noreturn]] void FailOn(int err, const std::string& path, std::string_view op) { Fail(err, Resolved{path}, op, path); }

off_t Offset(int k, int length) { return static_cast<off_t>(k - 1) * length; }

void CheckRecordNumber(int k, const std::string& path) {
  if (k < 1) throw DosError(dos::kBadRecordNumber, "record " + std::to_string(k) + " of " + path, 0, FileSubject(path));
}

// Takes or gives back the whole-file lock. The lock belongs to this open
// file (not to the process), so closing another descriptor of the same
// file elsewhere in the door does not drop it, and a second RecordFile on
// the file waits for it as another node would. Kernels without such locks
// get the classic process-owned lock.
int SetLock(int fd, short type) {
  struct flock fl {};
  fl.l_type = type;
  fl.l_whence = SEEK_SET;
  fl.l_start = 0;
  fl.l_len = 0;  // to the end of the file, however long it grows
  int cmd = F_OFD_SETLKW;
  for (;;) {
    if (::fcntl(fd, cmd, &fl) == 0) return 0;
    if (errno == EINTR) continue;
    if (errno == EINVAL && cmd == F_OFD_SETLKW) {
      cmd = F_SETLKW;
      continue;
    }
    return errno;
  }
}

}  // namespace

RecordFile::RecordFile(std::string_view dos_name, int record_length) : length_(record_length) {
  Resolved name = ResolveForUse(dos_name);
  path_ = name.path;
  if (record_length < 1)
    throw DosError(dos::kIllegalFunctionCall, "record length " + std::to_string(record_length) + " for " + path_, 0,
                   SubjectOf(name, dos_name));
  fd_ = ::open(path_.c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0666);
  if (fd_ < 0) Fail(errno, name, "open", dos_name, true);
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

int RecordFile::Count() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) FailOn(errno, path_, "size of");
  return static_cast<int>(st.st_size / length_);
}

std::string RecordFile::Read(int k) const {
  CheckRecordNumber(k, path_);
  std::string rec(static_cast<size_t>(length_), '\0');
  size_t got = 0;
  while (got < rec.size()) {
    ssize_t n = ::pread(fd_, rec.data() + got, rec.size() - got, Offset(k, length_) + static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailOn(errno, path_, "read record " + std::to_string(k) + " of");
    }
    if (n == 0) break;  // the rest lies past the end: NULs
    got += static_cast<size_t>(n);
  }
  return rec;
}

void RecordFile::Write(int k, std::string_view record) {
  CheckRecordNumber(k, path_);
  std::string rec(record.substr(0, static_cast<size_t>(length_)));
  rec.resize(static_cast<size_t>(length_), '\0');
  size_t put = 0;
  while (put < rec.size()) {
    ssize_t n = ::pwrite(fd_, rec.data() + put, rec.size() - put, Offset(k, length_) + static_cast<off_t>(put));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailOn(errno, path_, "write record " + std::to_string(k) + " of");
    }
    if (n == 0) FailOn(ENOSPC, path_, "write record " + std::to_string(k) + " of");
    put += static_cast<size_t>(n);
  }
}

void RecordFile::Lock() {
  if (int err = SetLock(fd_, F_WRLCK)) FailOn(err, path_, "lock");
}

void RecordFile::Unlock() {
  if (int err = SetLock(fd_, F_UNLCK)) FailOn(err, path_, "unlock");
}

void RecordFile::Sync() {
  if (::fdatasync(fd_) != 0) FailOn(errno, path_, "flush");
}

}  // namespace pf
