// The session end's write-back: the drop file in the format it was read,
// and only over the file the door started with.
#include "door/drop_formats.h"
#include "door/errorlog.h"
#include "door/putsys/fields.h"
#include "door/putsys/putsys.h"

namespace tw {

namespace {

constexpr int kNotTheFileRead = 58;  // "File Already Exists"

// Every file the write-back replaces is still the one the door started with.
bool StillTheFilesRead(const DoorSession& s) {
  for (const auto& [path, version] : s.DropFileVersions)
    if (pf::VersionOf(path) != version) return false;
  return true;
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
    if (!StillTheFilesRead(s)) throw putsys::NotTheFileRead{};
    for (DropFileStep write : format->write)
      if (write != nullptr) write(s);
  } catch (const putsys::NotTheFileRead&) {
    AppendErrorLog(s, kNotTheFileRead, format->location, " AT LINE ");
  }
  return true;
}

}  // namespace tw
