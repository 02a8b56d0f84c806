// TRIBBS.SYS: 18 lines, not trimmed except where its line table trims
// (door/drop_lines.cpp).
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

void ReadTriBbsSys(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kTriBbsSys);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] { getsys::ReadLines(s, droplines::TriBbsLines(), false); });
  s.sysop.LocalDisplay = true;
  getsys::LogonFromClock(s);
  s.caller.TimesOn = 1;
  s.caller.LastCallDate = "01-01-80";
}

}  // namespace tw
