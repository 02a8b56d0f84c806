#include "wall/wall_picture.h"

#include "board/frame.h"
#include "door/door.h"
#include "door/session.h"
#include "platform/console/screen.h"
#include "platform/machine/machine.h"

namespace tw::wall {

const char* const kPcColours[16] = {"#000000", "#0000aa", "#00aa00", "#00aaaa", "#aa0000", "#aa00aa",
                                    "#aa5500", "#aaaaaa", "#555555", "#5555ff", "#55ff55", "#55ffff",
                                    "#ff5555", "#ff55ff", "#ffff55", "#ffffff"};

// A session of nothing but the local screen: no line, no console, no
// clock; the door's drawing reaches only the emulated screen.
struct Painter::Screen {
  Screen() : session(machine) {
    session.line.LocalMode = true;
    session.sysop.LocalDisplay = true;
    session.term.AnsiDetected = true;
    session.term.Graphics = true;
    session.term.Esc = "\x1b";
    session.term.CrLf = "\r\n";
  }
  pf::Machine machine;
  DoorSession session;
};

Painter::Painter() : screen_(std::make_unique<Screen>()) {}
Painter::~Painter() = default;

namespace {

std::string Drawable(std::string_view text) {
  std::string out(text);
  for (char& c : out)
    if (c == '\r' || c == '\n' || c == '\b' || c == '\a' || c == '\t' || c == '\x1b') c = '?';
  return out;
}

}  // namespace

void Painter::Draw(const Board& b, int count, bool show_owner, std::string_view origin, bool network) {
  DoorSession& s = screen_->session;
  s.m.screen.SetColour(7, 0);
  s.m.screen.ClearAll();
  DrawBoardFrame(s, false);
  std::array<std::string, 7> lines;
  for (size_t i = 0; i < lines.size(); ++i) lines[i] = Drawable(b.record.Lines[i]);
  ShowBoardOnFrame(s, lines, b.number, count, Drawable(b.record.Owner), show_owner, Drawable(origin),
                   network ? kNetOwnerRowWidth : 30);
  // The text area then holds each line's bytes as stored, every one of
  // them a character of the picture.
  for (int i = 0; i < 7; ++i) {
    const int row = kBoardTextRow + i;
    s.m.screen.PutText(row, kBoardTextCol, b.record.Lines[static_cast<size_t>(i)],
                       s.m.screen.At(row, kBoardTextCol).attr);
  }
}

pf::Cell Painter::At(int row, int col) const { return screen_->machine.screen.At(row, col); }

std::string Painter::Colour(uint8_t attr) const {
  int fg = 0, bg = 0;
  pf::UnpackAttribute(attr, fg, bg);
  std::string f, b;
  DoorColourSequence(screen_->session, fg & 15, bg, f, b);
  return f + b;
}

}  // namespace tw::wall
