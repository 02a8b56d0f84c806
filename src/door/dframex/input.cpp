// DoorInput: the one way the door reads from the caller and the sysop. Its
// poll loop also supervises the session while it waits: time limit and idle
// time, the half-minute status refresh, the carrier, and the sysop's keys.
#include <algorithm>
#include <cstdlib>
#include <utility>
#include <vector>

#include "door/charset.h"
#include "door/dframex/supervisor.h"
#include "door/door.h"
#include "door/drop_formats.h"
#include "door/status.h"
#include "door/text.h"

namespace tw {

namespace {

// The pieces of a line that word-wrapped. Twenty are kept; a line that would
// wrap a twenty-first time ends the input there, as if Enter had been
// pressed, so a long chat turn simply goes on in a new input.
constexpr size_t kMaxWrappedLines = 20;
// An input without a length limit (a chat turn) that never wraps, having no
// blank, ends in the same way once it holds this many characters: a caller
// who sends without end cannot make it grow without end.
constexpr size_t kMaxUnlimited = 64 * 1024;

// How long the caller's terminal may take between the bytes of one key (an
// escape sequence, a UTF-8 character) before what came is decided on its
// own: long enough for a key cut in two by the network, short enough that
// nobody waits for it.
constexpr int kCallerKeyWaitMs = 100;

struct InputCall {
  const InputRequest& request;
  int32_t start_second = 0;
  int start_col = 1;
  std::vector<std::string> wrapped{};
  size_t wrapped_length = 0;
  bool done = false;
  InputEnd end = InputEnd::kEnter;
  RefusedKey refused{};
};

enum class KeyOutcome { kGoOn, kReturn };

void Finish(DoorSession& s, InputCall& c, InputEnd end) {
  if (s.term.NoInputLineFeed) {
    s.term.NoInputLineFeed = false;
  } else {
    DoorLineFeed(s, 1);
  }
  std::string whole;
  for (const std::string& w : c.wrapped) whole += w;
  s.term.InputTyped = whole + s.term.InputTyped;
  c.done = true;
  c.end = end;
}

void Backspace(DoorSession& s, InputCall& c) {
  if (!s.term.InputTyped.empty()) {
    if (s.sysop.LocalDisplay) {
      int row = s.term.CursorRow, col = s.term.CursorCol;
      s.m.screen.Backspace(row, col);
    }
    if (!s.line.LocalMode) SendToCaller(s, "\b \b");
    if (s.term.CursorCol > 1) {
      --s.term.CursorCol;
    } else if (s.term.CursorRow > 1) {
      --s.term.CursorRow;
      s.term.CursorCol = 80;
    }
    s.term.InputTyped.pop_back();
    s.m.screen.SetCursor(s.term.CursorRow, s.term.CursorCol);
  }
  if (s.term.InputTyped.empty() && !c.wrapped.empty()) {
    s.term.InputTyped = c.wrapped.back();
    int len = static_cast<int>(s.term.InputTyped.size());
    s.term.CursorCol = static_cast<int16_t>(c.wrapped.size() == 1 ? len + c.start_col : len + 1);
    --s.term.CursorRow;
    DoorDisplay(s, "", {.row = s.term.CursorRow, .col = s.term.CursorCol});
    c.wrapped_length -= c.wrapped.back().size();
    c.wrapped.pop_back();
  }
}

void WordWrap(DoorSession& s, InputCall& c) {
  size_t space = s.term.InputTyped.rfind(' ');
  if (s.term.CursorCol < 80 || space == std::string::npos) return;
  if (c.wrapped.size() == kMaxWrappedLines) {
    Finish(s, c, InputEnd::kLimit);
    return;
  }
  const size_t i = space + 1;  // the head keeps its space
  std::string tail = s.term.InputTyped.substr(i);
  c.wrapped.push_back(s.term.InputTyped.substr(0, i));
  c.wrapped_length += i;
  s.term.CursorCol =
      static_cast<int16_t>(s.term.CursorCol + static_cast<int>(i) - static_cast<int>(s.term.InputTyped.size()));
  DoorDisplay(s, Spaces(static_cast<int>(tail.size())),
              {.fg = c.request.fg, .bg = c.request.bg, .row = s.term.CursorRow, .col = s.term.CursorCol, .lf = 1});
  DoorDisplay(s, tail, {.fg = c.request.fg, .bg = c.request.bg, .row = s.term.CursorRow, .col = s.term.CursorCol});
  s.term.InputTyped = tail;
}

void Accept(DoorSession& s, InputCall& c, char ch) {
  s.supervision.LastKeySecond = SteadySecond(s);
  const InputRequest& p = c.request;
  size_t typed = s.term.InputTyped.size() + c.wrapped_length;
  if (p.max_length > 0 && p.auto_enter == 0 && typed == static_cast<size_t>(p.max_length)) {
    DoorRefuseKey(s, c.refused);
    return;
  }
  if (p.echo == 1) DoorDisplay(s, std::string(1, ch), {.fg = p.fg, .bg = p.bg});
  s.term.InputTyped += ch;
  WordWrap(s, c);
  if (c.done) return;
  typed = s.term.InputTyped.size() + c.wrapped_length;
  if (p.max_length > 0 && p.auto_enter == 1 && typed >= static_cast<size_t>(p.max_length))
    Finish(s, c, InputEnd::kLimit);
  if (p.max_length <= 0 && typed >= kMaxUnlimited) Finish(s, c, InputEnd::kLimit);
}

void Toggle(bool& flag) { flag = !flag; }

void ToggleSysopNext(DoorSession& s, const char* letter) {
  if (!HasSysopNext(s)) return;
  s.sysop.SysopNext = s.sysop.SysopNext == letter ? " " : letter;
  if (s.sysop.LocalDisplay) DoorStatusLine(s);
}

// The sysop's keys, read from the local keyboard only.
struct SysopKey {
  int code;
  KeyOutcome (*act)(DoorSession&);
};

KeyOutcome GoOn() { return KeyOutcome::kGoOn; }

const SysopKey kSysopKeys[] = {
    // Every adjustment stops at the bounds of what it adjusts: presses past
    // them change nothing.
    {pf::key::kUp,
     [](DoorSession& s) {
       s.supervision.TimeAdjust = Int16Saturated(int64_t{s.supervision.TimeAdjust} - 5), DoorStatusLine(s);
       return GoOn();
     }},
    {pf::key::kDown,
     [](DoorSession& s) {
       s.supervision.TimeAdjust = Int16Saturated(int64_t{s.supervision.TimeAdjust} + 5), DoorStatusLine(s);
       return GoOn();
     }},
    {pf::key::kLeft,
     [](DoorSession& s) {
       s.caller.SecurityLevel = Int32Saturated(int64_t{s.caller.SecurityLevel} - 1), DoorStatusLine(s);
       return GoOn();
     }},
    {pf::key::kRight,
     [](DoorSession& s) {
       s.caller.SecurityLevel = Int32Saturated(int64_t{s.caller.SecurityLevel} + 1), DoorStatusLine(s);
       return GoOn();
     }},
    {pf::key::kEsc,
     [](DoorSession& s) {
       if (!s.sysop.ChatActive) return GoOn();
       return KeyOutcome::kReturn;
     }},
    {pf::key::kHome,
     [](DoorSession& s) {
       DoorSysopHelp(s);
       return GoOn();
     }},
    {pf::key::kF3,
     [](DoorSession& s) {
       Toggle(s.sysop.PrinterOn), s.sysop.HelpShown = false, DoorSysopHelp(s);
       return GoOn();
     }},
    {pf::key::kF4,
     [](DoorSession& s) {
       Toggle(s.sysop.PageBell), s.sysop.HelpShown = false, DoorSysopHelp(s);
       return GoOn();
     }},
    {pf::key::kF5,
     [](DoorSession& s) {
       DoorShell(s);
       return GoOn();
     }},
    {pf::key::kF7,
     [](DoorSession& s) {
       Toggle(s.sysop.CallerAlarm), s.sysop.HelpShown = false, DoorSysopHelp(s);
       return GoOn();
     }},
    {pf::key::kF8, [](DoorSession& s) -> KeyOutcome { DoorShutdown(s, "Y", "the sysop ended it (F8)"); }},
    {pf::key::kF9,
     [](DoorSession& s) {
       ToggleLocalDisplay(s);
       return GoOn();
     }},
    {pf::key::kF10,
     [](DoorSession& s) {
       if (!s.sysop.ChatActive) DoorChat(s);
       return GoOn();
     }},
    {pf::key::kAltX,
     [](DoorSession& s) {
       ToggleSysopNext(s, "X");
       return GoOn();
     }},
    {pf::key::kAltN,
     [](DoorSession& s) {
       ToggleSysopNext(s, "N");
       return GoOn();
     }},
};

KeyOutcome SysopKeyPressed(DoorSession& s, int code) {
  for (const SysopKey& k : kSysopKeys)
    if (k.code == code) return k.act(s);
  return KeyOutcome::kGoOn;
}

bool Printable(int c) { return c >= 32 && c <= 127; }

// The caller's key of this pass, caller_key::kNone for none: one received
// byte goes to the decoder, unless a key it decoded is still to be taken.
// With nothing received, a key held longer than the wait is decided.
int ReadCallerKey(DoorSession& s) {
  CallerKeyDecoder& keys = s.term.CallerKeys;
  if (!keys.Ready()) {
    const int byte = s.m.line->ReadByte();
    if (byte >= 0) {
      keys.Push(static_cast<uint8_t>(byte));
      if (keys.Holding()) s.term.CallerByteMs = s.m.clock->MonotonicMs();
    } else if (keys.Holding() && s.m.clock->MonotonicMs() - s.term.CallerByteMs >= kCallerKeyWaitMs) {
      keys.Flush();
    }
  }
  return keys.Take();
}

// How long the loop may sleep for the caller's keys: not at all while a
// decoded key waits, at most until the decoder's wait ends while it holds
// part of one.
// True when the wait for input would end at once for bytes already
// received.
bool InputWaits(DoorSession& s) { return !s.line.LocalMode && !s.m.line->OutputHeld() && s.m.line->Pending(); }

int CallerKeySleepMs(DoorSession& s, int ms) {
  if (s.line.LocalMode || s.m.line->OutputHeld()) return ms;
  if (s.term.CallerKeys.Ready()) return 0;
  if (!s.term.CallerKeys.Holding()) return ms;
  const int64_t left = s.term.CallerByteMs + kCallerKeyWaitMs - s.m.clock->MonotonicMs();
  return static_cast<int>(std::clamp<int64_t>(left, 1, ms));
}

}  // namespace

int DoorKeyCode(std::string_view key) { return pf::KeyCode(key); }

int32_t SteadySecond(DoorSession& s) { return static_cast<int32_t>(s.supervision.Steady.Second(*s.m.clock)); }

int32_t SecondsSince(int32_t since, int32_t now) { return ((now - since) % 86400 + 86400) % 86400; }

namespace {

// The input proper: its text is left in InputTyped.
InputEnd ReadInput(DoorSession& s, const InputRequest& request) {
  InputCall c{request};
  s.term.InputTyped.clear();
  s.supervision.LastKeySecond = SteadySecond(s);
  c.start_second = s.supervision.LastKeySecond;
  DoorDisplay(s, request.prompt,
              {.fg = request.prompt_fg, .bg = request.prompt_bg, .row = request.row, .col = request.col, .codes = 1});
  // The column the typing starts in, after the prompt and wherever the call
  // placed it: a backspace that reopens the first wrapped line puts the
  // cursor back behind that line's text there.
  c.start_col = s.term.CursorCol;

  Supervisor supervisor(s, s.supervision.LastKeySecond, request.timeout, c.start_second);
  for (;;) {
    DoorCheckEvents(s);
    int32_t now = supervisor.CheckTime();
    supervisor.Refresh(now);
    int remote = -1;
    if (!s.line.LocalMode) {
      if (s.m.line->CarrierLost()) DoorCarrierLost(s);
      // Output the caller does not take holds its input back: answering it
      // would only queue more.
      if (!s.line.LocalMode && !s.m.line->OutputHeld()) remote = ReadCallerKey(s);
    }
    if (!s.supervision.CarrierWatch && s.supervision.CarrierLost) return InputEnd::kCarrierLost;
    s.m.Paint();
    std::string local = s.m.console ? s.m.console->ReadKey() : std::string();
    int local_char = local.size() == 1 ? static_cast<unsigned char>(local[0]) : -1;

    if (local_char == 8 || remote == caller_key::kBackspace) {
      Backspace(s, c);
    } else if (local_char == 13 || remote == caller_key::kEnter) {
      Finish(s, c, InputEnd::kEnter);
      return c.end;
    } else if (Printable(local_char)) {
      Accept(s, c, static_cast<char>(local_char));
    } else if (Printable(remote)) {
      Accept(s, c, static_cast<char>(remote));
    }
    if (c.done) return c.end;

    // While received bytes wait (a paste, a flood), a pass keeps the second
    // it began with unless a sysop key came, and the wait, which would end
    // at once for them, is left out with the reckoning of its length.
    bool more = local.empty() && InputWaits(s);
    if (!more) now = SteadySecond(s);
    if (!local.empty()) {
      s.supervision.LastKeySecond = now;
      if (SysopKeyPressed(s, DoorKeyCode(local)) == KeyOutcome::kReturn) {
        s.term.InputTyped = s.term.Esc;
        return InputEnd::kChatEsc;
      }
      more = InputWaits(s);
    }
    if (supervisor.InputTimedOut(now)) return InputEnd::kTimeOut;
    if (more) {
      if (!s.term.CallerKeys.Ready()) s.m.Paint();  // what the wait does first
      continue;
    }
    const int seconds = supervisor.SecondsToNext(now);
    const int ms = CallerKeySleepMs(
        s, seconds * 1000 - s.supervision.Steady.MillisIntoSecond(*s.m.clock) + s.m.clock->WakeLagMs());
    if (ms > 0) s.m.WaitForInput(ms);
  }
}

}  // namespace

InputResult DoorInput(DoorSession& s, const InputRequest& request) {
  // An input nested in another (the sysop's chat or a pause, from a sysop
  // key) gives the other its text back once it has read its own; the
  // outermost leaves what it read.
  const bool nested = std::exchange(s.term.InputUnderWay, true);
  std::string outer = nested ? std::move(s.term.InputTyped) : std::string();
  InputResult read;
  try {
    read.end = ReadInput(s, request);
  } catch (...) {
    s.term.InputUnderWay = nested;
    throw;
  }
  s.term.InputUnderWay = nested;
  read.text = nested ? std::exchange(s.term.InputTyped, std::move(outer)) : s.term.InputTyped;
  return read;
}

void DoorFlushInput(DoorSession& s, int which) {
  if (which != 2) {
    s.m.line->FlushInput();
    s.term.CallerKeys.Clear();
  }
  if (which != 1 && s.m.console) s.m.console->FlushKeys();
}

}  // namespace tw
