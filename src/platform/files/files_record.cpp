// Random-access files of fixed-length records.
#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstdint>

#include "platform/files/files.h"
#include "platform/files/files_internal.h"

namespace pf {

using files_detail::Fail;
using files_detail::Resolved;
using files_detail::ResolveForUse;

namespace {

// The path already on disk stands for both names, so the message shows it once and without
// brackets.
[[noreturn]] void FailOn(int err, const std::string& path, std::string_view op) { Fail(err, Resolved{path}, op, path); }

// Records count from 1: record 3 of 128 bytes starts at 2 * 128 = 256. The cast comes before the
// multiplication, so the product is formed in off_t and not in int.
off_t Offset(int k, int length) { return static_cast<off_t>(k - 1) * length; }

// Only the lower bound is checked. A number past the last record is allowed: Read gives NULs for
// it and Write extends the file.
void CheckRecordNumber(int k, const std::string& path) {
  if (k < 1) throw DosError(dos::kBadRecordNumber, "record " + std::to_string(k) + " of " + path, 0, FileSubject(path));
}

}  // namespace

RecordFile::RecordFile(std::string_view dos_name, int record_length) : length_(record_length), dos_name_(dos_name) {
  Resolved name = ResolveForUse(dos_name);
  path_ = name.path;
  // Checked before the open, so a bad length touches no file, and Count and ReadRecords can divide
  // by length_.
  if (record_length < 1)
    throw DosError(dos::kIllegalFunctionCall, "record length " + std::to_string(record_length) + " for " + path_, 0,
                   SubjectOf(name, dos_name));
  fd_ = files_detail::OpenRegular(name, dos_name, O_RDWR, files_detail::Create::kYes, "open").file.release();
}

RecordFile::~RecordFile() {
  if (fd_ >= 0) ::close(fd_);
}

// The division drops a partial last record: 300 bytes at length 128 count as 2.
int RecordFile::Count() const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) FailOn(errno, path_, "size of");
  return static_cast<int>(st.st_size / length_);
}

std::string RecordFile::ReadRecords(int most_records) const {
  struct stat st;
  if (::fstat(fd_, &st) != 0) FailOn(errno, path_, "size of");
  // The bound in bytes, widened first. The refusal below reports the largest size still accepted:
  // for 10 records of 128 that is 1280 + 127 = 1407, which still divides to 10.
  const int64_t most = int64_t{most_records} * length_;
  // A trailing partial record is no record: only whole records count
  // against the bound.
  if (st.st_size / length_ > most_records)
    files_detail::RefuseSize(Resolved{path_}, dos_name_, "read", st.st_size, most + length_ - 1);
  std::string bytes(static_cast<size_t>(st.st_size / length_) * static_cast<size_t>(length_), '\0');
  size_t got = 0;
  while (got < bytes.size()) {
    ssize_t n = ::pread(fd_, bytes.data() + got, bytes.size() - got, static_cast<off_t>(got));
    if (n < 0) {
      if (errno == EINTR) continue;
      FailOn(errno, path_, "read");
    }
    if (n == 0) break;  // cut short meanwhile: what is missing reads as blanks
    got += static_cast<size_t>(n);
  }
  // Blanks here, where Read leaves NULs. Nothing is filled when every byte arrived.
  std::fill(bytes.begin() + static_cast<std::ptrdiff_t>(got), bytes.end(), ' ');
  return bytes;
}

// The result is exactly length_ bytes, whatever the file holds.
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

// A longer record is cut to length_ and a shorter one padded with NULs, so a write never reaches
// into the next record.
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
    // No progress counts as a full disk; going round again could loop forever.
    if (n == 0) FailOn(ENOSPC, path_, "write record " + std::to_string(k) + " of");
    put += static_cast<size_t>(n);
  }
}

void RecordFile::Sync() {
  if (::fdatasync(fd_) != 0) FailOn(errno, path_, "flush");
}

}  // namespace pf
