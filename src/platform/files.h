// Files as the DOS services gave them to the door: DOS-style names, text
// files of lines, record files, and failures as DOS error numbers.
#pragma once

#include <cstdio>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

namespace pf {

// DOS error numbers the door's error trap knows.
namespace dos {
constexpr int kIllegalFunctionCall = 5, kBadFileNumber = 52, kFileNotFound = 53, kDeviceIo = 57;
constexpr int kDiskFull = 61, kInputPastEnd = 62, kBadRecordNumber = 63, kBadFileName = 64;
constexpr int kDeviceUnavailable = 68, kPermissionDenied = 70, kPathFileAccess = 75, kPathNotFound = 76;
}  // namespace dos

// A failed DOS service. Carries the DOS error number; what() names the file
// for the developer, never shown to callers.
class DosError : public std::runtime_error {
 public:
  DosError(int number, const std::string& detail, int location = 0);
  int number() const { return number_; }
  // Where in the door the failing step was (0 when it has no number of its own).
  int location() const { return location_; }

 private:
  int number_;
  int location_;
};

// The DOS error number for an errno value (ENOENT 53, ENOTDIR 76, EACCES 70,
// ENOSPC 61, EIO 57, ...).
int DosErrorFromErrno(int err);

// The Linux path of a DOS-style name: a backslash is a separator, and a
// component that does not exist exactly is looked up case-insensitively in
// its directory. Components that exist nowhere are kept as written (so a
// file about to be created gets the name the door gave it).
std::string ResolvePath(std::string_view dos_name);

// A directory search for the name: true when it names an existing regular file.
bool FileExists(std::string_view dos_name);

// Sequential text reading. Any of CR LF, CR and LF ends a line; a final line
// without an ending still counts; a file that ends in a line ending has no
// extra empty line.
class TextReader {
 public:
  explicit TextReader(std::string_view dos_name);  // throws DosError
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  // Next line without its ending; false at the end of the file.
  bool ReadLine(std::string& line);
  // Next line; DosError 62 (input past end) at the end of the file.
  std::string ReadLineOrFail();
  bool AtEnd();

 private:
  std::FILE* f_ = nullptr;
  std::string path_;
};

std::vector<std::string> ReadTextLines(std::string_view dos_name);

// Writes the lines, each ended by CR LF, beside the file and renames the new
// file over the old one (keeping its permission bits), so the file is always
// either the old or the new one.
void WriteTextFile(std::string_view dos_name, const std::vector<std::string>& lines);

// Appends one line ended by CR LF, creating the file when missing.
void AppendTextLine(std::string_view dos_name, std::string_view line);

// Whole-file binary access.
std::string ReadFileBytes(std::string_view dos_name);
void WriteFileBytes(std::string_view dos_name, std::string_view bytes);  // atomic replace, as WriteTextFile

void DeleteFile(std::string_view dos_name);
void RenameFile(std::string_view from, std::string_view to);  // atomic, replaces `to`

// A random-access file of fixed-length records, counted from 1. Opening a
// missing record file creates it empty. The file is open for the life of the
// object.
class RecordFile {
 public:
  RecordFile(std::string_view dos_name, int record_length);  // throws DosError
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Whole records in the file (a trailing partial record is not counted).
  int Count() const;
  // Record k; DosError 63 for k < 1. Bytes past the end of the file read as NULs.
  std::string Read(int k) const;
  // Writes record k (padded with NULs or cut to the record length); DosError 63 for k < 1.
  void Write(int k, std::string_view record);
  void Append(std::string_view record) { Write(Count() + 1, record); }
  // Exclusive advisory lock (fcntl) on the whole file until Unlock or destruction.
  void Lock();
  void Unlock();
  void Sync();  // data on disk
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  int length_;
  std::string path_;
};

}  // namespace pf
