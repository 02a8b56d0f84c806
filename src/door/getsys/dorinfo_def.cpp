// DORINFOx.DEF: 13 lines, each trimmed; the node is the x of the file name.
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

void ReadDorInfoDef(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kDorInfoDef);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    const auto l = getsys::ReadLineTable(s.DropPath, 13, true);
    s.DorInfoLine1 = l[1];
    s.DorInfoLine2 = l[2];
    s.DorInfoLine3 = l[3];
    s.ComPortText = l[4];
    s.DorInfoLine5 = l[5];  // "2400 BAUD,N,8,1": the speed is the part before the first blank
    if (size_t b = l[5].find(' '); b != std::string::npos) s.ConnectSpeed = l[5].substr(0, b);
    s.RecordLockingText = l[6];
    s.FirstName = l[7];
    s.LastName = l[8];
    s.UserName = s.FirstName + " " + s.LastName;
    s.City = l[9];
    s.GraphicsText = l[10];
    s.Graphics = l[10] == "0" ? 0 : -1;
    s.SecurityLevel = IntValue(l[11]);
    getsys::SetMinutesLeft(s, IntValue(l[12]));
    s.DorInfoLine13 = l[13];
  });

  getsys::ApplyPortRule(s);
  // A caller at the BBS's own keyboard is the sysop; one on a line the
  // sysop named for port 0 is not.
  if (IsOn(s.LocalMode)) s.IsSysop = 1;
  // The 8th of the last 12 characters: DORINFO3.DEF is node 3, DORINFO.DEF node 1.
  s.NodeNumber = getsys::Int16Value(Mid(Right(s.DropPath, 12), 8, 1));
  if (s.NodeNumber < 1) s.NodeNumber = 1;
  s.LocalDisplay = -1;
  s.PortSpeed = s.ConnectSpeed;
  getsys::LogonFromClock(s);
  s.TimesOn = 1;
  s.LastCallDate = "01-01-80";
}

}  // namespace tw
