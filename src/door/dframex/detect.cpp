// DoorDetectTerminal: asks the caller's terminal for its cursor position;
// any answer holding "[" means it understands ANSI.
#include "door/door.h"

namespace tw {

void DoorDetectTerminal(DoorSession& s) {
  if (IsOn(s.LocalMode)) {
    s.AnsiDetected = -1;
    return;
  }
  for (int probe = 0; probe < 2; ++probe) {
    s.m.line->FlushInput();
    s.m.line->Send(s.Esc + "[6n");
    DoorCheckEvents(s);
    s.m.WaitSeconds(2);
    while (s.m.line->DataWaiting()) {
      if (s.m.line->ReadByte() == '[') {
        s.AnsiDetected = -1;
        s.m.line->FlushInput();
        return;
      }
    }
    DoorCheckEvents(s);
  }
}

}  // namespace tw
