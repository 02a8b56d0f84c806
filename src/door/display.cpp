// DoorDisplay and its helpers: text in colour on the caller's terminal and
// the local screen at once, the colour-code mark-up, line feeds, clearing.
#include <algorithm>

#include "door/door.h"
#include "door/local.h"
#include "door/text.h"

namespace tw {

namespace {

constexpr std::string_view kCodeChars = "@^|{}~`";

int CodeColour(char c) {
  switch (c) {
    case '@':
      return 11;
    case '^':
      return 12;
    case '|':
      return 13;
    case '{':
      return 14;
    case '}':
      return 15;
    case '~':
      return 9;
    default:
      return 10;  // '`'
  }
}

bool IsCode(char c) { return kCodeChars.find(c) != std::string_view::npos; }

// A colour's full SGR sequence; with blink, bright colours are sent as the bold
// sequence followed by the same sequence with intensity digit 5, others with
// the intensity digit replaced by 5.
std::string Sequence(const DoorSession& s, int colour, int background, bool blink) {
  std::string f, b;
  DoorColourSequence(s, colour, background, f, b);
  std::string seq = f + b;
  if (!blink) return seq;
  if (colour > 7) {
    seq += seq;
    seq[12] = '5';
  } else {
    seq[2] = '5';
  }
  return seq;
}

// Removes every prefixed code ("%*c", "*%c", "*c", "%c") from the plain text
// in one pass over the length it had before the pass.
void StripPrefixedCodes(std::string& plain) {
  size_t original = plain.size();
  for (size_t i = 0; i < original; ++i) {
    if (i + 3 <= plain.size()) {
      std::string_view two(plain.data() + i, 2);
      if ((two == "%*" || two == "*%") && IsCode(plain[i + 2])) plain.erase(i, 3);
    }
    if (i + 2 <= plain.size() && (plain[i] == '*' || plain[i] == '%') && IsCode(plain[i + 1])) plain.erase(i, 2);
  }
}

void EraseFirst(std::string& s, char c) {
  size_t at = s.find(c);
  if (at != std::string::npos) s.erase(at, 1);
}

void ExpandCodes(const DoorSession& s, std::string& coloured, std::string& plain, int base, int background,
                 bool base_blink) {
  StripPrefixedCodes(plain);
  for (size_t p = 0; p < coloured.size(); ++p) {
    char c = coloured[p];
    if (!IsCode(c)) continue;
    size_t q = coloured.find(c, p + 1);
    if (q == std::string::npos) continue;
    int colour = CodeColour(c);
    EraseFirst(plain, c);
    EraseFirst(plain, c);
    bool blink = false;
    size_t prefix = 0;
    std::string_view before(coloured.data(), p);
    if (before.size() >= 2 && (before.substr(p - 2) == "%*" || before.substr(p - 2) == "*%")) {
      colour -= 8, blink = true, prefix = 2;
    } else if (!before.empty() && before.back() == '*') {
      colour -= 8, prefix = 1;
    } else if (!before.empty() && before.back() == '%') {
      blink = true, prefix = 1;
    }
    std::string head = coloured.substr(0, p - prefix);
    std::string middle = Sequence(s, colour, background, blink) + coloured.substr(p + 1, q - p - 1);
    std::string tail = Sequence(s, base, background, base_blink) + coloured.substr(q + 1);
    coloured = head + s.Esc + "[0m" + middle + s.Esc + "[0m" + tail;
  }
}

}  // namespace

void DoorColourSequence(const DoorSession& s, int colour, int background, std::string& fg_piece,
                        std::string& bg_piece) {
  static const char* const kFg[16] = {"[0;30;", "[0;34;", "[0;32;", "[0;36;", "[0;31;", "[0;35;", "[0;33;", "[0;37;",
                                      "[1;30;", "[1;34;", "[1;32;", "[1;36;", "[1;31;", "[1;35;", "[1;33;", "[1;37;"};
  static const char* const kBg[8] = {"40m", "44m", "42m", "46m", "41m", "45m", "43m", "47m"};
  std::string esc = s.Esc.empty() ? std::string("\x1b") : s.Esc;
  if (!IsOn(s.Graphics)) {
    fg_piece = esc + "[1;37;";
    bg_piece = "40m";
    return;
  }
  fg_piece = esc + (colour >= 0 && colour <= 15 ? kFg[colour] : kFg[15]);
  bg_piece = background >= 0 && background <= 7 ? kBg[background] : kBg[0];
}

void DoorDisplay(DoorSession& s, std::string_view text_in, const Look& look) {
  DoorCheckEvents(s);
  const int base = look.fg;
  if (look.row != 0) s.CursorRow = static_cast<int16_t>(look.row);
  if (look.col != 0) s.CursorCol = static_cast<int16_t>(look.col);

  std::string text(text_in);
  if (look.case_mode == 1) text = Upper(text);
  if (look.case_mode == -1) text = Lower(text);

  std::string coloured = Sequence(s, base, look.bg, look.blink != 0) + text;
  std::string plain = text;
  if (look.codes != 0) ExpandCodes(s, coloured, plain, base, look.bg, look.blink != 0);

  s.CursorRow = static_cast<int16_t>(std::clamp<int>(s.CursorRow, 1, 23));
  s.CursorCol = static_cast<int16_t>(std::clamp<int>(s.CursorCol, 1, 80));
  if (look.centre == 1 && plain.size() < 81)
    s.CursorCol = static_cast<int16_t>(std::max<int>(1, (80 - static_cast<int>(plain.size())) / 2));

  std::string out;
  if (IsOn(s.AnsiDetected)) {
    out = s.Esc + "[" + Num(s.CursorRow) + ";" + Num(s.CursorCol) + "f" + (IsOn(s.Graphics) ? coloured : plain) +
          s.Esc + "[0m";
  } else {
    out = plain;
  }

  if (IsOn(s.LocalDisplay)) {
    s.m.screen.SetCursor(s.CursorRow, s.CursorCol);
    s.m.screen.Write(out);
  }
  if (!IsOn(s.LocalMode)) {
    if (look.bell != 0) out += '\a';
    s.m.line->Send(out);
  }
  s.CursorCol = static_cast<int16_t>(std::min<size_t>(80, s.CursorCol + plain.size()));
  if (look.lf != 0) DoorLineFeed(s, 1);
  s.m.screen.SetColour(15, 0);
}

void DoorLineFeed(DoorSession& s, int count) {
  if (count <= 0) return;
  DoorCheckEvents(s);
  for (int i = 0; i < count; ++i) {
    if (!IsOn(s.LocalMode)) s.m.line->Send(s.CrLf);
    if (IsOn(s.LocalDisplay)) LocalPrintLine(s, "");
    if (++s.CursorRow > 23) {
      s.CursorRow = 23;
      if (!IsOn(s.LocalMode)) s.m.line->Send(s.CrLf);
    }
  }
  s.CursorCol = 1;
}

void DoorClearScreen(DoorSession& s, int& background) {
  DoorCheckEvents(s);
  s.CursorRow = s.CursorCol = 1;
  if (background >= 32) {
    background = 0;
  } else if (background >= 24) {
    background -= 24;
  } else if (background >= 16) {
    background -= 16;
  } else if (background >= 8) {
    background -= 8;
  }
  std::string f, b;
  DoorColourSequence(s, 15, background, f, b);
  std::string seq = f + b + s.Esc + "[2J";
  if (!IsOn(s.LocalMode)) s.m.line->Send(IsOn(s.AnsiDetected) ? seq : std::string("\f"));
  if (IsOn(s.LocalDisplay)) {
    s.m.screen.SetCursor(1, 1);
    if (IsOn(s.AnsiDetected)) {
      ConsoleWriteLine(s, seq);
    } else {
      s.m.screen.ClearWindow();
    }
    DoorStatusLine(s);
  }
}

void DoorClearEol(DoorSession& s, int row, int col, int background) {
  if (row < 1 || row > 23 || col < 1 || col > 80) return;
  std::string f, b;
  DoorColourSequence(s, 15, background, f, b);
  std::string seq = f + b + s.Esc + "[0K";
  if (IsOn(s.LocalDisplay)) {
    s.m.screen.SetCursor(row, col);
    ConsoleWriteLine(s, seq);
  }
  if (!IsOn(s.LocalMode)) {
    DoorDisplay(s, "", {.fg = 0, .bg = 0, .row = row, .col = col});
    s.m.line->Send(seq);
  }
  DoorDisplay(s, "", {.fg = 15, .bg = 0, .row = s.CursorRow, .col = s.CursorCol});
  s.m.screen.SetCursor(s.CursorRow, s.CursorCol);
}

}  // namespace tw
