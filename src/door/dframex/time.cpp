// Supervision while the door waits: the time limit, the keyboard time-out,
// the port re-initialisation of an idle line, and carrier loss.
#include "door/dframex/supervisor.h"
#include "door/door.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

namespace {

// How a session told to end from outside ends, in the sysop's log.
constexpr std::string_view kEndedBySignal = "ended by SIGHUP or SIGTERM";

}  // namespace

// The check of a pass, for a caller of its own: DoorInput's Supervisor makes
// it in every pass.
void DoorCheckTime(DoorSession& s, int32_t& last_key_second) { Supervisor(s, last_key_second).CheckTime(); }

void DoorCarrierLost(DoorSession& s) {
  if (!s.supervision.CarrierWatch) {
    s.supervision.CarrierLost = true;
    s.line.LocalMode = true;
    if (s.line.LineOpened) s.m.line->Close();
    s.line.LineOpened = false;
    s.m.line = pf::MakeNullLine();
    return;
  }
  s.supervision.CarrierArmed = false;  // nothing more can reach the caller
  if (s.sysop.LocalDisplay) {
    DoorClearScreen(s, 0);
    pf::LocalScreen& scr = s.m.screen;
    scr.SetCursor(10, 20);
    scr.SetColour(12, 0);
    scr.Write("Carrier lost ...");
    scr.SetColour(11, 0);
    scr.Write(" Loading " + s.bbs.BbsName);
    scr.SetCursor(scr.CursorRow() < 25 ? scr.CursorRow() + 1 : 25, 1);
  }
  DoorShutdown(s, "N", s.m.EndSignalled() ? kEndedBySignal : "carrier lost");
}

void DoorCheckEvents(DoorSession& s) {
  // Asked to end from outside (SIGHUP, SIGTERM) with no line the signal can
  // drop: the session ends as a carrier loss would, without the goodbye.
  if (s.m.EndSignalled() && (s.line.LocalMode || !s.line.LineOpened)) DoorShutdown(s, "N", kEndedBySignal);
  if (!s.supervision.CarrierArmed || s.line.LocalMode || !s.m.line->CarrierEvent()) return;
  s.m.line->ClearCarrierEvent();
  DoorCarrierLost(s);
}

}  // namespace tw
