// The emulated local screen and its ANSI.SYS-style console interpreter.
//
// The interpreter is a byte-at-a-time state machine: text, ESC seen, or inside
// a control sequence (ESC [ parameters final). Its state lives in the screen,
// so a sequence cut between two Write() calls continues in the next one.
//
// Choices where ANSI.SYS leaves room or differs between versions:
// - Wrap is immediate: the 80th character of a row leaves the cursor at
//   column 1 of the next row, as ANSI.SYS did; there is no pending-wrap state.
// - The console device knows nothing of the text window: a line feed or a
//   wrap moves down a row and scrolls the whole screen only from row 25, so
//   text that reaches the end of row 23 never scrolls the session's rows.
//   NewLine() is the print line end that scrolls inside the window.
// - Byte 0 is drawn like any glyph (a cell holding character 0, shown blank),
//   as the DOS console showed it, so a repaint gives it back.
// - TAB moves the cursor to the next column 9, 17, ... 73 and then stops at
//   column 80; it erases nothing and never wraps.
// - Parameter and intermediate bytes (0x20-0x3F) are collected, a byte
//   0x40-0x7E ends the sequence. Any other byte (a control, ESC, 0x7F or a
//   byte above 127) breaks the sequence off and is then handled as text, so
//   a broken sequence never swallows what follows it.
// - A sequence whose parameters hold anything but digits and ';' (ESC[?25l,
//   ESC[=7h ...) is swallowed, as is any sequence with a final byte other
//   than H f A B C D s u J K m. A missing or 0 count or position counts as 1.
//   ESC[J is acted on only with the parameter 2, ESC[K only with none or 0.
//   Parameters past the 64th byte make the sequence swallowed whole.
//
// Outside the interpreter: direct writes (PutText, PutCell, BigText) drop
// cells that fall off the screen; reads (At, RowText) clamp to it. A backspace
// from row 1, column 1 stays there and blanks that cell. A window given
// bottom first is turned the right way up.
#include "platform/console/screen.h"

#include <algorithm>

namespace pf {
namespace {

// Longer parameter strings than this are never written by the door; such a
// sequence is read to its end and swallowed.
constexpr size_t kMaxParams = 64;
// Numbers are capped so that a run of digits cannot overflow.
constexpr int kMaxNumber = 9999;

// The bytes the console acts on instead of drawing them: BEL, BS, TAB, LF, CR, ESC.
constexpr bool IsControl(uint8_t c) { return c < 28 && ((1u << c) & 0x08002780u) != 0; }

int Clamp(int v, int lo, int hi) { return std::min(std::max(v, lo), hi); }

// Calls f(value) for each ';'-separated parameter; a missing one is -1.
template <class F>
void ForEachParam(std::string_view params, F f) {
  int value = -1;
  for (char c : params) {
    if (c == ';') {
      f(value);
      value = -1;
    } else {
      value = std::min((value < 0 ? 0 : value) * 10 + (c - '0'), kMaxNumber);
    }
  }
  f(value);
}

}  // namespace

// Only the low three bits of the background count, so an out-of-range one
// can never set the blink bit.
uint8_t PackAttribute(int foreground, int background) {
  int attr = ((background & 0x07) << 4) | (foreground & 0x0F);
  if (foreground >= 16) attr |= 0x80;
  return static_cast<uint8_t>(attr);
}

void UnpackAttribute(uint8_t attr, int& foreground, int& background) {
  const Colours c = ColoursOf(attr);
  foreground = c.fg + (c.blink ? 16 : 0);
  background = c.bg;
}

LocalScreen::LocalScreen() { params_.reserve(kMaxParams); }

void LocalScreen::Write(std::string_view bytes) {
  // Glyphs in text state, nearly every byte the door writes, are stored here
  // directly; everything else goes through the state machine.
  bool drawn = false;
  for (char ch : bytes) {
    const uint8_t c = static_cast<uint8_t>(ch);
    if (state_ != State::kText || IsControl(c)) {
      Interpret(c);
      continue;
    }
    cells_[(row_ - 1) * kCols + (col_ - 1)] = Cell{c, attr_};
    MarkPrinted();
    drawn = true;
    wrapped_ = false;
    if (++col_ > kCols) {
      col_ = 1;
      LineFeed();
      wrapped_ = true;
    }
  }
  if (drawn) Touch();
}

void LocalScreen::Interpret(uint8_t c) {
  switch (state_) {
    case State::kText:
      switch (c) {
        case 7:
          Bell();
          break;
        case 8:
          SetCursor(row_, col_ - 1);
          break;
        case 9:
          SetCursor(row_, ((col_ - 1) / 8 + 1) * 8 + 1);
          break;
        case 10:
          wrapped_ = false;
          LineFeed();
          break;
        case 13:
          SetCursor(row_, 1);
          break;
        case 27:
          state_ = State::kEsc;
          break;
        default:
          PutChar(c);
          break;
      }
      return;
    case State::kEsc:
      if (c == '[') {
        state_ = State::kCsi;
        params_.clear();
        params_overflow_ = false;
        return;
      }
      // Not a control sequence: the ESC is dropped and the byte is text.
      state_ = State::kText;
      Interpret(c);
      return;
    case State::kCsi:
      if (c >= 0x40 && c <= 0x7E) {
        state_ = State::kText;
        RunSequence(static_cast<char>(c));
      } else if (c >= 0x20 && c <= 0x3F) {
        if (params_.size() < kMaxParams) {
          params_.push_back(static_cast<char>(c));
        } else {
          params_overflow_ = true;
        }
      } else {
        state_ = State::kText;
        Interpret(c);
      }
      return;
  }
}

void LocalScreen::RunSequence(char final) {
  if (params_overflow_) return;
  for (char c : params_)
    if ((c < '0' || c > '9') && c != ';') return;

  if (final == 'm') {
    ForEachParam(params_, [this](int p) {
      if (p <= 0) {
        attr_ = 0x07;
      } else if (p == 1) {
        attr_ |= 0x08;
      } else if (p == 5) {
        attr_ |= 0x80;
      } else if (p == 7) {
        attr_ = static_cast<uint8_t>((attr_ & 0x88) | ((attr_ & 0x07) << 4) | ((attr_ >> 4) & 0x07));
      } else if (p >= 30 && p <= 37) {
        attr_ = static_cast<uint8_t>((attr_ & ~0x07) | OtherColourOrder(p - 30));
      } else if (p >= 40 && p <= 47) {
        attr_ = static_cast<uint8_t>((attr_ & ~0x70) | (OtherColourOrder(p - 40) << 4));
      }
    });
    return;
  }

  int arg[2] = {-1, -1};
  int n = 0;
  ForEachParam(params_, [&](int p) {
    if (n < 2) arg[n] = p;
    ++n;
  });
  const int count = arg[0] <= 0 ? 1 : arg[0];
  switch (final) {
    case 'H':
    case 'f':
      SetCursor(arg[0] <= 0 ? 1 : arg[0], arg[1] <= 0 ? 1 : arg[1]);
      break;
    case 'A':
      SetCursor(row_ - count, col_);
      break;
    case 'B':
      SetCursor(row_ + count, col_);
      break;
    case 'C':
      SetCursor(row_, col_ + count);
      break;
    case 'D':
      SetCursor(row_, col_ - count);
      break;
    case 's':
      saved_row_ = row_;
      saved_col_ = col_;
      break;
    case 'u':
      SetCursor(saved_row_, saved_col_);
      break;
    case 'J':
      if (arg[0] == 2) ClearWindow();
      break;
    case 'K':
      if (arg[0] <= 0) {
        auto line = cells_.begin() + (row_ - 1) * kCols;
        std::fill(line + (col_ - 1), line + kCols, Cell{' ', attr_});
        Touch();
      }
      break;
    default:
      break;
  }
}

void LocalScreen::PutChar(uint8_t c) {
  cells_[(row_ - 1) * kCols + (col_ - 1)] = Cell{c, attr_};
  MarkPrinted();
  wrapped_ = false;
  Touch();
  if (++col_ > kCols) {
    col_ = 1;
    LineFeed();
    wrapped_ = true;
  }
}

void LocalScreen::LineFeed() {
  if (row_ < kRows) {
    ++row_;
    Touch();
  } else {
    ScrollUp(1, kRows);
  }
}

void LocalScreen::NewLine() {
  if (wrapped_) {
    wrapped_ = false;
    return;
  }
  if (col_ != 1) col_ = 1, Touch();
  if (row_ == win_bottom_) {
    ScrollUp(win_top_, win_bottom_);
  } else if (row_ < kRows) {
    ++row_;
    Touch();
  }
}

void LocalScreen::ScrollUp(int top_row, int bottom_row) {
  auto top = cells_.begin() + (top_row - 1) * kCols;
  auto end = cells_.begin() + bottom_row * kCols;
  std::copy(top + kCols, end, top);
  std::fill(end - kCols, end, Cell{' ', attr_});
  if (printed_.row == top_row) {
    printed_ = {};
  } else if (printed_.row > top_row && printed_.row <= bottom_row) {
    --printed_.row;
  }
  Touch();
}

void LocalScreen::SetCursor(int row, int col) {
  row = Clamp(row, 1, kRows);
  col = Clamp(col, 1, kCols);
  wrapped_ = false;
  if (row == row_ && col == col_) return;
  row_ = row;
  col_ = col;
  printed_placed_ = true;
  Touch();
}

void LocalScreen::ShowCursor(bool visible) {
  if (visible == cursor_visible_) return;
  cursor_visible_ = visible;
  Touch();
}

void LocalScreen::SetWindow(int top, int bottom) {
  top = Clamp(top, 1, kRows);
  bottom = Clamp(bottom, 1, kRows);
  if (top > bottom) std::swap(top, bottom);
  win_top_ = top;
  win_bottom_ = bottom;
}

void LocalScreen::SetStatusRows(int first, int count) {
  first = Clamp(first, 1, kRows);
  count = Clamp(count, 0, kRows - first + 1);
  if (first == status_first_ && count == status_count_) return;
  status_first_ = first;
  status_count_ = count;
  Touch();  // a short terminal may show other rows now
}

void LocalScreen::SetColour(int foreground, int background) { attr_ = PackAttribute(foreground, background); }

void LocalScreen::ClearWindow() {
  std::fill(cells_.begin() + (win_top_ - 1) * kCols, cells_.begin() + win_bottom_ * kCols, Cell{' ', attr_});
  ForgetPrinted(win_top_, win_bottom_);
  Touch();
  SetCursor(win_top_, 1);
}

void LocalScreen::ClearAll() {
  cells_.fill(Cell{' ', attr_});
  ForgetPrinted(1, kRows);
  Touch();
  SetCursor(1, 1);
}

void LocalScreen::PutText(int row, int col, std::string_view text, uint8_t attr) {
  for (char c : text) PutCell(row, col++, Cell{static_cast<uint8_t>(c), attr});
}

void LocalScreen::PutCell(int row, int col, Cell c) {
  if (row < 1 || row > kRows || col < 1 || col > kCols) return;
  cells_[(row - 1) * kCols + (col - 1)] = c;
  Touch();
}

void LocalScreen::Backspace(int& row, int& col) {
  row = Clamp(row, 1, kRows);
  col = Clamp(col, 1, kCols);
  if (col > 1) {
    --col;
  } else if (row > 1) {
    --row;
    col = kCols;
  }
  PutCell(row, col, Cell{' ', attr_});
  SetCursor(row, col);
}

void LocalScreen::BigText(std::string_view text, uint8_t fill, int row, int col, uint8_t attr) {
  const Cell dot{fill == 0 ? uint8_t{219} : fill, attr};
  for (size_t i = 0; i < text.size(); ++i) {
    const auto& glyph = FontGlyph(static_cast<uint8_t>(text[i]));
    const int left = col + 8 * static_cast<int>(i);
    if (left > kCols) break;
    for (int r = 0; r < 8; ++r)
      for (int b = 0; b < 8; ++b)
        if (glyph[r] & (0x80 >> b)) PutCell(row + r, left + b, dot);
  }
}

Cell LocalScreen::At(int row, int col) const {
  return cells_[(Clamp(row, 1, kRows) - 1) * kCols + (Clamp(col, 1, kCols) - 1)];
}

void LocalScreen::CopyTo(ScreenCopy& out) const {
  for (size_t i = 0; i < cells_.size(); ++i) {
    out[2 * i] = cells_[i].ch;
    out[2 * i + 1] = cells_[i].attr;
  }
}

std::string LocalScreen::RowText(int row) const {
  std::string text(kCols, ' ');
  const auto line = cells_.begin() + (Clamp(row, 1, kRows) - 1) * kCols;
  for (int c = 0; c < kCols; ++c) text[c] = static_cast<char>(line[c].ch);
  return text;
}

}  // namespace pf
