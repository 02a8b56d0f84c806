// DoorDisplay and its helpers: text in colour on the caller's terminal and
// the local screen at once, the colour-code mark-up, line feeds, clearing.
#include <algorithm>

#include "door/charset.h"
#include "door/door.h"
#include "door/local.h"
#include "door/markup.h"
#include "door/text.h"
#include "platform/console/screen.h"

namespace tw {

namespace {

// The pieces of a colour's SGR sequence: ESC [ intensity ; foreground ;
// background m. Without graphics every colour is bright white on black.
struct SgrParts {
  std::string esc;
  char intensity;
  std::string fg, bg;  // "30"-"37" and "40"-"47"
};

// An SGR colour number of a PC colour: 30 + its terminal number for the
// foreground, 40 + it for the background.
std::string SgrColour(char tens, int colour) { return {tens, static_cast<char>('0' + pf::OtherColourOrder(colour))}; }

SgrParts PartsOf(const DoorSession& s, int colour, int background) {
  std::string esc = s.term.Esc.empty() ? std::string("\x1b") : s.term.Esc;
  if (!s.term.Graphics) return {esc, '1', SgrColour('3', 7), SgrColour('4', 0)};
  if (colour < 0 || colour > 15) colour = 15;
  if (background < 0 || background > 7) background = 0;
  return {esc, colour > 7 ? '1' : '0', SgrColour('3', colour % 8), SgrColour('4', background)};
}

std::string Sgr(const SgrParts& p, char intensity) { return p.esc + "[" + intensity + ";" + p.fg + ";" + p.bg + "m"; }

// A colour's whole SGR sequence. A blinking bright colour is its bold
// sequence followed by the same with intensity 5; any other blinking colour
// takes intensity 5 in place of its own.
std::string Sequence(const DoorSession& s, int colour, int background, bool blink) {
  const SgrParts p = PartsOf(s, colour, background);
  if (!blink) return Sgr(p, p.intensity);
  return colour > 7 ? Sgr(p, p.intensity) + Sgr(p, '5') : Sgr(p, '5');
}

// The spans as the caller's colour terminal gets them: each in its colour,
// every change of colour after the first preceded by a reset.
std::string SgrText(const DoorSession& s, const std::vector<MarkupSpan>& spans, const Look& look) {
  std::string out;
  for (size_t i = 0; i < spans.size(); ++i) {
    const MarkupSpan& span = spans[i];
    if (i > 0) out += s.term.Esc + "[0m";
    const bool own = span.colour == kOwnColour;
    out += Sequence(s, own ? look.fg : span.colour, look.bg, own ? look.blink != 0 : span.blink) + span.text;
  }
  return out;
}

}  // namespace

void DoorColourSequence(const DoorSession& s, int colour, int background, std::string& fg_piece,
                        std::string& bg_piece) {
  const SgrParts p = PartsOf(s, colour, background);
  fg_piece = p.esc + "[" + p.intensity + ";" + p.fg + ";";
  bg_piece = p.bg + "m";
}

namespace {

// DoorDisplay's bytes for the local screen and the caller (before the bell),
// with the cursor put where they go; the length of the plain text.
size_t DisplayBytes(DoorSession& s, std::string_view text_in, const Look& look, std::string& out) {
  if (look.row != 0) s.term.CursorRow = static_cast<int16_t>(look.row);
  if (look.col != 0) s.term.CursorCol = static_cast<int16_t>(look.col);

  std::string text(text_in);
  if (look.case_mode == 1) text = Upper(text);
  if (look.case_mode == -1) text = Lower(text);

  const std::vector<MarkupSpan> spans =
      look.codes != 0 ? TokenizeMarkup(text) : std::vector<MarkupSpan>{{std::move(text), kOwnColour, false}};
  const std::string coloured = SgrText(s, spans, look);
  const std::string plain = PlainText(spans);

  s.term.CursorRow = static_cast<int16_t>(std::clamp<int>(s.term.CursorRow, 1, 23));
  s.term.CursorCol = static_cast<int16_t>(std::clamp<int>(s.term.CursorCol, 1, 80));
  if (look.centre && plain.size() < 81)
    s.term.CursorCol = static_cast<int16_t>(std::max<int>(1, (80 - static_cast<int>(plain.size())) / 2));

  if (s.term.AnsiDetected) {
    out = s.term.Esc + "[" + Num(s.term.CursorRow) + ";" + Num(s.term.CursorCol) + "f" +
          (s.term.Graphics ? coloured : plain) + s.term.Esc + "[0m";
  } else {
    out = plain;
  }
  return plain.size();
}

}  // namespace

void DoorDisplay(DoorSession& s, std::string_view text_in, const Look& look) {
  DoorCheckEvents(s);
  std::string out;
  const size_t plain_size = DisplayBytes(s, text_in, look, out);
  if (s.sysop.LocalDisplay) {
    s.m.screen.SetCursor(s.term.CursorRow, s.term.CursorCol);
    s.m.screen.Write(out);
  }
  if (!s.line.LocalMode) {
    if (look.bell != 0) out += '\a';
    SendToCaller(s, out);
  }
  s.term.CursorCol = static_cast<int16_t>(std::min<size_t>(80, s.term.CursorCol + plain_size));
  if (look.lf != 0) DoorLineFeed(s, 1);
  s.m.screen.SetColour(15, 0);
}

void DoorRefuseKey(DoorSession& s, RefusedKey& refused) {
  DoorCheckEvents(s);
  s.term.CursorRow = static_cast<int16_t>(std::clamp<int>(s.term.CursorRow, 1, 23));
  s.term.CursorCol = static_cast<int16_t>(std::clamp<int>(s.term.CursorCol, 1, 80));
  const bool ansi = s.term.AnsiDetected, graphics = s.term.Graphics;
  if (!refused.built || refused.row != s.term.CursorRow || refused.col != s.term.CursorCol || refused.ansi != ansi ||
      refused.graphics != graphics || refused.esc != s.term.Esc) {
    DisplayBytes(s, "", kRefusalLook, refused.local);
    refused.caller = refused.local + '\a';
    refused.row = s.term.CursorRow;
    refused.col = s.term.CursorCol;
    refused.ansi = ansi;
    refused.graphics = graphics;
    refused.esc = s.term.Esc;
    refused.built = true;
    refused.painted = 0;
  }
  if (s.sysop.LocalDisplay) {
    // Written again on a screen nothing has changed since (the cursor
    // still where they put it: moving it is a change), the bytes, which
    // draw nothing, would leave it as it is.
    pf::LocalScreen& screen = s.m.screen;
    const bool as_left = refused.painted != 0 && screen.Generation() == refused.painted;
    if (!as_left) {
      screen.SetCursor(s.term.CursorRow, s.term.CursorCol);
      screen.Write(refused.local);
      screen.SetColour(15, 0);
      refused.painted = screen.Generation();
    }
  }
  if (!s.line.LocalMode) SendToCaller(s, refused.caller);
  s.m.screen.SetColour(15, 0);
}

void DoorLineFeed(DoorSession& s, int count) {
  if (count <= 0) return;
  DoorCheckEvents(s);
  for (int i = 0; i < count; ++i) {
    if (!s.line.LocalMode) SendToCaller(s, s.term.CrLf);
    if (s.sysop.LocalDisplay) LocalPrintLine(s, "");
    if (++s.term.CursorRow > 23) {
      s.term.CursorRow = 23;
      if (!s.line.LocalMode) SendToCaller(s, s.term.CrLf);
    }
  }
  s.term.CursorCol = 1;
}

void DoorClearScreen(DoorSession& s, int& background) {
  DoorCheckEvents(s);
  s.term.CursorRow = s.term.CursorCol = 1;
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
  // ESC [H after the erase: the PC's console device homed the cursor on the
  // erase, a terminal of the xterm kind leaves it where it was.
  std::string seq = f + b + s.term.Esc + "[2J" + s.term.Esc + "[H";
  if (!s.line.LocalMode) SendToCaller(s, s.term.AnsiDetected ? seq : std::string("\f"));
  if (s.sysop.LocalDisplay) {
    s.m.screen.SetCursor(1, 1);
    if (s.term.AnsiDetected) {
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
  std::string seq = f + b + s.term.Esc + "[0K";
  if (s.sysop.LocalDisplay) {
    s.m.screen.SetCursor(row, col);
    ConsoleWriteLine(s, seq);
  }
  if (!s.line.LocalMode) {
    DoorDisplay(s, "", {.fg = 0, .bg = 0, .row = row, .col = col});
    SendToCaller(s, seq);
  }
  DoorDisplay(s, "", {.fg = 15, .bg = 0, .row = s.term.CursorRow, .col = s.term.CursorCol});
  s.m.screen.SetCursor(s.term.CursorRow, s.term.CursorCol);
}

}  // namespace tw
