// DoorDetectTerminal: asks the caller's terminal for its cursor position;
// any answer holding "[" means it understands ANSI. With TACKWALL_CHARSET
// "auto", a terminal that answered is asked once more whether it takes UTF-8.
//
// Neither question reads for longer than it waits: a caller who sends
// without end (from the first byte on) has what came looked at up to a
// bound, and the door moves on when its time is up, as from a terminal
// that never answered.
#include <vector>

#include "door/charset.h"
#include "door/door.h"

namespace tw {

namespace {

// How long the character-set question waits for the terminal's two answers.
constexpr int kCharsetAnswerMs = 2000;
// At most this much of what the terminal sends meanwhile is looked at.
constexpr size_t kCharsetAnswerBytes = 256;
// What the ANSI question looks at of what waits once its wait is over: far
// more than an answer behind a burst of typing, and for no longer than this.
constexpr size_t kProbeAnswerBytes = 64 * 1024;
constexpr int kProbeAnswerMs = 500;
// A character of two UTF-8 bytes: one column on a terminal that takes UTF-8,
// two on one that shows every byte as a character of its own (code page 437
// draws them as a tee and a reversed not sign).
constexpr std::string_view kTwoByteCharacter = "\xc3\xa9";

// Sends the ANSI question twice at most, two seconds apart; true when an
// answer came.
bool AnsiProbe(DoorSession& s) {
  for (int probe = 0; probe < 2; ++probe) {
    s.m.line->FlushInput();
    s.m.line->Send(s.term.Esc + "[6n");
    DoorCheckEvents(s);
    s.m.WaitSeconds(2);
    const int64_t end = s.m.clock->MonotonicMs() + kProbeAnswerMs;
    for (size_t n = 0; n < kProbeAnswerBytes && s.m.line->DataWaiting(); ++n) {
      if (s.m.line->ReadByte() == '[') {
        s.term.AnsiDetected = true;
        s.m.line->FlushInput();
        return true;
      }
      if (n % 256 == 255 && s.m.clock->MonotonicMs() >= end) break;
    }
    DoorCheckEvents(s);
  }
  return false;
}

// The columns of the cursor-position reports (ESC [ row ; column R) in bytes
// received, in order; anything else among them is passed over.
std::vector<int> ReportedColumns(std::string_view bytes) {
  std::vector<int> columns;
  for (size_t at = bytes.find("\x1b["); at != std::string_view::npos; at = bytes.find("\x1b[", at + 1)) {
    size_t i = at + 2;
    auto number = [&](int& value) {
      const size_t from = i;
      value = 0;
      while (i < bytes.size() && i - from < 4 && bytes[i] >= '0' && bytes[i] <= '9')
        value = value * 10 + (bytes[i++] - '0');
      return i > from;
    };
    int row = 0, col = 0;
    if (!number(row) || i >= bytes.size() || bytes[i++] != ';') continue;
    if (!number(col) || i >= bytes.size() || bytes[i] != 'R') continue;
    columns.push_back(col);
  }
  return columns;
}

// Reads what the terminal sends until two cursor reports are in, the wait
// is over or as much has come as is looked at; the columns reported.
std::vector<int> AwaitCursorReports(DoorSession& s) {
  pf::Line& line = *s.m.line;
  const int64_t end = s.m.clock->MonotonicMs() + kCharsetAnswerMs;
  std::string got;
  for (;;) {
    while (got.size() < kCharsetAnswerBytes && line.DataWaiting()) {
      const int b = line.ReadByte();
      if (b < 0) break;
      got += static_cast<char>(b);
    }
    DoorCheckEvents(s);
    std::vector<int> columns = ReportedColumns(got);
    if (columns.size() >= 2 || got.size() >= kCharsetAnswerBytes) return columns;
    line.FlushOutput();
    if (s.m.clock->MonotonicMs() >= end) return columns;
    // Bytes the line has and did not give yet (a flood of telnet commands)
    // are looked at again at once.
    s.m.Wait(end, pf::Machine::kForInput);
  }
}

// Draws the two-byte character at the start of the cursor's row between two
// position questions, then blanks it out again: a cursor that moved one
// column means UTF-8.
bool TerminalTakesUtf8(DoorSession& s) {
  s.m.line->FlushInput();
  s.m.line->Send("\r" + s.term.Esc + "[6n" + std::string(kTwoByteCharacter) + s.term.Esc + "[6n");
  const std::vector<int> columns = AwaitCursorReports(s);
  s.m.line->Send("\r  \r");
  s.m.line->FlushInput();
  return columns.size() >= 2 && columns[1] - columns[0] == 1;
}

}  // namespace

void DoorDetectTerminal(DoorSession& s) {
  const CharsetSetting charset = CharsetSettingOf(s.m.getenv ? s.m.getenv("TACKWALL_CHARSET") : std::string());
  s.term.CallerUtf8 = charset == CharsetSetting::kUtf8;
  if (s.line.LocalMode) {
    s.term.AnsiDetected = true;
    return;
  }
  if (AnsiProbe(s) && charset == CharsetSetting::kAuto) s.term.CallerUtf8 = TerminalTakesUtf8(s);
}

}  // namespace tw
