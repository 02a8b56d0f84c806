// DoorInput: the one way the door reads from the caller and the sysop. Its
// poll loop also supervises the session while it waits: time limit and idle
// time, the half-minute status refresh, the carrier, and the sysop's keys.
#include <algorithm>
#include <cstdlib>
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
  RefusedKey refused{};
};

enum class KeyOutcome { kGoOn, kReturn };

void Finish(DoorSession& s, InputCall& c) {
  if (IsOn(s.NoInputLineFeed)) {
    s.NoInputLineFeed = 0;
  } else {
    DoorLineFeed(s, 1);
  }
  std::string whole;
  for (const std::string& w : c.wrapped) whole += w;
  s.InputResult = whole + s.InputResult;
  c.done = true;
}

void Backspace(DoorSession& s, InputCall& c) {
  if (!s.InputResult.empty()) {
    if (IsOn(s.LocalDisplay)) {
      int row = s.CursorRow, col = s.CursorCol;
      s.m.screen.Backspace(row, col);
    }
    if (!IsOn(s.LocalMode)) SendToCaller(s, "\b \b");
    if (s.CursorCol > 1) {
      --s.CursorCol;
    } else if (s.CursorRow > 1) {
      --s.CursorRow;
      s.CursorCol = 80;
    }
    s.InputResult.pop_back();
    s.m.screen.SetCursor(s.CursorRow, s.CursorCol);
  }
  if (s.InputResult.empty() && !c.wrapped.empty()) {
    s.InputResult = c.wrapped.back();
    int len = static_cast<int>(s.InputResult.size());
    s.CursorCol = static_cast<int16_t>(c.wrapped.size() == 1 ? len + c.start_col : len + 1);
    --s.CursorRow;
    DoorDisplay(s, "", {.row = s.CursorRow, .col = s.CursorCol});
    c.wrapped_length -= c.wrapped.back().size();
    c.wrapped.pop_back();
  }
}

void WordWrap(DoorSession& s, InputCall& c) {
  size_t space = s.InputResult.rfind(' ');
  if (s.CursorCol < 80 || space == std::string::npos) return;
  if (c.wrapped.size() == kMaxWrappedLines) {
    Finish(s, c);
    return;
  }
  const size_t i = space + 1;  // the head keeps its space
  std::string tail = s.InputResult.substr(i);
  c.wrapped.push_back(s.InputResult.substr(0, i));
  c.wrapped_length += i;
  s.CursorCol = static_cast<int16_t>(s.CursorCol + static_cast<int>(i) - static_cast<int>(s.InputResult.size()));
  DoorDisplay(s, Spaces(static_cast<int>(tail.size())),
              {.fg = c.request.fg, .bg = c.request.bg, .row = s.CursorRow, .col = s.CursorCol, .lf = 1});
  DoorDisplay(s, tail, {.fg = c.request.fg, .bg = c.request.bg, .row = s.CursorRow, .col = s.CursorCol});
  s.InputResult = tail;
}

void Accept(DoorSession& s, InputCall& c, char ch) {
  s.LastKeySecond = SteadySecond(s);
  const InputRequest& p = c.request;
  size_t typed = s.InputResult.size() + c.wrapped_length;
  if (p.max_length > 0 && p.auto_enter == 0 && typed == static_cast<size_t>(p.max_length)) {
    DoorRefuseKey(s, c.refused);
    return;
  }
  if (p.echo == 1) DoorDisplay(s, std::string(1, ch), {.fg = p.fg, .bg = p.bg});
  s.InputResult += ch;
  WordWrap(s, c);
  if (c.done) return;
  typed = s.InputResult.size() + c.wrapped_length;
  if (p.max_length > 0 && p.auto_enter == 1 && typed >= static_cast<size_t>(p.max_length)) Finish(s, c);
  if (p.max_length <= 0 && typed >= kMaxUnlimited) Finish(s, c);
}

void Toggle(int16_t& flag) { flag = IsOn(flag) ? 0 : -1; }

void ToggleSysopNext(DoorSession& s, const char* letter) {
  if (!HasSysopNext(s)) return;
  s.SysopNext = s.SysopNext == letter ? " " : letter;
  if (IsOn(s.LocalDisplay)) DoorStatusLine(s);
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
       s.TimeAdjust = Int16Saturated(int64_t{s.TimeAdjust} - 5), DoorStatusLine(s);
       return GoOn();
     }},
    {pf::key::kDown,
     [](DoorSession& s) {
       s.TimeAdjust = Int16Saturated(int64_t{s.TimeAdjust} + 5), DoorStatusLine(s);
       return GoOn();
     }},
    {pf::key::kLeft,
     [](DoorSession& s) {
       s.SecurityLevel = Int32Saturated(int64_t{s.SecurityLevel} - 1), DoorStatusLine(s);
       return GoOn();
     }},
    {pf::key::kRight,
     [](DoorSession& s) {
       s.SecurityLevel = Int32Saturated(int64_t{s.SecurityLevel} + 1), DoorStatusLine(s);
       return GoOn();
     }},
    {pf::key::kEsc,
     [](DoorSession& s) {
       if (!IsOn(s.ChatActive)) return GoOn();
       s.InputResult = s.Esc;
       return KeyOutcome::kReturn;
     }},
    {pf::key::kHome,
     [](DoorSession& s) {
       DoorSysopHelp(s);
       return GoOn();
     }},
    {pf::key::kF3,
     [](DoorSession& s) {
       Toggle(s.PrinterOn), s.HelpShown = 0, DoorSysopHelp(s);
       return GoOn();
     }},
    {pf::key::kF4,
     [](DoorSession& s) {
       Toggle(s.PageBell), s.HelpShown = 0, DoorSysopHelp(s);
       return GoOn();
     }},
    {pf::key::kF5,
     [](DoorSession& s) {
       DoorShell(s);
       return GoOn();
     }},
    {pf::key::kF7,
     [](DoorSession& s) {
       Toggle(s.CallerAlarm), s.HelpShown = 0, DoorSysopHelp(s);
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
       if (!IsOn(s.ChatActive)) DoorChat(s);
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
  CallerKeyDecoder& keys = s.CallerKeys;
  if (!keys.Ready()) {
    const int byte = s.m.line->ReadByte();
    if (byte >= 0) {
      keys.Push(static_cast<uint8_t>(byte));
      if (keys.Holding()) s.CallerByteMs = s.m.clock->MonotonicMs();
    } else if (keys.Holding() && s.m.clock->MonotonicMs() - s.CallerByteMs >= kCallerKeyWaitMs) {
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
bool InputWaits(DoorSession& s) { return !IsOn(s.LocalMode) && !s.m.line->OutputHeld() && s.m.line->Pending(); }

int CallerKeySleepMs(DoorSession& s, int ms) {
  if (IsOn(s.LocalMode) || s.m.line->OutputHeld()) return ms;
  if (s.CallerKeys.Ready()) return 0;
  if (!s.CallerKeys.Holding()) return ms;
  const int64_t left = s.CallerByteMs + kCallerKeyWaitMs - s.m.clock->MonotonicMs();
  return static_cast<int>(std::clamp<int64_t>(left, 1, ms));
}

}  // namespace

int DoorKeyCode(std::string_view key) { return pf::KeyCode(key); }

int32_t SteadySecond(DoorSession& s) { return static_cast<int32_t>(s.Steady.Second(*s.m.clock)); }

int32_t SecondsSince(int32_t since, int32_t now) { return ((now - since) % 86400 + 86400) % 86400; }

void DoorInput(DoorSession& s, const InputRequest& request) {
  InputCall c{request};
  s.InputResult.clear();
  s.LastKeySecond = SteadySecond(s);
  c.start_second = s.LastKeySecond;
  DoorDisplay(s, request.prompt,
              {.fg = request.prompt_fg, .bg = request.prompt_bg, .row = request.row, .col = request.col, .codes = 1});
  // The column the typing starts in, after the prompt and wherever the call
  // placed it: a backspace that reopens the first wrapped line puts the
  // cursor back behind that line's text there.
  c.start_col = s.CursorCol;

  Supervisor supervisor(s, s.LastKeySecond, request.timeout, c.start_second);
  for (;;) {
    DoorCheckEvents(s);
    int32_t now = supervisor.CheckTime();
    supervisor.Refresh(now);
    int remote = -1;
    if (!IsOn(s.LocalMode)) {
      if (s.m.line->CarrierLost()) DoorCarrierLost(s);
      // Output the caller does not take holds its input back: answering it
      // would only queue more.
      if (!IsOn(s.LocalMode) && !s.m.line->OutputHeld()) remote = ReadCallerKey(s);
    }
    if (!IsOn(s.CarrierWatch) && IsOn(s.CarrierLost)) return;
    s.m.Paint();
    std::string local = s.m.console ? s.m.console->ReadKey() : std::string();
    int local_char = local.size() == 1 ? static_cast<unsigned char>(local[0]) : -1;

    if (local_char == 8 || remote == caller_key::kBackspace) {
      Backspace(s, c);
    } else if (local_char == 13 || remote == caller_key::kEnter) {
      Finish(s, c);
      return;
    } else if (Printable(local_char)) {
      Accept(s, c, static_cast<char>(local_char));
    } else if (Printable(remote)) {
      Accept(s, c, static_cast<char>(remote));
    }
    if (c.done) return;

    // While received bytes wait (a paste, a flood), a pass keeps the second
    // it began with unless a sysop key came, and the wait, which would end
    // at once for them, is left out with the reckoning of its length.
    bool more = local.empty() && InputWaits(s);
    if (!more) now = SteadySecond(s);
    if (!local.empty()) {
      s.LastKeySecond = now;
      if (SysopKeyPressed(s, DoorKeyCode(local)) == KeyOutcome::kReturn) return;
      more = InputWaits(s);
    }
    if (supervisor.InputTimedOut(now)) return;
    if (more) {
      if (!s.CallerKeys.Ready()) s.m.Paint();  // what the wait does first
      continue;
    }
    const int seconds = supervisor.SecondsToNext(now);
    const int ms = CallerKeySleepMs(s, seconds * 1000 - s.Steady.MillisIntoSecond(*s.m.clock) + s.m.clock->WakeLagMs());
    if (ms > 0) s.m.WaitForInput(ms);
  }
}

void DoorFlushInput(DoorSession& s, int which) {
  if (which != 2) {
    s.m.line->FlushInput();
    s.CallerKeys.Clear();
  }
  if (which != 1 && s.m.console) s.m.console->FlushKeys();
}

}  // namespace tw
