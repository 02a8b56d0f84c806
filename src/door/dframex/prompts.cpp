// The waits and pause prompts on row 23, and the display of a text file.
#include "door/charset.h"
#include "door/door.h"
#include "door/local.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

void DoorWait(DoorSession& s, int seconds) { s.m.WaitSeconds(seconds); }

void DoorPause(DoorSession& s) {
  if (s.term.CursorRow == 23) DoorLineFeed(s, 1);
  int row = s.term.CursorRow, col = s.term.CursorCol;
  if (s.term.AnsiDetected) {
    DoorClearEol(s, 23, 1, 0);
    DoorDisplay(s, " Press (%}ENTER}) to Continue ",
                {.fg = 12, .bg = 0, .row = 23, .col = 1, .centre = true, .codes = 1});
  } else {
    if (s.term.CursorRow < 23) DoorLineFeed(s, 1);
    DoorDisplay(s, Spaces(27) + " Press (ENTER) to Continue ", {.fg = 15, .bg = 0});
  }
  s.term.NoInputLineFeed = true;
  DoorInput(s, {.max_length = 80, .fg = 0, .bg = 0, .auto_enter = 0, .echo = 0});
  if (s.term.AnsiDetected) {
    DoorClearEol(s, 23, 1, 0);
    s.term.CursorRow = static_cast<int16_t>(row);
    s.term.CursorCol = static_cast<int16_t>(col);
  }
}

InputResult DoorPauseOrExit(DoorSession& s) {
  if (s.term.CursorRow == 23) {
    DoorLineFeed(s, 1);
  } else {
    DoorClearEol(s, 23, 1, 0);
  }
  int row = s.term.CursorRow, col = s.term.CursorCol;
  if (s.term.AnsiDetected) {
    DoorDisplay(s, " Press (%}ENTER}) to Continue or (%}E}) to Exit ",
                {.fg = 12, .bg = 0, .row = 23, .col = 1, .centre = true, .codes = 1});
  } else {
    if (s.term.CursorRow < 23) DoorLineFeed(s, 1);
    DoorDisplay(s, Spaces(20) + "Press (ENTER) to Continue or (E) to Exit", {.fg = 15, .bg = 0, .lf = 1});
  }
  s.term.NoInputLineFeed = true;
  InputResult answer = DoorInput(s, {.max_length = 1, .fg = 10, .bg = 0, .auto_enter = 1, .echo = 0});
  if (s.term.AnsiDetected) {
    DoorClearEol(s, 23, 1, 0);
    s.term.CursorRow = static_cast<int16_t>(row);
    s.term.CursorCol = static_cast<int16_t>(col);
  }
  return answer;
}

namespace {

// The most the door takes of a file it shows (the sysop's message): a
// thousand screens and more; a longer file is refused, never read whole.
constexpr int64_t kMostShownFileBytes = 1 << 20;

// A screen file uses cursor movement or cursor save: it is sent whole.
bool IsAnsiScreen(std::string_view line) {
  for (size_t at = line.find("\x1b["); at != std::string_view::npos; at = line.find("\x1b[", at + 1))
    if (at + 2 < line.size() && std::string_view("AaBbCcDdSs").find(line[at + 2]) != std::string_view::npos)
      return true;
  return false;
}

// What the display of a file needs to know before it shows any of it:
// whether it is a screen file, and how many lines it has. One line at a
// time, so that a large file is never held whole.
struct FileKind {
  bool ansi = false;
  size_t lines = 0;
};

FileKind KindOf(const std::string& file_name) {
  FileKind kind;
  pf::TextReader reader(file_name, kMostShownFileBytes);
  for (std::string line; reader.ReadLine(line); ++kind.lines)
    if (!kind.ansi) kind.ansi = IsAnsiScreen(line);
  return kind;
}

}  // namespace

void DoorShowFile(DoorSession& s, std::string& file_name, int pause_after, int clear_first) {
  file_name = Trim(file_name);
  if (!pf::FileExists(file_name)) {
    DoorLineFeed(s, 1);
    DoorDisplay(s, "File not found!", {.fg = 12, .bg = 0, .bell = 1, .lf = 1, .centre = true});
    s.m.WaitSeconds(2);
    return;
  }
  if (clear_first == 1) {
    DoorClearScreen(s, 0);
  } else {
    DoorDisplay(s, "", {.fg = 15, .row = 1, .col = 1});
  }
  const FileKind kind = KindOf(file_name);
  pf::TextReader reader(file_name, kMostShownFileBytes);
  std::string line;
  if (kind.ansi) {
    // The screen's lines follow each other without their line ends, to the
    // caller and on the local screen, which then ends the line.
    const bool local = s.sysop.LocalDisplay, remote = !s.line.LocalMode;
    while (reader.ReadLine(line)) {
      if (local) s.m.screen.Write(line);
      if (remote) SendToCaller(s, line);
    }
    if (local) s.m.screen.Write("\r\n");
    if (remote) SendToCaller(s, std::string(1, '\0'));
    s.term.CursorRow = static_cast<int16_t>(kind.lines > 23 ? 23 : kind.lines);
  } else {
    int shown = 0;
    while (reader.ReadLine(line)) {
      DoorCheckEvents(s);
      if (s.sysop.LocalDisplay) {
        s.m.screen.SetColour(15, 0);
        ConsoleWriteLine(s, line);
      }
      if (!s.line.LocalMode) SendToCaller(s, line + std::string(1, '\0') + s.term.CrLf);
      ++s.term.CursorRow;
      s.term.CursorCol = 1;
      if (++shown % 21 == 0) {
        if (Upper(DoorPauseOrExit(s).text) == "E") break;
        DoorClearScreen(s, 0);
      }
    }
  }
  if (pause_after == 1) DoorPause(s);
}

}  // namespace tw
