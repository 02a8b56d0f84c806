// The session end's write-back: the drop file in the format it was read.
#include "door/drop_formats.h"
#include "door/putsys/putsys.h"
#include "platform/files.h"

namespace tw {

namespace {

// A failure that names no file of its own (a value too large for its field,
// a record number out of range) names the file the step writes: the
// caller's record goes into the PCBoard user file, everything else into the
// drop file (PCBOARD.SYS beside a USERS.SYS fails only in the files layer,
// which names it).
void Write(DropFileStep write, DoorSession& s) {
  try {
    write(s);
  } catch (const pf::DosError& e) {
    if (!e.subject().empty()) throw;
    const std::string& file = write == WritePcbUserRecord ? s.PcbUsersPath : s.DropPath;
    throw pf::DosError(e.number(), e.what(), e.location(), pf::FileSubject(file));
  }
}

}  // namespace

bool WriteDropFileBack(DoorSession& s) {
  const DropFormatRow* format = FindFormat(FormatOf(s));
  if (format == nullptr) return false;
  for (DropFileStep write : format->write)
    if (write != nullptr) Write(write, s);
  return true;
}

void RemoveStaleWriteBackFiles(const DoorSession& s) {
  if (s.DropPath.empty()) return;
  pf::RemoveStaleReplacements(s.DropPath);
  if (FormatOf(s) == DropFormat::kUsersSys) pf::RemoveStaleReplacements(PcBoardSysBesideUsersSys(s.DropPath));
}

}  // namespace tw
