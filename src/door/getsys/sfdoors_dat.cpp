// SFDOORS.DAT: 33 lines, each trimmed, each as its line table says
// (door/drop_lines.cpp).
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

void ReadSfDoorsDat(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kSfDoorsDat);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    s.sysop.LocalDisplay = true;
    const std::string today = pf::MmDdYyyy(s.m.clock->Today());
    s.caller.LastCallDate = Left(today, 6) + Right(today, 2);
    getsys::LogonFromClock(s);
    s.caller.TimesOn = 1;

    getsys::ReadLines(s, droplines::SfDoorsLines(), true);
  });
}

}  // namespace tw
