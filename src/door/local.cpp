#include "door/local.h"

namespace tw {

void ConsoleWriteLine(DoorSession& s, std::string_view text) {
  s.m.screen.Write(text);
  s.m.screen.Write("\r\n");
}

void LocalPrintLine(DoorSession& s, std::string_view text) {
  s.m.screen.Write(text);
  s.m.screen.NewLine();
}

void ShowErrorLetters(DoorSession& s) {
  pf::LocalScreen& scr = s.m.screen;
  scr.SetWindow(1, 25);
  scr.ClearAll();
  scr.Bell();
  scr.BigText("ERROR!", '#', 8, 20, pf::PackAttribute(31, 4));
}

}  // namespace tw
