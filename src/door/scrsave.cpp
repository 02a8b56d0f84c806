// The local screen copy and the repaint of both screens from it.
#include "door/door.h"
#include "platform/console/screen.h"

namespace tw {

void DoorScreenSave(DoorSession& s, pf::ScreenCopy& buffer) { s.m.screen.CopyTo(buffer); }

void DoorScreenRepaint(DoorSession& s, const pf::ScreenCopy& buffer) {
  DoorClearScreen(s, 0);
  // Cells are character and attribute pairs, so buffer[1] is the first cell's attribute. Blink
  // starts at 0, so a blinking first cell simply counts as a change of colours.
  int fg = pf::ColoursOf(buffer[1]).fg, bg = pf::ColoursOf(buffer[1]).bg, blink = 0;
  std::string run;
  for (int row = 1; row <= 23; ++row) {
    for (int col = 1; col <= 80; ++col) {
      size_t at = static_cast<size_t>(((row - 1) * 80 + (col - 1)) * 2);
      char ch = static_cast<char>(buffer[at]);
      const pf::Colours c = pf::ColoursOf(buffer[at + 1]);
      const int f = c.fg, b = c.bg, k = c.blink ? 1 : 0;
      if (f == fg && b == bg && k == blink) {
        run += ch;
      } else {
        // The changed cell goes out alone, and the next run starts empty in its colours.
        DoorDisplay(s, run, {.fg = fg, .bg = bg, .blink = blink});
        DoorDisplay(s, std::string(1, ch), {.fg = f, .bg = b, .blink = k});
        run.clear();
        fg = f, bg = b, blink = k;
      }
    }
    // Sent even when the run is empty, because this call carries the row's lf; row 23 gets none.
    DoorDisplay(s, run, {.fg = fg, .bg = bg, .blink = blink, .lf = row < 23 ? 1 : 0});
    run.clear();
  }
}

}  // namespace tw
