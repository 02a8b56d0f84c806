// The local screen copy and the repaint of both screens from it.
#include "door/door.h"

namespace tw {

void DoorScreenSave(DoorSession& s, pf::ScreenCopy& buffer) { s.m.screen.CopyTo(buffer); }

void DoorScreenRepaint(DoorSession& s, const pf::ScreenCopy& buffer) {
  DoorClearScreen(s, 0);
  auto colours = [](uint8_t attr, int& fg, int& bg, int& blink) {
    fg = attr & 0x0f;
    bg = (attr >> 4) & 0x07;
    blink = (attr & 0x80) ? 1 : 0;
  };
  int fg = 0, bg = 0, blink = 0;
  colours(buffer[1], fg, bg, blink);
  blink = 0;
  std::string run;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      size_t at = static_cast<size_t>(((row - 1) * 80 + (col - 1)) * 2);
      char ch = static_cast<char>(buffer[at]);
      int f = 0, b = 0, k = 0;
      colours(buffer[at + 1], f, b, k);
      if (f == fg && b == bg && k == blink) {
        run += ch;
      } else {
        DoorDisplay(s, run, {.fg = fg, .bg = bg, .blink = blink});
        DoorDisplay(s, std::string(1, ch), {.fg = f, .bg = b, .blink = k});
        run.clear();
        fg = f, bg = b, blink = k;
      }
    }
    DoorDisplay(s, run, {.fg = fg, .bg = bg, .blink = blink, .lf = row < 23 ? 1 : 0});
    run.clear();
  }
}

}  // namespace tw
