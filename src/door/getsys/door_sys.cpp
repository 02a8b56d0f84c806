// DOOR.SYS (52 lines) and USERINFO.DAT (19 lines, read after the DOOR.SYS
// beside it), every line trimmed, each as its line table says
// (door/drop_lines.cpp).
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

void ReadDoorSys(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kDoorSys);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    getsys::ReadLines(s, droplines::DoorSysLines(), true);
    if (s.supervision.LogonTime.empty()) getsys::LogonFromClock(s);
  });
}

void ReadUserInfoDat(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kUserInfoDat);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] { getsys::ReadLines(s, droplines::UserInfoLines(), true); });
}

void ReadUserInfoDatWithDoorSys(DoorSession& s) {
  const std::string userinfo = s.DropPath;
  s.DropPath = DoorSysBeside(userinfo);
  ReadDoorSys(s);
  s.DropPath = userinfo;
  ReadUserInfoDat(s);
}

}  // namespace tw
