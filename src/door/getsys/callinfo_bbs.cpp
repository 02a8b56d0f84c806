// CALLINFO.BBS: 36 lines, each trimmed, each as its line table says
// (door/drop_lines.cpp); lines 31 to 36 count only when not empty.
#include "door/getsys/getsys.h"
#include "door/getsys/internal.h"
#include "door/text.h"

namespace tw {

void ReadCallInfoBbs(DoorSession& s) {
  const int location = getsys::BeginReading(s, DropFormat::kCallInfoBbs);
  DropFileExists(s, s.DropPath, location);
  getsys::AtLocation(location, [&] {
    s.line.NodeNumber = 1;  // unless line 35 gives one
    getsys::ReadLines(s, droplines::CallInfoLines(), true);
    s.sysop.LocalDisplay = true;
  });
}

}  // namespace tw
