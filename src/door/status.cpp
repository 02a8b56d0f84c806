// The sysop's status rows (24 and 25 of the local screen), the help rows
// that HOME swaps in, and the time recomputation they show.
#include "door/status.h"

#include <algorithm>

#include "door/door.h"
#include "door/drop_formats.h"
#include "door/text.h"

namespace tw {

namespace {

const uint8_t kGrey = pf::PackAttribute(0, 7);   // black on grey
const uint8_t kNode = pf::PackAttribute(14, 4);  // yellow on red

// The status rows are the two below the caller's 23; the local screen is
// told so, and the sysop's consoles keep them in view on a shorter terminal.
constexpr int kFirstStatusRow = 24, kStatusRowCount = 2;

std::string RightAligned(const std::string& s, size_t width) {
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

// "##,###" and friends: right-aligned in the picture's width, thousands
// separated by a comma.
std::string Picture(int64_t v, size_t width) {
  std::string digits = Num(v < 0 ? -v : v);
  std::string out;
  for (size_t i = 0; i < digits.size(); ++i) {
    if (i > 0 && (digits.size() - i) % 3 == 0) out += ',';
    out += digits[i];
  }
  if (v < 0) out = "-" + out;
  return RightAligned(out, width);
}

std::string TimesOnText(int v) {
  if (v > 9999) return Picture(v, 6);
  if (v >= 1000) return Picture(v, 5);
  if (v >= 100) return Picture(v, 3);
  if (v >= 10) return Picture(v, 2);
  return " " + Num(v) + " ";
}

// Rows 24 and 25 blanked in black on grey, the node number drawn; returns the
// column after it.
int BeginStatusRows(DoorSession& s) {
  pf::LocalScreen& scr = s.m.screen;
  scr.SetStatusRows(kFirstStatusRow, kStatusRowCount);
  scr.SetWindow(1, 25);
  s.sysop.HelpShown = false;
  scr.ShowCursor(false);
  scr.PutText(24, 1, Spaces(80), kGrey);
  scr.PutText(25, 1, Spaces(80), kGrey);
  std::string node = Num(s.line.NodeNumber) + (s.line.NodeNumber < 10 ? " " : "");
  scr.PutText(24, 1, node, kNode);
  return 1 + static_cast<int>(node.size());
}

void EndStatusRows(DoorSession& s) {
  pf::LocalScreen& scr = s.m.screen;
  scr.SetWindow(1, 23);
  scr.SetColour(15, 0);
  scr.SetCursor(s.term.CursorRow, s.term.CursorCol);
  scr.ShowCursor(true);
}

}  // namespace

void DoorRecomputeTime(DoorSession& s) {
  // The minute the session has reached on the door's steady count, which
  // began at the start minute and runs on past 1440 after midnight: the
  // minutes in the door are those really spent, whatever the time of day
  // did meanwhile, and the minutes used are the BBS's since the logon
  // before the door and the door's own after it.
  const int32_t current = SteadySecond(s) / 60;
  s.supervision.MinutesInDoor = Int16Saturated(int64_t{current} - s.supervision.StartMinute);
  int64_t used = int64_t{current} - s.supervision.LogonMinute;
  if (used < 0) used += 1440;
  s.supervision.MinutesUsed = Int16Saturated(used);
  const int64_t left = int64_t{s.supervision.MinutesLeft} + s.supervision.MinutesLeftBeyond - s.supervision.TimeAdjust -
                       s.supervision.MinutesInDoor;
  const int64_t kept = left < 1 ? 0 : left;
  s.supervision.TimeLeft = Int16Saturated(kept);
  s.supervision.TimeLeftBeyond = static_cast<int32_t>(std::min<int64_t>(kept - s.supervision.TimeLeft, INT32_MAX));
}

void DoorStatusLine(DoorSession& s) {
  DoorRecomputeTime(s);
  if (!s.sysop.LocalDisplay) return;
  pf::LocalScreen& scr = s.m.screen;
  int col = BeginStatusRows(s);

  std::string who =
      "(" + s.line.ConnectSpeed + (!s.line.LocalMode && s.line.ErrorCorrected ? "E" : "") + ") " + s.caller.UserName;
  scr.PutText(24, col, who, kGrey);
  col += static_cast<int>(who.size());

  std::string title = s.ProgramTitle + s.ProgramVersion;
  int title_col = RoundEven((79 - static_cast<int>(title.size())) / 2.0);
  if (col > title_col) title_col = col + 2;
  scr.PutText(24, title_col, title, kGrey);

  if (s.supervision.MinutesUsed > 999) {
    scr.PutText(24, 70, RightAligned(Num(s.supervision.MinutesUsed), 4), kGrey);
  } else {
    scr.PutText(24, 71, RightAligned(Num(s.supervision.MinutesUsed), 3), kGrey);
  }
  if (HasSysopNext(s))
    scr.PutText(24, 74, s.sysop.SysopNext.empty() ? std::string(" ") : s.sysop.SysopNext.substr(0, 1),
                pf::PackAttribute(16, 7));
  scr.PutText(24, 75, s.supervision.LogonTime, kGrey);

  scr.PutText(25, 1, s.term.AnsiDetected ? "G" : "A", kGrey);
  scr.PutText(25, 3, "(" + s.caller.LastCallDate + ")  ", kGrey);
  scr.PutText(25, 15, "Sec(0)=" + Num(s.caller.SecurityLevel), kGrey);
  scr.PutText(
      25, 27,
      "Times On=" + TimesOnText(s.caller.TimesOn) + "  Up:Dn=" + Num(s.caller.Uploads) + ":" + Num(s.caller.Downloads),
      kGrey);
  scr.PutText(25, 60, "HOME=Help", kGrey);
  if (s.supervision.TimeLeft > 999) {
    scr.PutText(25, 70, RightAligned(Num(s.supervision.TimeLeft), 4), kGrey);
  } else {
    scr.PutText(25, 71, RightAligned(Num(s.supervision.TimeLeft), 3), kGrey);
  }
  scr.PutText(25, 75, pf::HhMm(s.m.clock->Time()), kGrey);
  EndStatusRows(s);
}

void DrawSysopHelpRows(DoorSession& s) {
  pf::LocalScreen& scr = s.m.screen;
  int col = BeginStatusRows(s);
  std::string row24;
  if (HasSysopNext(s)) {
    row24 = std::string("ALT-N = NEXT   ALT-X = DOS    ") + "\x18" + " = Time+   " + "\x19" + " = Time-   " + "\x1a" +
            " = Level+   " + "\x1b" + " = Level-";
  } else {
    row24 = std::string(" ") + "\x18" + " = Add Time     " + "\x19" + " = Subtract Time     " + "\x1a" +
            " = Add Level     " + "\x1b" + " = Subtract Level ";
  }
  scr.PutText(24, col, row24, kGrey);
  scr.PutText(25, 1, "  F3=Print[ ]  F4=Page[ ]  F5=Shell  F7=Alarm[ ]  F8=Dump  F9=Display  F10=Chat", kGrey);
  scr.PutText(25, 12, s.sysop.PrinterOn ? "Y" : "N", kGrey);
  scr.PutText(25, 24, s.sysop.PageBell ? "Y" : "N", kGrey);
  scr.PutText(25, 47, s.sysop.CallerAlarm ? "Y" : "N", kGrey);
  EndStatusRows(s);
  s.sysop.HelpShown = true;
}

void DoorSysopHelp(DoorSession& s) {
  if (!s.sysop.HelpShown) {
    s.sysop.HelpShown = true;
    if (s.sysop.LocalDisplay) DrawSysopHelpRows(s);
  } else {
    s.sysop.HelpShown = false;
    if (s.sysop.LocalDisplay) DoorStatusLine(s);
  }
}

void ToggleLocalDisplay(DoorSession& s) {
  pf::LocalScreen& scr = s.m.screen;
  if (s.sysop.LocalDisplay) {
    s.sysop.LocalDisplay = false;
    scr.SetWindow(1, 25);
    scr.SetColour(7, 0);
    scr.SetCursor(1, 1);
    scr.ShowCursor(false);
    scr.ClearAll();
  } else {
    s.sysop.LocalDisplay = true;
    scr.SetWindow(1, 25);
    scr.PutText(24, 1, Spaces(80), kGrey);
    scr.PutText(25, 1, Spaces(80), kGrey);
    scr.SetColour(7, 0);
    scr.SetWindow(1, 23);
    scr.SetCursor(1, 1);
    scr.ShowCursor(true);
    DoorStatusLine(s);
  }
}

}  // namespace tw
