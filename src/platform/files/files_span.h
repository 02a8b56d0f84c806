// Files the door shares with other programs in those programs' own formats
// (the message base a tosser tosses into and scans): read and written at
// byte offsets, and locked by byte ranges the way those programs lock them.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

// One file, open for reading and writing for the life of the object. Only a
// regular file is opened: the name itself may not be a symbolic link, and a
// FIFO, a device, a directory or a socket is refused (DosError 75, its
// detail saying what the name is) without blocking on it; directories on
// the way may be links. Failures are DosErrors naming the file.
class SpanFile {
 public:
  enum class Mode { kExisting, kCreate };  // kCreate: a missing file is created empty (mode 0666 less the umask)
  SpanFile(std::string_view dos_name, Mode mode);
  ~SpanFile();
  SpanFile(const SpanFile&) = delete;
  SpanFile& operator=(const SpanFile&) = delete;

  uint64_t Size() const;
  // Up to n bytes from offset, fewer where the file ends (none past it).
  std::string ReadAt(uint64_t offset, size_t n) const;
  // All of the bytes at offset, or DosError (61 when the disk is full).
  void WriteAt(uint64_t offset, std::string_view bytes);
  void Truncate(uint64_t size);
  void Sync();  // data on disk

  // An exclusive lock of `length` bytes from `start`, taken without waiting:
  // false when anyone else holds a lock on any of them. The lock belongs to
  // this open file, not to the process, so it excludes the classic record
  // locks other programs take on the same bytes as well as another SpanFile
  // on the same file in this process; it ends with Unlock or with the object.
  bool TryLock(uint64_t start, uint64_t length);
  void Unlock(uint64_t start, uint64_t length);

  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  std::string path_;
  std::string subject_;
};

}  // namespace pf
