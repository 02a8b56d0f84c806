// The session end's write-back: the drop file in the format it was read.
#include "door/putsys/putsys.h"
#include "platform/files.h"

namespace tw {

namespace {

// A failure that names no file of its own (a value too large for its field,
// a record number out of range) names the file being written.
template <class F>
void Writing(const std::string& dos_name, F&& write) {
  try {
    write();
  } catch (const pf::DosError& e) {
    if (!e.subject().empty()) throw;
    throw pf::DosError(e.number(), e.what(), e.location(), pf::FileSubject(dos_name));
  }
}

}  // namespace

bool WriteDropFileBack(DoorSession& s) {
  const std::string pcboard_sys = s.DropKind == 2 ? PcBoardSysBesideUsersSys(s.DropPath) : s.DropPath;
  switch (s.DropKind) {
    case 1:
      Writing(s.PcbUsersPath, [&] { WritePcbUserRecord(s); });
      Writing(pcboard_sys, [&] { WritePcBoardSys(s); });
      return true;
    case 2:
      Writing(s.PcbUsersPath, [&] { WritePcbUserRecord(s); });
      Writing(pcboard_sys, [&] { WritePcBoardSys(s); });
      Writing(s.DropPath, [&] { WriteUsersSysHeader(s); });
      return true;
    case 3:
      WriteDoorSys(s);
      return true;
    case 4:
      WriteCallInfoBbs(s);
      return true;
    case 6:
      WriteDorInfoDef(s);
      return true;
    case 7:
      WriteSfDoorsDat(s);
      return true;
    case 8:
      WriteUserInfoDat(s);
      return true;
    case 9:  // GTUSER.BBS is not written back
      return true;
    case 10:
      WriteTriBbsSys(s);
      return true;
    default:
      return false;
  }
}

}  // namespace tw
