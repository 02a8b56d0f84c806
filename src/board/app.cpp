// The program entry of the board application: start-up, the main menu loop
// and the way back to the BBS.
#include "board/app.h"

#include "board/art.h"
#include "board/net_wall.h"
#include "board/screens.h"
#include "board/setup.h"
#include "board/state.h"
#include "board/store.h"
#include "door/door.h"
#include "door/end.h"
#include "door/sysop_log.h"
#include "door/text.h"
#include "platform/files/files.h"
#include "platform/line/line.h"

namespace tw {

namespace {

void ConfirmAnsiMode(DoorSession& s) {
  DoorClearScreen(s, 0);
  static const std::pair<int, const char*> kLines[] = {
      {1, "The program has detected that your board setting is"},
      {2, "for a non-ANSI mode.  This door uses ANSI graphics."},
      {3, "Therefore, you must have an ANSI compatiable system."},
      {4, "Does your system support ANSI graphics?"},
      {6, "[Y] - Yes.  This means you can play."},
      {7, "[N] - No.   Quits back to the BBS."},
      {9, "Make your selection:  [ ]"},
  };
  for (const auto& [row, text] : kLines) DoorDisplay(s, text, {.fg = 7, .bg = 0, .row = row, .col = 1, .lf = 1});
  for (;;) {
    const std::string answer = Upper(
        DoorInput(s, {.max_length = 1, .fg = 7, .bg = 0, .auto_enter = 1, .prompt_fg = 13, .row = 9, .col = 24}).text);
    if (answer == "N") {
      DoorClearScreen(s, 0);
      DoorShutdown(s, "Y", "the caller has no ANSI terminal (answered N)");
    }
    if (answer == "Y") break;
  }
  s.term.Graphics = true;
}

void ShowTitleScreen(DoorSession& s) {
  DoorClearScreen(s, 0);
  DrawTitleArt(s);
  DoorPause(s);
}

[[noreturn]] void QuitToBbs(DoorSession& s, BoardAppState& a) {
  DoorClearScreen(s, 0);
  DrawExitScreen(s);
  DoorPause(s);
  DoorClearScreen(s, 0);
  s.term.Graphics = a.SavedGraphics;
  DoorShutdown(s, "Y", "the caller quit");
}

enum class Redraw { kFull, kPromptOnly };

Redraw RunChoice(DoorSession& s, BoardAppState& a) {
  static constexpr std::pair<char, const char*> kActivities[] = {
      {'V', "viewing"}, {'W', "writing"}, {'E', "erasing"}, {'M', "reading"}, {'I', "reading"}};
  for (const auto& [key, doing] : kActivities)
    if (a.MenuKey[0] == key) DoorActivity(s, doing);
  switch (a.MenuKey[0]) {
    case 'V':
      return ViewBoards(s, a) ? Redraw::kFull : Redraw::kPromptOnly;
    case 'W':
      WriteBoard(s, a);
      return Redraw::kFull;
    case 'E':
      EraseBoard(s, a);
      return Redraw::kPromptOnly;
    case 'M':
      ShowSysopMessage(s);
      return Redraw::kFull;
    case 'I':
      ShowInstructions(s);
      return Redraw::kFull;
    default:
      QuitToBbs(s, a);
  }
}

[[noreturn]] void MainMenuLoop(DoorSession& s, BoardAppState& a) {
  Redraw redraw = Redraw::kFull;
  for (;;) {
    DoorActivity(s, "menu");
    if (redraw == Redraw::kFull) {
      DoorClearScreen(s, 0);
      DrawMainMenu(s);
    }
    DoorFlushInput(s, 0);
    DoorDisplay(s, " ", {.fg = 0, .bg = 7, .row = 17, .col = 51});
    for (;;) {
      const InputResult key =
          DoorInput(s, {.max_length = 1, .fg = 9, .bg = 7, .auto_enter = 1, .prompt_fg = 13, .row = 17, .col = 51});
      a.MenuKey = Upper(Trim(key.text));
      if (a.MenuKey.size() == 1 && std::string_view("VWEMIQ").find(a.MenuKey[0]) != std::string_view::npos) break;
    }
    redraw = RunChoice(s, a);
  }
}

void RunSession(DoorSession& s, BoardAppState& a) {
  s.ProgramTitle = "Tackwall";
  s.ProgramVersion = "  Version " TACKWALL_VERSION;
  DoorStartup(s);
  // The store waits for its lock on the session's clock, and no longer once
  // the door has been asked to end.
  a.StoreWait = {s.m.clock, [&m = s.m] { return m.EndSignalled(); }, pf::HangUpSignalFd()};
  try {
    DoorDetectTerminal(s);
    if (!s.term.AnsiDetected) {
      DoorClearScreen(s, 0);
      DoorDisplay(s, "This door program requires ANSI.SYS compatibility.", {.fg = 7, .row = 1, .col = 1, .lf = 1});
      DoorDisplay(s, "Returning you back to the BBS...", {.fg = 7, .row = 2, .col = 1, .lf = 1});
      DoorWait(s, 3);
      DoorShutdown(s, "Y", "no ANSI terminal");
    }
    a.SavedGraphics = s.term.Graphics;
    if (!s.term.Graphics) ConfirmAnsiMode(s);
    if (const std::string note = ReadSetup(a); !note.empty()) DoorLogNote(s, note);
    // TACKNET.CFG shares the wall over the network; a file with anything
    // wrong in it leaves the wall this BBS's alone, and says why each time
    // a node starts.
    for (const std::string& failure : LoadNet(a))
      DoorLogFailure(s, failure + " (the wall works on without the network)");
    a.EraseList.assign(10, std::string());
    ShowTitleScreen(s);
    FindCaller(a, s);
    a.MovedBack = false;
    a.FromBeginning = false;
    MainMenuLoop(s, a);
  } catch (const pf::DosError& e) {
    s.term.Graphics = a.SavedGraphics;
    s.PendingError = static_cast<int16_t>(e.number());
    s.PendingErrorLocation = e.location();
    DoorErrorTrap(s, e);
  } catch (const pf::LockWaitEnded&) {
    // Asked to end (a hang-up, SIGTERM) while the store waited for its
    // lock: nothing was done under it, and the session ends as a hang-up
    // ends it, the drop file written back.
    if (!s.line.LocalMode && s.line.LineOpened) DoorCarrierLost(s);
    DoorShutdown(s, "N");
  }
}

}  // namespace

namespace {

// The sysop sees the door's last screen before the terminal is handed back,
// and then what failed, when something did.
void CloseConsole(pf::Machine& machine) { machine.End(); }

}  // namespace

int RunBoardProgram(pf::Machine& machine) {
  DoorSession s(machine);
  BoardAppState a;
  try {
    try {
      RunSession(s, a);
    } catch (const pf::DosError& e) {
      // A run-time error of the start-up itself.
      DoorErrorTrap(s, e);
    }
  } catch (const SessionEnd& end) {
    CloseConsole(machine);
    return end.exit_code;
  }
  CloseConsole(machine);
  return 0;
}

}  // namespace tw
