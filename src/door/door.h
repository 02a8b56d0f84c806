// The door kit's operations. The application calls only these, and they
// reach the machine only through the session's pf::Machine.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "door/session.h"
#include "platform/console/screen.h"

namespace pf {
class DosError;
}

namespace tw {

// ---- Screen output (display, clreol) ----

// DoorDisplay's options after its text, in the order the kit has always
// listed them: colours, blink, bell, position (0 keeps), line feed, centring,
// case conversion (1 upper, -1 lower) and the colour-code mark-up.
struct Look {
  int fg = 15;
  int bg = 0;
  int blink = 0;
  int bell = 0;
  int row = 0;
  int col = 0;
  int lf = 0;
  bool centre = false;
  int case_mode = 0;
  int codes = 0;
};

void DoorDisplay(DoorSession& s, std::string_view text, const Look& look);
// The answer to a key a full line refuses: DoorDisplay of nothing in bright
// white with the bell, at the cursor. A paste at a full line answers it for
// every byte, so its bytes are built once per cursor position and kept here,
// and the local screen is written only where that changes it.
inline constexpr Look kRefusalLook{.fg = 15, .bell = 1};
struct RefusedKey {
  bool built = false;
  int16_t row = 0, col = 0;
  bool ansi = false, graphics = false;
  std::string esc;
  std::string local, caller;  // the bytes for the local screen, and the caller's with the bell
  uint64_t painted = 0;       // the local screen's generation after the last write of them; 0 for none
};
void DoorRefuseKey(DoorSession& s, RefusedKey& refused);
// The SGR pieces of a colour: foreground piece (with ESC) and background piece.
void DoorColourSequence(const DoorSession& s, int colour, int background, std::string& fg_piece, std::string& bg_piece);
void DoorLineFeed(DoorSession& s, int count);
// Clears both screens; the background is reduced to 0..7 in the caller's variable.
void DoorClearScreen(DoorSession& s, int& background);
inline void DoorClearScreen(DoorSession& s, int&& background) { DoorClearScreen(s, background); }
void DoorClearEol(DoorSession& s, int row, int col, int background);

// ---- Status rows and sysop help (display) ----
void DoorRecomputeTime(DoorSession& s);
void DoorStatusLine(DoorSession& s);
void DoorSysopHelp(DoorSession& s);

// ---- Input (dframex) ----
struct InputRequest {
  int max_length = 0;            // > 0: most characters; otherwise no limit
  int32_t timeout = 0;           // 0: none; else "-1" after more than |timeout| seconds
  int fg = 15, bg = 0;           // echo colours
  int auto_enter = 0;            // 1 ends at max_length; 0 refuses beyond it with a bell
  std::string_view prompt = {};  // shown first, colour codes on
  int prompt_fg = 11, prompt_bg = 0;
  int row = 0, col = 0;  // of the prompt; 0 keeps
  int echo = 1;          // exactly 1 shows typed characters
};
// Why an input ended.
enum class InputEnd : uint8_t {
  kEnter,        // the caller or the sysop pressed Enter
  kLimit,        // the input's limit: max_length with auto_enter, or the most an unlimited input holds
  kTimeOut,      // the request's time-out: the text is "-1"
  kChatEsc,      // the sysop's Esc ended the chat this input was a turn of
  kCarrierLost,  // the caller hung up with carrier watching off: the text as it stood
};
// What an input read, and why it ended.
struct InputResult {
  std::string text;
  InputEnd end = InputEnd::kEnter;
};
// Reads one input. While it runs, what it has taken (after its last
// wrapped line) is in the session's InputTyped, and an input nested in it
// (the sysop's chat, a pause) leaves that as it found it.
InputResult DoorInput(DoorSession& s, const InputRequest& request);
// 1: the line's received bytes; 2: the sysop keyboard; anything else: both.
void DoorFlushInput(DoorSession& s, int which);
int DoorKeyCode(std::string_view key);
// The door's own count of seconds (the session's pf::SteadyDay): the second
// of the day at which the session began, carried on by the monotonic clock.
// Idle time, the time-outs, the line's revival, the status refresh and the
// minutes in the door are counted on it, so no step of the time of day
// (daylight saving, NTP, the date command) lengthens or shortens them; what
// is shown and written (the status clock, LogonTime, dates) is the time of
// day itself.
int32_t SteadySecond(DoorSession& s);
// Seconds from `since` to `now`, two readings of SteadySecond, counted
// modulo one day (no wait or idle spell the door measures lasts a day).
int32_t SecondsSince(int32_t since, int32_t now);

// ---- Prompts and file display (dframex) ----
// Holds the session for whole seconds, as the BIOS tick wait did (18 ticks a
// second): what the caller types meanwhile waits for the next input.
void DoorWait(DoorSession& s, int seconds);
void DoorPause(DoorSession& s);
// The caller's answer: "E" (in either case) to exit.
InputResult DoorPauseOrExit(DoorSession& s);
void DoorShowFile(DoorSession& s, std::string& file_name, int pause_after, int clear_first);

// ---- Chat, shell, repaint (dframex, scrsave) ----
void DoorScreenSave(DoorSession& s, pf::ScreenCopy& buffer);
void DoorScreenRepaint(DoorSession& s, const pf::ScreenCopy& buffer);
void DoorChat(DoorSession& s);
void DoorShell(DoorSession& s);

// ---- Consoles attached from elsewhere (dframex) ----
// What the application is doing, as tackwall --nodes shows it: "menu",
// "viewing", "writing", "erasing", "reading"; the kit itself says "chat".
void DoorActivity(DoorSession& s, std::string_view doing);
// Serves the screen to attached consoles; once the node and the line are known.
void DoorServeScreen(DoorSession& s);

// ---- Start-up, time, carrier, end (dframex) ----
void DoorStartup(DoorSession& s);
void DoorDetectTerminal(DoorSession& s);
void DoorCheckTime(DoorSession& s, int32_t& last_key_second);
// Whether DoorCheckTime re-opens the caller's line after `idle` seconds
// without a key: in the seconds 50-55 and 110-115, never in a local session.
bool DoorRevivesLineAt(const DoorSession& s, int32_t idle);
void DoorCarrierLost(DoorSession& s);
// A step boundary: acts on a carrier-loss event raised by the line.
void DoorCheckEvents(DoorSession& s);
// `how` is how the session ended, for the sysop's log ("the caller quit",
// "carrier lost"); empty says only that it ended.
[[noreturn]] void DoorShutdown(DoorSession& s, std::string_view mode, std::string_view how = {});
[[noreturn]] void DoorErrorTrap(DoorSession& s, int error_number, int location);
// The trap for a failed DOS service: its number and location, and the file
// or device it failed on for the line the sysop is told at the end.
[[noreturn]] void DoorErrorTrap(DoorSession& s, const pf::DosError& e);
// Notes the one plain line the sysop is told once the door has ended
// through a failure: "tackwall: " + subject + ": " + what. Nothing the
// caller typed or the drop file keeps secret belongs in it.
void DoorNoteFailure(DoorSession& s, std::string_view subject, std::string_view what);

}  // namespace tw
