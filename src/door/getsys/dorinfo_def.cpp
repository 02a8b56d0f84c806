// DORINFOx.DEF: 13 lines, each trimmed, each as its line table says
// (door/drop_lines.cpp); the node is the x of the file name.
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

void ReadDorInfoDef(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kDorInfoDef);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] { getsys::ReadLines(s, droplines::DorInfoLines(), true); });

  getsys::ApplyPortRule(s);
  // A caller at the BBS's own keyboard is the sysop; one on a line the
  // sysop named for port 0 is not.
  if (s.line.LocalMode) s.caller.IsSysop = true;
  // The 8th of the last 12 characters: DORINFO3.DEF is node 3, DORINFO.DEF node 1.
  s.line.NodeNumber = getsys::Int16Value(Mid(Right(s.DropPath, 12), 8, 1));
  if (s.line.NodeNumber < 1) s.line.NodeNumber = 1;
  s.sysop.LocalDisplay = true;
  s.line.PortSpeed = s.line.ConnectSpeed;
  getsys::LogonFromClock(s);
  s.caller.TimesOn = 1;
  s.caller.LastCallDate = "01-01-80";
}

}  // namespace tw
