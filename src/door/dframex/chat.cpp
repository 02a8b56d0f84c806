// The sysop's chat (F10) and shell (F5). Both interrupt whatever input is
// waiting, and put the screens and the interrupted input back afterwards.
#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

void Restore(DoorSession& s, int row, int col) {
  s.term.CursorRow = static_cast<int16_t>(row);
  s.term.CursorCol = static_cast<int16_t>(col);
  DoorDisplay(s, "", {.fg = 15, .row = row, .col = col});
}

}  // namespace

void DoorChat(DoorSession& s) {
  const bool display = s.sysop.LocalDisplay;
  s.sysop.LocalDisplay = true;
  pf::ScreenCopy saved;
  DoorScreenSave(s, saved);
  const int row = s.term.CursorRow, col = s.term.CursorCol;

  DoorClearScreen(s, 0);
  DoorDisplay(s, "Sysop CHAT active at " + pf::HhMm(s.m.clock->Time()), {.fg = 15, .bg = 0, .lf = 1});
  // The chat's minutes on the door's steady count: the time of day may step meanwhile.
  const int32_t start = SteadySecond(s) / 60;
  s.sysop.ChatActive = true;
  s.term.CursorRow = 3;
  s.term.CursorCol = 1;
  for (InputEnd end = InputEnd::kEnter; end != InputEnd::kChatEsc;) {
    s.m.screen.SetCursor(s.term.CursorRow, s.term.CursorCol);
    // A caller who hung up while carrier watching is off ends the chat too:
    // every input returns at once from then on, before any key is read.
    if (!s.supervision.CarrierWatch && s.supervision.CarrierLost) break;
    end = DoorInput(s, {.max_length = 0, .fg = 10, .bg = 0, .auto_enter = 1, .prompt_fg = 11, .echo = 1}).end;
  }
  DoorLineFeed(s, 2);
  DoorDisplay(s, "Sysop CHAT ended at " + pf::HhMm(s.m.clock->Time()), {.fg = 15, .bg = 0, .lf = 1});
  const int32_t end = SteadySecond(s) / 60;
  s.supervision.TimeAdjust = Int16Saturated(int64_t{s.supervision.TimeAdjust} - (end - start));
  DoorStatusLine(s);
  s.sysop.ChatActive = false;
  s.sysop.LocalDisplay = display;
  if (!display) {
    pf::LocalScreen& scr = s.m.screen;
    scr.SetColour(7, 0);
    scr.SetWindow(1, 25);
    scr.ClearAll();
  }
  DoorPause(s);
  DoorScreenRepaint(s, saved);
  Restore(s, row, col);
}

void DoorShell(DoorSession& s) {
  pf::ScreenCopy saved;
  DoorScreenSave(s, saved);
  const int row = s.term.CursorRow, col = s.term.CursorCol;

  DoorLineFeed(s, 1);
  DoorDisplay(s, "Sysop has exited to DOS ...", {.fg = 12, .bg = 0, .lf = 1});
  DoorLineFeed(s, 1);
  pf::LocalScreen& scr = s.m.screen;
  scr.SetWindow(1, 25);
  scr.ClearAll();
  s.m.Paint();
  // Consoles attached meanwhile are served, and --nodes told the shell runs.
  const std::string doing = s.Activity;
  s.Activity = "shell";
  s.m.RunShell();
  s.Activity = doing;
  scr.ClearAll();
  s.supervision.LastKeySecond = SteadySecond(s);
  DoorClearScreen(s, 0);
  DoorLineFeed(s, 2);
  DoorDisplay(s, "I'm back. Thanks for waiting!", {.fg = 11, .bg = 0, .lf = 1, .centre = true});
  DoorPause(s);
  DoorScreenRepaint(s, saved);
  Restore(s, row, col);
}

}  // namespace tw
