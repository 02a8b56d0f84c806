// Files as the DOS services gave them to the door: DOS-style names, text
// files of lines, record files, and failures as DOS error numbers.
//
// The door's directories (the data directory above all) are shared with
// other nodes and often writable by a group, so nothing planted in them may
// steer the door. Every file here is opened in its directory without
// following a symbolic link in its last component (the directories on the
// way may be links), without blocking and without becoming a terminal, and
// must be a regular file: a link, a FIFO, a device, a socket or a directory
// is refused with DosError 75 (path/file access error), nothing read from
// it and nothing written anywhere. A replacement renames its new file over
// the name itself, never over what a link there points to. A read takes no
// more than its caller says the file can hold: a larger file is refused with
// 75, naming its size, and is never read whole.
#pragma once

#include <cstdint>
#include <cstdio>
#include <functional>
#include <optional>
#include <stdexcept>
#include <string>
#include <string_view>
#include <vector>

#include "platform/machine/clock.h"

namespace pf {

// DOS error numbers the door's error trap knows.
namespace dos {
constexpr int kIllegalFunctionCall = 5, kBadFileNumber = 52, kFileNotFound = 53, kDeviceIo = 57;
constexpr int kDiskFull = 61, kInputPastEnd = 62, kBadRecordNumber = 63, kBadFileName = 64;
constexpr int kDeviceUnavailable = 68, kPermissionDenied = 70, kPathFileAccess = 75, kPathNotFound = 76;
}  // namespace dos

// A failed DOS service. Carries the DOS error number and the file or device
// it failed on; what() tells the developer more, and none of it is ever
// shown to callers.
class DosError : public std::runtime_error {
 public:
  DosError(int number, const std::string& detail, int location = 0, std::string subject = {}, std::string cause = {});
  int number() const { return number_; }
  // Where in the door the failing step was (0 when it has no number of its own).
  int location() const { return location_; }
  // The file or device, as the sysop finds it (FileSubject for a file,
  // "TACKWALL_COM1=/dev/ttyS9" for a line); empty when none is known. When
  // the file itself was refused, what is wrong with it follows ("... is a
  // symbolic link", "... is 2147483648 bytes, more than the 1048576 it may
  // have", "... is held by process 812 (tackwall --wall callers)").
  const std::string& subject() const { return subject_; }
  // Why, in a few words, where the number alone does not say it: what the
  // system answered ("permission denied", "no such file", "connection
  // refused" for a line that cannot be opened); empty when nothing more is
  // known.
  const std::string& cause() const { return cause_; }

 private:
  int number_;
  int location_;
  std::string subject_;
  std::string cause_;
};

// A file as a failure names it for the sysop: the absolute path on this
// machine that the DOS-style name leads to, followed by the name as the door
// was given it in brackets when that reads otherwise
// ("/srv/bbs/node3/DOOR.SYS", "/bbs/door.sys (C:\BBS\DOOR.SYS)"). An empty
// name is "(no file name)".
std::string FileSubject(std::string_view dos_name);

// The DOS error number for an errno value: ENOENT 53, ENOTDIR 76, EACCES,
// EPERM and EROFS 70, ENOSPC and EDQUOT 61, EIO 57, ENAMETOOLONG and EINVAL
// 64, EISDIR 75, EBADF 52, anything else 57. The operations below give 76
// instead of 53 when a directory on the way to the file is missing, or
// when the file was being created. An empty name is 64.
int DosErrorFromErrno(int err);

// The Linux path of a DOS-style name: backslashes and slashes separate, a
// drive letter is dropped ("C:\BBS" is /BBS, "C:FILE" is relative), and a
// component that does not exist exactly is looked up case-insensitively
// (ASCII letters only) in its directory; when several entries differ only
// in case, the first in byte order is taken. A component that exists
// nowhere, and everything after it, is kept as written (so a file about to
// be created gets the name the door gave it). A name that exists as
// written costs one stat and no directory read. Relative names stay
// relative to the current directory.
std::string ResolvePath(std::string_view dos_name);

// A directory search for the name: true when it names an existing regular
// file (through a symbolic link, the file it points to, which the door then
// refuses to open: the failure names the link, where "file not found" would
// mislead).
bool FileExists(std::string_view dos_name);
// True when the name is an existing directory; an empty name is the current one.
bool DirectoryExists(std::string_view dos_name);

// The most a read takes when its caller names no bound of its own.
constexpr int64_t kDefaultMostBytes = 1 << 20;

// Sequential text reading. Any of CR LF, CR and LF ends a line; a final line
// without an ending still counts; a file that ends in a line ending has no
// extra empty line. Ctrl-Z (0x1A) as the last bytes of the file is the DOS
// end-of-file mark and not read; all other bytes, NUL included, are kept.
// A file of more than most_bytes is refused when opened (75), and one that
// grows past them while it is read fails there.
class TextReader {
 public:
  explicit TextReader(std::string_view dos_name, int64_t most_bytes = kDefaultMostBytes);  // throws DosError
  ~TextReader();
  TextReader(const TextReader&) = delete;
  TextReader& operator=(const TextReader&) = delete;
  // Next line without its ending; false at the end of the file.
  bool ReadLine(std::string& line);
  // Next line; DosError 62 (input past end) at the end of the file.
  std::string ReadLineOrFail();
  bool AtEnd();

 private:
  bool Next(std::string& line);  // the next line from the file itself
  int Get();                     // the next byte, EOF at the end
  std::FILE* f_ = nullptr;
  int64_t most_ = 0, taken_ = 0;
  std::string path_;
  std::string dos_name_;  // as the door named it
  std::string ahead_;     // a line AtEnd read ahead
  bool has_ahead_ = false;
};

std::vector<std::string> ReadTextLines(std::string_view dos_name, int64_t most_bytes = kDefaultMostBytes);

// Writes the lines, each ended by CR LF, beside the file, flushes it to disk
// and renames the new file over the name, so the file is always either the
// old or the new one. The new file keeps the old one's owner (where this
// user may give it: root may), group (where this user is a member of it) and
// mode. A file made where there was none is this user's, with the mode the
// umask gives; made by root, it is given the directory's owner and group,
// and the group may write it when the directory's group may write there, so
// that a wall tool run as root leaves no file the doors cannot use. A name
// that is not a regular file (a symbolic link among them) is refused and
// nothing is written. On failure the new file is removed.
void WriteTextFile(std::string_view dos_name, const std::vector<std::string>& lines);

// One version of a file: which file it is (device and inode), its size and
// its modification time. A file rewritten in place, or replaced by another,
// is another version.
struct FileVersion {
  uint64_t device = 0, inode = 0;
  int64_t size = 0, modified_ns = 0;
  bool operator==(const FileVersion&) const = default;
};

// The version of what the name finds now, never followed through a symbolic
// link (a link is a version of its own, never the file it points to); none
// when there is nothing by that name.
std::optional<FileVersion> VersionOf(std::string_view dos_name);

// As WriteTextFile and WriteFileBytes, but only over the version of the file
// that `expected` says (none: there must be no file): when, just before the
// new file is renamed over it, the name finds another version, the new file
// is removed, nothing is replaced, and the answer is false.
bool ReplaceTextFileIf(std::string_view dos_name, const std::vector<std::string>& lines,
                       const std::optional<FileVersion>& expected);
bool ReplaceFileBytesIf(std::string_view dos_name, std::string_view bytes, const std::optional<FileVersion>& expected);

// Writes bytes to a new file by that name, made as a replacement makes its
// file, with the owner, group and mode of the file `like` (a copy keeps
// its original's mode, so a copy of a file only its owner reads is only its
// owner's to read); false, and nothing written, when something already has
// the name.
bool WriteNewFileLike(std::string_view dos_name, std::string_view bytes, std::string_view like);

// Appends one line ended by CR LF, creating the file (mode 0644, given away
// by root as a replacement gives a new file) when missing.
void AppendTextLine(std::string_view dos_name, std::string_view line);

// Whole-file binary access: every byte of a file of at most most_bytes.
std::string ReadFileBytes(std::string_view dos_name, int64_t most_bytes = kDefaultMostBytes);
void WriteFileBytes(std::string_view dos_name, std::string_view bytes);  // atomic replace, as WriteTextFile

// The start of a file that may be longer than its reader takes: its first
// bytes, at most most_bytes of them, and its whole size.
struct FileStart {
  std::string bytes;
  int64_t size = 0;
};
FileStart ReadFileStart(std::string_view dos_name, int64_t most_bytes);

// Removes the work files that replacements of the named file left when the
// door making them was killed before its rename (".NAME.<pid>.<n>.tmp" of a
// process that no longer runs, owned by this user); the number removed.
// Finding nothing, or no directory, is no failure.
int RemoveStaleReplacements(std::string_view dos_name);

void DeleteFile(std::string_view dos_name);
// Atomic, and a replacement of `to`: the file renamed takes the owner,
// group and mode `to` had, as WriteTextFile's new file does. Both names
// must be regular files (`to` may be missing).
void RenameFile(std::string_view from, std::string_view to);

// How a wait for a lock is spent. The lock is tried without blocking and,
// while another holds it, tried again after a pause on the clock, which
// watches ended_fd meanwhile (a fake clock lets the pauses pass at once).
// The wait ends when the lock is had, when `ended` says the door has been
// asked to end (LockWaitEnded), or when the bound has passed (DosError 70,
// naming the holder when this user can see it).
struct LockWait {
  Clock* clock = nullptr;                 // null: the machine's real time
  std::function<bool()> ended = nullptr;  // null: never asked to end
  int ended_fd = -1;                      // readable once asked to end; -1 for none
};

// A wait for a lock cut short because the door was asked to end (a hang-up,
// SIGTERM). Nothing was done under the lock. Not a DosError: the door ends
// as on a hang-up, not through the error trap.
class LockWaitEnded : public std::runtime_error {
 public:
  explicit LockWaitEnded(const std::string& path) : std::runtime_error("asked to end while waiting to lock " + path) {}
};

// A random-access file of fixed-length records, counted from 1. Opening a
// missing record file creates it empty (a missing directory is 76, a record
// length below 1 is 5; made by root, it is given away as WriteTextFile's
// new file is). The file is open for the life of the object. A failed write
// is 61 when the disk is full.
class RecordFile {
 public:
  RecordFile(std::string_view dos_name, int record_length);  // throws DosError
  ~RecordFile();
  RecordFile(const RecordFile&) = delete;
  RecordFile& operator=(const RecordFile&) = delete;

  // Whole records in the file (a trailing partial record is not counted).
  int Count() const;
  // Every whole record in one read; a file of more than most_records whole
  // records is refused (75, naming its size) and not read.
  std::string ReadRecords(int most_records) const;
  // Record k; DosError 63 for k < 1. Bytes past the end of the file read as NULs.
  std::string Read(int k) const;
  // Writes record k (padded with NULs or cut to the record length); DosError 63 for k < 1.
  void Write(int k, std::string_view record);
  void Append(std::string_view record) { Write(Count() + 1, record); }
  // Exclusive advisory lock (fcntl) on the whole file until Unlock or
  // destruction; waits while another holds it. The lock belongs to this
  // object's open file, not to the process: closing other descriptors of
  // the file does not drop it, and a second RecordFile on the same file in
  // the same process waits for it like another node would (so never lock
  // one file twice from one process). This form waits as long as it
  // takes, through signals too; the store waits with the bounded one.
  void Lock();
  // The same lock, waited for as `wait` says for at most bound_ms.
  void Lock(const LockWait& wait, int bound_ms);
  void Unlock();
  void Sync();  // data on disk
  const std::string& path() const { return path_; }

 private:
  int fd_ = -1;
  int length_;
  std::string path_;
  std::string dos_name_;  // as the door named it
};

}  // namespace pf
