// The local PC text screen, emulated: 80 x 25 cells of a code page 437
// character and an attribute byte, a cursor, a text window, and the rows the
// door keeps for its status rows. Text written
// with Write() goes through an ANSI.SYS-style interpreter, as text written to
// the DOS console device did; the other operations are the BIOS and video
// memory services.
#pragma once

#include <algorithm>
#include <array>
#include <cstdint>
#include <string>
#include <string_view>

namespace pf {

// Attribute byte: foreground bits 0-3, background bits 4-6, blink bit 7.
uint8_t PackAttribute(int foreground, int background);                 // foreground >= 16 sets blink
void UnpackAttribute(uint8_t attr, int& foreground, int& background);  // blink adds 16

// The three parts of an attribute byte.
struct Colours {
  int fg = 7;  // 0-15, bright from 8
  int bg = 0;  // 0-7
  bool blink = false;
};
constexpr Colours ColoursOf(uint8_t attr) { return {attr & 0x0F, (attr >> 4) & 0x07, (attr & 0x80) != 0}; }

// The PC numbers its eight colours black, blue, green, cyan, red, magenta,
// brown, grey; a terminal (the ANSI colours 30-37 and 40-47, and curses
// with them) black, red, green, yellow, blue, magenta, cyan, white. The two
// orders differ by blue with red and cyan with brown, so the one table
// turns either into the other.
constexpr std::array<uint8_t, 8> kPcAnsiOrder = {0, 4, 2, 6, 1, 5, 3, 7};
constexpr int OtherColourOrder(int colour) { return kPcAnsiOrder[static_cast<size_t>(colour & 7)]; }

struct Cell {
  uint8_t ch = ' ';
  uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

using ScreenCopy = std::array<uint8_t, 4000>;  // character, attribute per cell, row by row

class LocalScreen {
 public:
  static constexpr int kRows = 25;
  static constexpr int kCols = 80;
  // The status rows of a screen that was never told them.
  static constexpr int kDefaultStatusFirst = kRows - 1, kDefaultStatusCount = 2;

  LocalScreen();

  // Console device output: bytes through the ANSI interpreter. Handles
  // ESC[r;cH and ESC[r;cf, ESC[nA/B/C/D, ESC[s, ESC[u, ESC[2J (clears the text
  // window, cursor home), ESC[K / ESC[0K, SGR 0 1 5 7 30-37 40-47; any other
  // sequence is swallowed. CR, LF, BS, BEL (rings), TAB; other bytes are drawn.
  // Text wraps at column 80; a line feed or wrap on row 25 scrolls the whole
  // screen (the console device ignores the text window). A sequence cut
  // between two calls continues in the next one.
  void Write(std::string_view bytes);
  // A printed line end: column 1 of the next row, scrolling the text window
  // when the cursor is on its last row. Right after text that wrapped at
  // column 80 the cursor already stands there, and the line end adds no
  // empty row (a printed line of exactly 80 characters takes one row).
  void NewLine();

  // BIOS services. Rows and columns are 1-based and clamped to the screen.
  void SetCursor(int row, int col);
  int CursorRow() const { return row_; }
  int CursorCol() const { return col_; }
  void ShowCursor(bool visible);
  bool CursorVisible() const { return cursor_visible_; }
  void SetWindow(int top, int bottom);  // rows that scroll and that ESC[2J clears
  int WindowTop() const { return win_top_; }
  int WindowBottom() const { return win_bottom_; }
  // The rows the door keeps for its status rows, as it tells them: from row
  // first, count of them (0 for none), clamped to the screen. A console on a
  // terminal of fewer rows keeps them in view while they hold anything.
  // Until told, they are the last two rows.
  void SetStatusRows(int first, int count);
  int StatusFirst() const { return status_first_; }
  int StatusCount() const { return status_count_; }
  void SetColour(int foreground, int background);  // the attribute for Write()
  uint8_t Attribute() const { return attr_; }
  void ClearWindow();  // the text window in the current attribute, cursor to its top-left
  void ClearAll();     // all 25 rows, cursor to 1,1
  // Direct video-memory write: no interpretation, no cursor movement, clipped at column 80.
  void PutText(int row, int col, std::string_view text, uint8_t attr);
  void PutCell(int row, int col, Cell c);
  // Cursor back one cell (from column 1 to column 80 of the row above), a blank
  // written there; row and col are set to that cell.
  void Backspace(int& row, int& col);
  // Each character as an 8 x 8 block of the built-in font, set bits drawn as
  // fill (219 when fill is 0) in attr, top-left at row, col; clipped.
  void BigText(std::string_view text, uint8_t fill, int row, int col, uint8_t attr);

  // Video memory.
  Cell At(int row, int col) const;
  void CopyTo(ScreenCopy& out) const;
  std::string RowText(int row) const;                  // 80 characters, CP437 bytes
  uint64_t Generation() const { return generation_; }  // changes whenever anything visible changes
  // Where the text printed last through Write() is: the row and the first and
  // last column of the glyphs written there since the cursor was last placed
  // (or writing went on to the row), moved up with the screen's scrolling.
  // Row 0 when none is left on the screen (cleared or scrolled off). Direct
  // writes do not count.
  struct Printed {
    int row = 0, from = 0, to = 0;
    bool operator==(const Printed&) const = default;
  };
  Printed LastPrinted() const { return printed_; }
  int BellCount() const { return bells_; }
  void Bell() {
    ++bells_;
    ++generation_;
  }

 private:
  void Touch() { ++generation_; }
  void MarkPrinted() {
    if (printed_placed_ || printed_.row != row_) printed_ = {row_, col_, col_};
    printed_placed_ = false;
    printed_.from = std::min(printed_.from, col_);
    printed_.to = std::max(printed_.to, col_);
  }
  void ForgetPrinted(int top_row, int bottom_row) {
    if (printed_.row >= top_row && printed_.row <= bottom_row) printed_ = {};
  }
  void PutChar(uint8_t c);
  void LineFeed();
  void ScrollUp(int top_row, int bottom_row);
  void Interpret(uint8_t c);
  void RunSequence(char final);

  std::array<Cell, kRows * kCols> cells_{};
  int row_ = 1, col_ = 1;
  bool wrapped_ = false;  // the last thing written wrapped at column 80
  int saved_row_ = 1, saved_col_ = 1;
  bool cursor_visible_ = true;
  int win_top_ = 1, win_bottom_ = kRows;
  int status_first_ = kDefaultStatusFirst, status_count_ = kDefaultStatusCount;
  uint8_t attr_ = 0x07;
  // ANSI parser state.
  enum class State { kText, kEsc, kCsi } state_ = State::kText;
  std::string params_;            // parameter bytes of the sequence being read
  bool params_overflow_ = false;  // longer than any sequence the door writes: swallowed
  uint64_t generation_ = 1;
  int bells_ = 0;
  Printed printed_;
  bool printed_placed_ = false;  // the cursor was placed since the last glyph
};

// The 8 x 8 font used by BigText: 8 row bytes per character, bit 7 leftmost.
const std::array<uint8_t, 8>& FontGlyph(uint8_t ch);

}  // namespace pf
