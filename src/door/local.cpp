#include "door/local.h"

namespace tw {

void ConsoleWriteLine(DoorSession& s, std::string_view text) {
  pf::LocalScreen& scr = s.m.screen;
  scr.Write(text);
  if (scr.CursorRow() < pf::LocalScreen::kRows) {
    scr.SetCursor(scr.CursorRow() + 1, 1);
  } else {
    scr.Write("\r\n");
  }
}

void LocalPrintLine(DoorSession& s, std::string_view text) {
  pf::LocalScreen& scr = s.m.screen;
  scr.Write(text);
  scr.Write("\r\n");
}

}  // namespace tw
