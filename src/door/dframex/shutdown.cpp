// DoorShutdown: every orderly end of the door — the goodbye, the drop file
// written back, a pending error logged, the line closed.
#include "door/dframex/startup.h"
#include "door/door.h"
#include "door/end.h"
#include "door/errorlog.h"
#include "door/local.h"
#include "door/putsys/putsys.h"
#include "door/sysop_log.h"
#include "door/text.h"

namespace tw {

namespace {

// The goodbye still goes out to a caller who reads slowly; one who has taken
// nothing for this long is not waited for.
constexpr int kDrainStuckMs = 3000;

int Padding(std::string text) {
  if (text.size() > 78) text.resize(78);
  return RoundEven((80 - static_cast<int>(text.size())) / 2.0);
}

void SayGoodbye(DoorSession& s) {
  DoorLineFeed(s, 1);
  const std::string thanks = "Thank you for using ^" + s.ProgramTitle + "^";
  if (s.term.AnsiDetected) {
    DoorDisplay(s, thanks, {.fg = 14, .bg = 0, .lf = 1, .centre = true, .codes = 1});
  } else {
    DoorDisplay(s, Spaces(Padding("Thank you for using " + s.ProgramTitle)) + thanks,
                {.fg = 14, .bg = 0, .lf = 1, .codes = 1});
  }
  DoorLineFeed(s, 1);
  const std::string bbs = Trim(s.bbs.BbsName);
  const std::string wait = "Please wait while |" + bbs + "| reloads.";
  if (s.term.AnsiDetected) {
    DoorDisplay(s, wait, {.fg = 11, .bg = 0, .centre = true, .codes = 1});
  } else {
    DoorDisplay(s, Spaces(Padding("Please wait while " + bbs + " RELOADS.")) + wait, {.fg = 11, .bg = 0, .codes = 1});
  }
  DoorDisplay(s, " ", {.fg = 15, .lf = 1});
}

void ShowWriteFailure(DoorSession& s) {
  ShowErrorLetters(s);
  s.m.screen.PutText(20, 20, "Error writing System File!!", pf::PackAttribute(15, 0));
  s.m.WaitSeconds(4);
}

}  // namespace

void DoorShutdown(DoorSession& s, std::string_view mode, std::string_view how) {
  if (IsLocalCommandLine(s)) {
    LocalPrintLine(s, "");
    LocalPrintLine(s, "Returning you to DOS");
  } else {
    if (Upper(mode) == "Y") SayGoodbye(s);
    DoorRecomputeTime(s);
    if (!WriteDropFileBack(s)) ShowWriteFailure(s);
  }
  if (s.PendingError != 0) AppendErrorLog(s, s.PendingError, s.PendingErrorLocation, " AT LINE ");
  if (!s.line.LocalMode && s.line.LineOpened) {
    s.supervision.CarrierArmed = false;
    s.m.DrainOutput(kDrainStuckMs);
    s.m.line->Close();
    s.line.LineOpened = false;
  }
  DoorLogEnd(s, how.empty() ? std::string_view("ended") : how);
  s.m.Paint();
  throw SessionEnd{0};
}

}  // namespace tw
