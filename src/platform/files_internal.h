// Pieces the files layer shares between its source files; not for the door.
#pragma once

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

}  // namespace pf::files_detail
