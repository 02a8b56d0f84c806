// Supervision while the door waits: the time limit, the keyboard time-out,
// the port re-initialisation of an idle line, and carrier loss.
#include "door/dframex/startup.h"
#include "door/door.h"
#include "door/text.h"
#include "platform/files.h"

namespace tw {

namespace {

// Closes the line and opens it again exactly as start-up did. An fd: or
// standard-I/O line keeps its descriptor and a tty keeps DTR up, so the
// caller is never hung up by it.
void PortRevival(DoorSession& s) {
  s.CarrierArmed = false;
  if (s.LineOpened) s.m.line->Close();
  s.m.WaitSeconds(2);
  DoorOpenLine(s);
  if (s.m.line->CarrierLost()) {
    s.m.line->ClearCarrierEvent();
    s.CarrierArmed = true;
    DoorCarrierLost(s);
    return;
  }
  s.m.line->ClearCarrierEvent();
  s.CarrierArmed = true;
  s.LocalMode = 0;
}

}  // namespace

void DoorCheckTime(DoorSession& s, int32_t& last_key_second) {
  const int32_t now = SecondOfDay(s);
  if (last_key_second < 1) last_key_second = now;
  // Idle seconds are counted modulo one day, so a caller who goes quiet just
  // before midnight still times out.
  const int32_t idle = SecondsSince(last_key_second, now);
  if (s.KeyboardTimeout < 60) s.KeyboardTimeout = 300;

  // Output that the caller's side has taken nothing of for as long counts
  // as an idle keyboard: a caller who stops reading (or holds the output
  // with XOFF) times out like one who stops typing.
  if (idle > s.KeyboardTimeout || s.m.OutputStuckSeconds() > s.KeyboardTimeout) {
    DoorLineFeed(s, 2);
    std::string msg = "Keyboard timeout after" + NumBlanked(s.KeyboardTimeout / 60);
    msg.pop_back();  // the whole minutes carry a leading blank only
    msg += "." + Num((s.KeyboardTimeout % 60) * 100 / 60) + " minutes . . .";
    DoorDisplay(s, msg, {.fg = 12, .bg = 0, .bell = 1, .lf = 1, .centre = 1});
    s.m.WaitSeconds(3);
    DoorShutdown(s, "Y");
  }
  if (s.TimeLeft < 2) {
    DoorLineFeed(s, 1);
    DoorDisplay(s, "Sorry, but your time has expired!", {.fg = 12, .bg = 0, .bell = 1, .lf = 1, .centre = 1});
    DoorShutdown(s, "Y");
  }
  s.m.screen.SetCursor(s.CursorRow, s.CursorCol);
  if (DoorRevivesLineAt(s, idle)) PortRevival(s);
}

bool DoorRevivesLineAt(const DoorSession& s, int32_t idle) {
  if (IsOn(s.LocalMode) && s.ConnectSpeed == "LOCAL") return false;
  return (idle >= 50 && idle <= 55) || (idle >= 110 && idle <= 115);
}

void DoorCarrierLost(DoorSession& s) {
  if (!IsOn(s.CarrierWatch)) {
    s.CarrierLost = 1;
    s.LocalMode = 1;
    if (s.LineOpened) s.m.line->Close();
    s.LineOpened = false;
    s.m.line = pf::MakeNullLine();
    return;
  }
  s.CarrierArmed = false;  // nothing more can reach the caller
  if (IsOn(s.LocalDisplay)) {
    DoorClearScreen(s, 0);
    pf::LocalScreen& scr = s.m.screen;
    scr.SetCursor(10, 20);
    scr.SetColour(12, 0);
    scr.Write("Carrier lost ...");
    scr.SetColour(11, 0);
    scr.Write(" Loading " + s.BbsName);
    scr.SetCursor(scr.CursorRow() < 25 ? scr.CursorRow() + 1 : 25, 1);
  }
  DoorShutdown(s, "N");
}

void DoorCheckEvents(DoorSession& s) {
  // Asked to end from outside (SIGHUP, SIGTERM) with no line the signal can
  // drop: the session ends as a carrier loss would, without the goodbye.
  if (s.m.EndSignalled() && (IsOn(s.LocalMode) || !s.LineOpened)) DoorShutdown(s, "N");
  if (!s.CarrierArmed || IsOn(s.LocalMode) || !s.m.line->CarrierEvent()) return;
  s.m.line->ClearCarrierEvent();
  DoorCarrierLost(s);
}

}  // namespace tw
