// The session end's write-back: the drop file in the format it was read,
// and only over the file the door started with.
#include "door/drop_formats.h"
#include "door/errorlog.h"
#include "door/putsys/fields.h"
#include "door/putsys/putsys.h"
#include "door/sysop_log.h"
#include "platform/files/files.h"

namespace tw {

namespace {

constexpr int kNotTheFileRead = 58;  // "File Already Exists"

// Every file the write-back replaces is still the one the door started
// with; NotTheFileRead for the first that is not.
void CheckStillTheFilesRead(const DoorSession& s) {
  for (const auto& [path, version] : s.DropFileVersions)
    if (pf::VersionOf(path) != version) throw putsys::NotTheFileRead{path};
}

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
    const std::string& file = write == WritePcbUserRecord ? s.pcboard.PcbUsersPath : s.DropPath;
    throw pf::DosError(e.number(), e.what(), e.location(), pf::FileSubject(file), e.cause());
  }
}

}  // namespace

std::vector<std::string> WriteBackTargets(DropFormat format, const std::string& drop_path) {
  const DropFormatRow* row = FindFormat(format);
  if (row == nullptr || row->write[0] == nullptr) return {};
  if (format == DropFormat::kUsersSys) return {PcBoardSysBesideUsersSys(drop_path), drop_path};
  return {drop_path};
}

void NoteDropFileVersions(DoorSession& s, DropFormat format) {
  s.DropFileVersions.clear();
  for (const std::string& path : WriteBackTargets(format, s.DropPath))
    s.DropFileVersions.emplace_back(path, pf::VersionOf(path));
}

bool WriteDropFileBack(DoorSession& s) {
  const DropFormatRow* format = FindFormat(FormatOf(s));
  if (format == nullptr) return false;
  try {
    CheckStillTheFilesRead(s);
    for (DropFileStep write : format->write)
      if (write != nullptr) Write(write, s);
  } catch (const putsys::NotTheFileRead& replaced) {
    AppendErrorLog(s, kNotTheFileRead, format->location, " AT LINE ");
    DoorLogFailure(s, pf::FileSubject(replaced.path.empty() ? s.DropPath : replaced.path) +
                          ": replaced since the door read it; nothing was written back (error " +
                          std::to_string(kNotTheFileRead) + ")");
  }
  return true;
}

void RemoveStaleWriteBackFiles(const DoorSession& s) {
  if (s.DropPath.empty()) return;
  pf::RemoveStaleReplacements(s.DropPath);
  if (FormatOf(s) == DropFormat::kUsersSys) pf::RemoveStaleReplacements(PcBoardSysBesideUsersSys(s.DropPath));
}

}  // namespace tw
