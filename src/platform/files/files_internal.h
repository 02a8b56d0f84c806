// Pieces the files layer shares between its source files; not for the door.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>
#include <string_view>

namespace pf::files_detail {

// A DOS-style name as found on the disk.
struct Resolved {
  std::string path;          // the Linux path to hand to the system
  bool dir_missing = false;  // a directory on the way to the last component exists nowhere
};

Resolved Resolve(std::string_view dos_name);
// As Resolve, for a name about to be used: an empty name is DosError 64.
Resolved ResolveForUse(std::string_view dos_name);

// The DOS error number for errno after an operation on a resolved name: a
// missing file is "Path not found" when a directory on its way is missing,
// and always when the operation was creating the file.
int ErrorFor(int err, const Resolved& name, bool creating = false);

// FileSubject of a name already resolved.
std::string SubjectOf(const Resolved& name, std::string_view dos_name);

// Throws DosError for errno `err` after `op` failed on the name.
[[noreturn]] void Fail(int err, const Resolved& name, std::string_view op, std::string_view dos_name,
                       bool creating = false);

// A descriptor, closed when it goes.
class Fd {
 public:
  Fd() = default;
  explicit Fd(int fd) : fd_(fd) {}
  ~Fd();
  Fd(Fd&& other) noexcept : fd_(other.release()) {}
  Fd& operator=(Fd&& other) noexcept;
  Fd(const Fd&) = delete;
  Fd& operator=(const Fd&) = delete;
  int get() const { return fd_; }
  int release() {
    const int fd = fd_;
    fd_ = -1;
    return fd;
  }

 private:
  int fd_ = -1;
};

// The directory a name lies in, open (a path descriptor: searching it is
// enough), and the name's last component there. The directories on the way
// are followed wherever they lead (a sysop may link a directory); the last
// component is never followed.
struct Place {
  Fd dir;
  std::string dir_path;  // as the system was given it; "" for the current directory
  std::string base;
};
// Throws DosError: 76 when the directory is missing or not a directory.
Place PlaceOf(const Resolved& name, std::string_view dos_name, std::string_view op);

// What a file that is not a regular file is, for a failure: "a symbolic
// link", "a FIFO", "a directory", ...
std::string KindOf(mode_t mode);
// Throws the refusal of a name that is not a regular file (75). A directory
// has always been refused so and its failure names the file alone; anything
// else names what the file is too.
[[noreturn]] void Refuse(const Resolved& name, std::string_view dos_name, std::string_view op, mode_t mode);
// Throws the refusal of a file larger than its reader takes (75).
[[noreturn]] void RefuseSize(const Resolved& name, std::string_view dos_name, std::string_view op, int64_t size,
                             int64_t most);

enum class Create { kNo, kYes };

struct Opened {
  Fd file;
  Place place;
  struct stat st {};     // the file as opened
  bool created = false;  // made by this open
};

// The one way the files layer opens a file: in its directory (PlaceOf), the
// last component without following a link, without blocking (a FIFO would
// block its open until a writer came), without becoming the controlling
// terminal, closed on exec; then it must be a regular file, and the
// non-blocking flag is taken off again. `access` is O_RDONLY, O_WRONLY or
// O_RDWR with O_APPEND when wanted. With Create::kYes a missing file is made
// with `mode` (as the umask allows) and, when root makes it, given away as
// GiveAway says. Failures throw DosError as Fail does, a name that is not a
// regular file as Refuse does; nothing is opened that is not a regular file.
Opened OpenRegular(const Resolved& name, std::string_view dos_name, int access, Create create, std::string_view op,
                   mode_t mode = 0666);

// A file root has just made in the place: given the directory's owner and
// group, and, when the directory's group may write there, that group may
// read and write the file. Nothing for any other user, whose new files
// already are theirs and, in a set-group-ID directory, the directory's group's.
void GiveAway(int fd, const Place& place);
// The new file fd takes the owner (where this user may give it), the group
// (where this user is in it) and the mode of the file `like`; 0, or the
// errno of a mode that could not be set.
int TakeOwnerAndMode(int fd, const struct stat& like);

// Writes all of data; 0, or the errno of the failure (a write that makes no
// progress is a full disk).
int WriteAll(int fd, std::string_view data);

}  // namespace pf::files_detail
