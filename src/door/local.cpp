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

}  // namespace tw
