/*
 * Checks the 25-row, 80-column text screen that LocalScreen keeps: how a byte stream with ANSI
 * escape sequences moves the cursor, draws cells and sets attributes, and what the direct drawing
 * calls do beside it. A table of cases drives one parameterised test, which sets the window, feeds
 * each string to Write and compares the cursor and chosen cells. The later tests call the methods
 * directly, each on screens of its own, so no state passes between them. Screen rows and columns
 * count from 1. Several tests compare Generation before and after a call to see whether it counted
 * as a visible change.
 */
#include "platform/console/screen.h"

#include <gtest/gtest.h>

#include <random>
#include <string>
#include <vector>

namespace pf {
namespace {

// Kept as a std::string so that a case can join it to a literal with +. It has to stand above
// kInterpreterCases, which is built from it at start-up, in the order the two are written.
const std::string E = "\x1b";

// Text expected at a row and column; attr < 0 leaves the attributes unchecked.
struct Expect {
  int row, col;
  std::string text;
  // Attributes run from 0 to 255, so a negative value can't be taken for one. Zero would not do,
  // since some cases expect 0x00, black on black.
  int attr = -1;
};

// The table fills this by position, so a new field belongs at the end with a default; anywhere
// else, the existing rows would have to change.
struct InterpreterCase {
  const char* name;
  std::vector<std::string> writes;  // one Write() call each
  int row, col;                     // cursor afterwards
  std::vector<Expect> expect;
  // The whole screen, so a case that leaves these out has no rows outside its window.
  int win_top = 1, win_bottom = 25;
};

// googletest finds this through the type's namespace, so it must stay in the same one as
// InterpreterCase. A failure then shows the case's name instead of the struct's contents.
void PrintTo(const InterpreterCase& c, std::ostream* os) { *os << c.name; }

std::string Blanks(int n) { return std::string(n, ' '); }

class ScreenInterpreter : public testing::TestWithParam<InterpreterCase> {};

// Runs once for each row of kInterpreterCases. The strings go to the same screen in separate Write
// calls, so SplitEscape passes only if a half-read sequence is kept between calls: "a" and ESC,
// then "[1;3", then "3mX" must give a bright yellow X in column 2.
TEST_P(ScreenInterpreter, CursorCellsAndAttributes) {
  const InterpreterCase& c = GetParam();
  LocalScreen s;
  // The window has to be in place before the writes: ClearWindowHomesToWindowTop expects the
  // cursor on row 2 because its window starts there.
  s.SetWindow(c.win_top, c.win_bottom);
  for (const std::string& w : c.writes) s.Write(w);
  EXPECT_EQ(s.CursorRow(), c.row);
  EXPECT_EQ(s.CursorCol(), c.col);
  for (const Expect& e : c.expect) {
    // substr counts from 0, so column 9 begins at index 8. Only the columns the text covers are
    // compared; a trailing blank in it, as in "xy ", shows that the next cell stayed empty.
    EXPECT_EQ(s.RowText(e.row).substr(e.col - 1, e.text.size()), e.text) << "row " << e.row << " col " << e.col;
    if (e.attr < 0) continue;
    for (size_t i = 0; i < e.text.size(); ++i)
      EXPECT_EQ(s.At(e.row, e.col + static_cast<int>(i)).attr, e.attr)
          << "row " << e.row << " col " << e.col + static_cast<int>(i);
  }
}

// The low four bits of an attribute are the foreground, 8 of them for bright; the next three are
// the background and 0x80 is blink. The sequences number colours in another order: 31 gives 4 and
// 34 gives 1. So 1;33;44 is 6 plus 8 on 1, or 0x1E. Reversing 1;34;47 swaps 1 and 7 but leaves
// bright with the foreground: 0x1F. Strings with a zero byte state their length, as a plain
// literal would end there, and "a\x07" stands apart from "b", which would be read as another hex
// digit.
const InterpreterCase kInterpreterCases[] = {
    {"PlainText", {"abc"}, 1, 4, {{1, 1, "abc" + Blanks(77), 0x07}}},
    {"PositionH", {E + "[5;10Hx"}, 5, 11, {{5, 9, " x "}}},
    {"PositionF", {E + "[5;10fx"}, 5, 11, {{5, 10, "x"}}},
    {"PositionNoParams", {E + "[3;3H" + E + "[Hx"}, 1, 2, {{1, 1, "x"}}},
    {"PositionMissingRow", {E + "[;5Hx"}, 1, 6, {{1, 5, "x"}}},
    {"PositionMissingCol", {E + "[7Hx"}, 7, 2, {{7, 1, "x"}}},
    {"PositionClampsHigh", {E + "[99;99H"}, 25, 80, {}},
    {"PositionZeroIsOne", {E + "[9;9H" + E + "[0;0H"}, 1, 1, {}},
    {"Up", {E + "[10;10H" + E + "[3A"}, 7, 10, {}},
    {"UpDefaultOne", {E + "[10;10H" + E + "[A"}, 9, 10, {}},
    {"UpClamps", {E + "[3;10H" + E + "[9A"}, 1, 10, {}},
    {"Down", {E + "[10;10H" + E + "[4B"}, 14, 10, {}},
    {"DownClampsWithoutScrolling", {"top" + E + "[20;20H" + E + "[99B"}, 25, 20, {{1, 1, "top"}}},
    {"Forward", {E + "[10;10H" + E + "[5C"}, 10, 15, {}},
    {"ForwardClamps", {E + "[10;10H" + E + "[99C"}, 10, 80, {}},
    {"Back", {E + "[10;10H" + E + "[2D"}, 10, 8, {}},
    {"BackClamps", {E + "[10;10H" + E + "[99D"}, 10, 1, {}},
    {"SaveRestore", {E + "[3;4H" + E + "[s" + E + "[10;10Hx" + E + "[uy"}, 3, 5, {{3, 4, "y"}, {10, 10, "x"}}},
    {"EraseToEndOfLine",
     {"abcdef" + E + "[1;3H" + E + "[41m" + E + "[K"},
     1,
     3,
     {{1, 1, "ab", 0x07}, {1, 3, Blanks(78), 0x47}}},
    {"EraseToEndOfLineZero", {"abcdef" + E + "[1;5H" + E + "[0K"}, 1, 5, {{1, 1, "abcd" + Blanks(76)}}},
    {"EraseLineOtherFormsSwallowed", {"abcdef" + E + "[1;3H" + E + "[2K" + E + "[1K"}, 1, 3, {{1, 1, "abcdef"}}},
    {"ClearWindowHomesToWindowTop",
     {"top" + E + "[24;1Hbot" + E + "[10;10Hmid" + E + "[44m" + E + "[2J"},
     2,
     1,
     {{1, 1, "top", 0x07},
      {2, 1, Blanks(80), 0x17},
      {10, 1, Blanks(80), 0x17},
      {23, 1, Blanks(80), 0x17},
      {24, 1, "bot", 0x07}},
     2,
     23},
    {"ClearOtherFormsSwallowed", {"abc" + E + "[J" + E + "[1J"}, 1, 4, {{1, 1, "abc"}}},
    {"SgrBrightYellowOnBlue", {E + "[1;33;44mX"}, 1, 2, {{1, 1, "X", 0x1E}}},
    {"SgrBlackOnBlack", {E + "[1;33;44m" + E + "[0;30;40mX"}, 1, 2, {{1, 1, "X", 0x00}}},
    {"SgrBlink", {E + "[5;31mX"}, 1, 2, {{1, 1, "X", 0x84}}},
    {"SgrBoldThenBlinkSequence", {E + "[1;37;40m" + E + "[5;37;40mX"}, 1, 2, {{1, 1, "X", 0x8F}}},
    {"SgrEmptyResets", {E + "[1;5;44m" + E + "[mX"}, 1, 2, {{1, 1, "X", 0x07}}},
    {"SgrReverse", {E + "[32;41;7mX"}, 1, 2, {{1, 1, "X", 0x24}}},
    {"SgrReverseKeepsBright", {E + "[1;34;47;7mX"}, 1, 2, {{1, 1, "X", 0x1F}}},
    {"SgrReverseTwiceRestores", {E + "[36;45m" + E + "[7m" + E + "[7mX"}, 1, 2, {{1, 1, "X", 0x53}}},
    {"SgrUnknownIgnored", {E + "[1;22;39;49mX"}, 1, 2, {{1, 1, "X", 0x0F}}},
    {"SgrForegroundOrder",
     {E + "[30mA" + E + "[31mB" + E + "[32mC" + E + "[33mD" + E + "[34mE" + E + "[35mF" + E + "[36mG" + E + "[37mH"},
     1,
     9,
     {{1, 1, "A", 0x00},
      {1, 2, "B", 0x04},
      {1, 3, "C", 0x02},
      {1, 4, "D", 0x06},
      {1, 5, "E", 0x01},
      {1, 6, "F", 0x05},
      {1, 7, "G", 0x03},
      {1, 8, "H", 0x07}}},
    {"SgrBackgroundOrder",
     {E + "[40mA" + E + "[41mB" + E + "[42mC" + E + "[43mD" + E + "[44mE" + E + "[45mF" + E + "[46mG" + E + "[47mH"},
     1,
     9,
     {{1, 1, "A", 0x07},
      {1, 2, "B", 0x47},
      {1, 3, "C", 0x27},
      {1, 4, "D", 0x67},
      {1, 5, "E", 0x17},
      {1, 6, "F", 0x57},
      {1, 7, "G", 0x37},
      {1, 8, "H", 0x77}}},
    {"OtherSequencesSwallowed",
     {"a" + E + "[?25lb" + E + "[6nc" + E + "[=7hd" + E + "[2;3re" + E + "[ qf" + E + "[2@g"},
     1,
     8,
     {{1, 1, "abcdefg ", 0x07}}},
    {"EscWithoutBracketDropsEsc", {E + "xy"}, 1, 3, {{1, 1, "xy "}}},
    {"EscEscStartsSequence", {E + E + "[31mX"}, 1, 2, {{1, 1, "X", 0x04}}},
    {"ControlBreaksSequenceOff", {E + "[12\rX"}, 1, 2, {{1, 1, "X "}}},
    {"OverlongSequenceSwallowed",
     {E + "[" +
      [] {
        // Fifty times ";1" makes a hundred parameter bytes. The X must land in column 1 with
        // attribute 0x07, so the sequence is dropped up to and including its final m, neither
        // drawn nor obeyed.
        std::string p;
        for (int i = 0; i < 50; ++i) p += ";1";  // cut short, it would still be bold
        return p;
      }() +
      "mX"},
     1,
     2,
     {{1, 1, "X", 0x07}}},
    {"HugeNumbersClamp", {E + "[99999999999999999999;99999999999999999999H"}, 25, 80, {}},
    {"SplitEscape", {"a" + E, "[1;3", "3mX"}, 1, 3, {{1, 1, "aX"}, {1, 2, "X", 0x0E}}},
    {"SplitParameters", {E + "[5;", "10H", "z"}, 5, 11, {{5, 10, "z"}}},
    {"SplitBeforeFinal", {E + "[5;10", "f", "z"}, 5, 11, {{5, 10, "z"}}},
    {"SplitEscapeNotSequence", {"a" + E, "b"}, 1, 3, {{1, 1, "ab "}}},
    {"CrLf", {"abc\r\nde"}, 2, 3, {{1, 1, "abc"}, {2, 1, "de "}}},
    {"LfKeepsColumn", {"ab\ncd"}, 2, 5, {{1, 1, "ab  "}, {2, 1, "  cd"}}},
    {"BackspaceMovesOnly", {"abc\b\bX"}, 1, 3, {{1, 1, "aXc"}}},
    {"BackspaceStopsAtColumnOne", {"\b\bX"}, 1, 2, {{1, 1, "X"}}},
    {"BellNotDrawn",
     {"a\x07"
      "b"},
     1,
     3,
     {{1, 1, "ab "}}},
    {"Tab", {"a\tb"}, 1, 10, {{1, 1, "a       b "}}},
    {"TabFromStop", {E + "[1;9H\tx"}, 1, 18, {{1, 17, "x"}}},
    {"TabStopsAtColumn80", {E + "[1;78H\t"}, 1, 80, {{1, 78, "   "}}},
    {"ByteZeroIsDrawn", {std::string("a\0b", 3)}, 1, 4, {{1, 1, std::string("a\0b ", 4), 0x07}}},
    {"HighBytesDrawn", {"\xdb\xb0\xff"}, 1, 4, {{1, 1, "\xdb\xb0\xff"}}},
    {"WrapAtColumn80", {E + "[1;79Habc"}, 2, 2, {{1, 79, "ab"}, {2, 1, "c "}}},
    {"EightyCharactersLeaveCursorOnNextRow",
     {"x" + E + "[3;1H" + std::string(80, 'w')},
     4,
     1,
     {{3, 1, std::string(80, 'w')}}},
    // The console device ignores the text window: only row 25 scrolls, and then the whole screen.
    {"LineFeedAtWindowBottomMovesBelowIt",
     {E + "[24;1Hstat24" + E + "[1;1Htop" + E + "[23;1Hlast" + E + "[44m\nnew"},
     24,
     8,
     {{1, 1, "top"}, {23, 1, "last"}, {24, 1, "stat", 0x07}, {24, 5, "new", 0x17}},
     1,
     23},
    {"WrapAtWindowBottomMovesBelowIt",
     {"top" + E + "[23;80Hab"},
     24,
     2,
     {{1, 1, "top"}, {23, 80, "a"}, {24, 1, "b "}},
     1,
     23},
    {"LineFeedOnRowTwentyFiveScrollsTheWholeScreen",
     {"top" + E + "[24;1Hx\ny\n\nz"},
     25,
     4,
     {{1, 1, "   "}, {22, 1, "x"}, {23, 1, " y"}, {25, 1, "  z"}},
     1,
     23},
    {"WrapOnRowTwentyFiveScrollsTheWholeScreen",
     {"top" + E + "[25;80Hab"},
     25,
     2,
     {{1, 1, "   "}, {24, 80, "a"}, {25, 1, "b"}},
     1,
     23},
    {"FullWindowScrollsWholeScreen",
     {"top" + E + "[2;1Hsecond" + E + "[25;1Hbottom\n"},
     25,
     7,
     {{1, 1, "second"}, {24, 1, "bottom"}, {25, 1, Blanks(80)}}},
};

// NewLine differs from a \n given to Write: it goes to column 1 and scrolls the window alone,
// where \n keeps the column and scrolls the whole screen, and that only from row 25.
TEST(ScreenNewLine, ScrollsOnlyInsideTheWindow) {
  LocalScreen s;
  s.PutText(1, 1, "first", 0x07);
  s.PutText(24, 1, "status", 0x70);
  s.SetWindow(1, 23);
  s.SetCursor(5, 9);
  s.NewLine();
  EXPECT_EQ(s.CursorRow(), 6);
  EXPECT_EQ(s.CursorCol(), 1);
  // On the window's last row the line end moves the window up by one: "end", written from column
  // 4, is then on row 22 after three blanks, row 23 is empty and row 24 keeps its text.
  s.SetCursor(23, 4);
  s.Write("end");
  s.NewLine();
  EXPECT_EQ(s.CursorRow(), 23);
  EXPECT_EQ(s.RowText(22).substr(0, 6), "   end");
  EXPECT_EQ(s.RowText(23), Blanks(80));
  EXPECT_EQ(s.RowText(1).substr(0, 5), "     ");  // "first" scrolled away
  EXPECT_EQ(s.RowText(24).substr(0, 6), "status");

  // A full row wraps the cursor to the next one; the line end after it adds
  // no empty row, and one written after anything else does.
  s.SetCursor(10, 1);
  s.Write(std::string(80, 'x'));
  s.NewLine();
  EXPECT_EQ(s.CursorRow(), 11);
  // The y's fill row 11 and wrap the cursor to row 12, where the z goes. Row 12 is now a started
  // line, so the NewLine after it does move on, to 13.
  s.Write(std::string(80, 'y'));
  s.Write("z");
  s.NewLine();
  EXPECT_EQ(s.CursorRow(), 13);
  EXPECT_EQ(s.RowText(12).substr(0, 1), "z");
}

// The case's name becomes part of the test's name, so it must be unique in the table and hold
// nothing but letters, digits and underscores.
INSTANTIATE_TEST_SUITE_P(Screen, ScreenInterpreter, testing::ValuesIn(kInterpreterCases),
                         [](const testing::TestParamInfo<InterpreterCase>& info) { return info.param.name; });

TEST(ScreenState, InitialScreen) {
  LocalScreen s;
  ScreenCopy copy;
  s.CopyTo(copy);
  // Steps by two because each cell is a character byte and then an attribute byte. ASSERT leaves
  // at the first wrong cell rather than reporting a whole screen of them.
  for (size_t i = 0; i < copy.size(); i += 2) {
    ASSERT_EQ(copy[i], ' ') << i;
    ASSERT_EQ(copy[i + 1], 0x07) << i;
  }
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_TRUE(s.CursorVisible());
  EXPECT_EQ(s.WindowTop(), 1);
  EXPECT_EQ(s.WindowBottom(), 25);
  EXPECT_EQ(s.Attribute(), 0x07);
  EXPECT_EQ(s.BellCount(), 0);
}

TEST(ScreenState, BellIsCounted) {
  LocalScreen s;
  // The first \x07 ends at the x, which is no hex digit. None of the three bells takes a cell, so
  // the x stands in column 1.
  s.Write("\x07x\x07\x07");
  EXPECT_EQ(s.BellCount(), 3);
  EXPECT_EQ(s.RowText(1).substr(0, 2), "x ");
}

TEST(ScreenState, CursorVisibilityUntouchedBySwallowedSequence) {
  LocalScreen s;
  // Many terminals hide the cursor on this sequence; here it is swallowed, and it takes ShowCursor
  // to change the visibility.
  s.Write(E + "[?25l");
  EXPECT_TRUE(s.CursorVisible());
  s.ShowCursor(false);
  EXPECT_FALSE(s.CursorVisible());
}

TEST(ScreenState, SetCursorClamps) {
  // Row and column are clamped separately: -5,40 becomes 1,40 and keeps its column.
  const struct {
    int row, col, want_row, want_col;
  } cases[] = {{0, 0, 1, 1}, {-5, 40, 1, 40}, {30, 90, 25, 80}, {12, 34, 12, 34}};
  for (const auto& c : cases) {
    LocalScreen s;
    s.SetCursor(c.row, c.col);
    EXPECT_EQ(s.CursorRow(), c.want_row) << c.row << "," << c.col;
    EXPECT_EQ(s.CursorCol(), c.want_col) << c.row << "," << c.col;
  }
}

TEST(ScreenState, SetWindowClampsAndOrders) {
  // Rows are pulled into 1 to 25 and a pair given upside down is swapped, so the top is never
  // below the bottom: 20,5 becomes 5,20. A window of one row is allowed, as 26,26 becoming 25,25
  // shows.
  const struct {
    int top, bottom, want_top, want_bottom;
  } cases[] = {{1, 23, 1, 23}, {0, 30, 1, 25}, {20, 5, 5, 20}, {26, 26, 25, 25}};
  for (const auto& c : cases) {
    LocalScreen s;
    s.SetWindow(c.top, c.bottom);
    EXPECT_EQ(s.WindowTop(), c.want_top) << c.top << "," << c.bottom;
    EXPECT_EQ(s.WindowBottom(), c.want_bottom) << c.top << "," << c.bottom;
  }
}

// The rows the door keeps for its status rows: the last two until it tells
// others, always on the screen; telling others is a change a console shows.
TEST(ScreenState, StatusRowsAreTheLastTwoUntilToldAndStayOnTheScreen) {
  // The first row is pulled into 1 to 25, then the count into what is left from there down: 25,3
  // keeps one row and 1,40 gets 25. A negative count becomes 0.
  const struct {
    int first, count, want_first, want_count;
  } cases[] = {{24, 2, 24, 2}, {1, 0, 1, 0},   {20, 3, 20, 3},  {0, 2, 1, 2},
               {25, 3, 25, 1}, {30, 1, 25, 1}, {10, -1, 10, 0}, {1, 40, 1, 25}};
  for (const auto& c : cases) {
    LocalScreen s;
    EXPECT_EQ(s.StatusFirst(), 24);
    EXPECT_EQ(s.StatusCount(), 2);
    const uint64_t before = s.Generation();
    s.SetStatusRows(c.first, c.count);
    EXPECT_EQ(s.StatusFirst(), c.want_first) << c.first << "," << c.count;
    EXPECT_EQ(s.StatusCount(), c.want_count) << c.first << "," << c.count;
    // The clamped result is what counts against the starting 24,2, so just the first case may
    // leave the generation alone.
    const bool changed = c.want_first != 24 || c.want_count != 2;
    EXPECT_EQ(s.Generation() != before, changed) << c.first << "," << c.count;
    const uint64_t told = s.Generation();
    s.SetStatusRows(c.first, c.count);
    EXPECT_EQ(s.Generation(), told) << "told the same again: " << c.first << "," << c.count;
  }
}

TEST(ScreenState, SetColourIsUsedByWrite) {
  LocalScreen s;
  // Foreground 30 is 14 plus 16, and the 16 stands for blink: 0x0E, 0x80 and background 1 as 0x10
  // make 0x9E.
  s.SetColour(30, 1);
  EXPECT_EQ(s.Attribute(), 0x9E);
  s.Write("a");
  EXPECT_EQ(s.At(1, 1), (Cell{'a', 0x9E}));
}

TEST(ScreenState, ClearWindowAndClearAll) {
  LocalScreen s;
  s.PutText(1, 1, "one", 0x07);
  s.PutText(24, 1, "status", 0x1F);
  s.SetWindow(1, 23);
  s.SetColour(15, 4);
  s.SetCursor(10, 10);
  // Blanks take the current colour, 15 on 4 or 0x4F. The cursor goes to the window's top, and row
  // 24, outside the window, keeps its text.
  s.ClearWindow();
  EXPECT_EQ(s.At(1, 1), (Cell{' ', 0x4F}));
  EXPECT_EQ(s.At(23, 80), (Cell{' ', 0x4F}));
  EXPECT_EQ(s.At(24, 1), (Cell{'s', 0x1F}));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);

  s.SetColour(7, 1);
  s.SetCursor(5, 5);
  // ClearAll reaches rows 24 and 25 as well and homes the cursor, yet leaves the window set to 1
  // to 23.
  s.ClearAll();
  EXPECT_EQ(s.At(24, 1), (Cell{' ', 0x17}));
  EXPECT_EQ(s.At(25, 80), (Cell{' ', 0x17}));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
  EXPECT_EQ(s.WindowBottom(), 23);
}

TEST(ScreenDirect, PutTextClipsAndLeavesCursor) {
  LocalScreen s;
  s.SetCursor(3, 3);
  // From column 76 there is room for five letters, so the u is in column 80 and the last s is cut
  // off.
  s.PutText(24, 76, "status", 0x70);
  s.PutText(0, 1, "off", 0x70);
  s.PutText(26, 1, "off", 0x70);
  s.PutCell(1, 81, Cell{'x', 0x70});
  EXPECT_EQ(s.RowText(24).substr(75), "statu");
  EXPECT_EQ(s.At(24, 80), (Cell{'u', 0x70}));
  // A blank row 25 shows that the cut-off s did not run on and that text for row 26 was dropped,
  // not clamped as a cursor row is. Row 1 shows the same for row 0.
  EXPECT_EQ(s.RowText(25), Blanks(80));
  EXPECT_EQ(s.RowText(1), Blanks(80));
  EXPECT_EQ(s.CursorRow(), 3);
  EXPECT_EQ(s.CursorCol(), 3);
}

TEST(ScreenDirect, CopyToIsCharacterThenAttributeRowByRow) {
  LocalScreen s;
  s.PutCell(1, 1, Cell{'A', 0x1E});
  s.PutCell(1, 80, Cell{'B', 0x2F});
  s.PutCell(2, 1, Cell{0, 0x8C});
  s.PutCell(25, 80, Cell{'Z', 0x70});
  ScreenCopy copy;
  // Filled with a value this screen doesn't hold, so a checked byte that CopyTo left unwritten
  // would show.
  copy.fill(0xAA);
  s.CopyTo(copy);
  EXPECT_EQ(copy[0], 'A');
  EXPECT_EQ(copy[1], 0x1E);
  EXPECT_EQ(copy[2], ' ');
  EXPECT_EQ(copy[3], 0x07);
  // A cell's offset is ((row - 1) * 80 + col - 1) * 2: row 1, column 80 is at 158, row 2, column 1
  // at 160, and the last cell at 3998.
  EXPECT_EQ(copy[158], 'B');
  EXPECT_EQ(copy[159], 0x2F);
  // Character 0 is copied as it is, not turned into a blank.
  EXPECT_EQ(copy[160], 0);
  EXPECT_EQ(copy[161], 0x8C);
  EXPECT_EQ(copy[3998], 'Z');
  EXPECT_EQ(copy[3999], 0x70);
}

TEST(ScreenDirect, Backspace) {
  // From column 1 the step goes to column 80 of the row above; at 1,1 it stays but still blanks
  // that cell. A position off the screen is clamped first: 30,99 becomes 25,80 and then 25,79.
  const struct {
    int row, col, want_row, want_col;
  } cases[] = {{5, 10, 5, 9}, {5, 1, 4, 80}, {1, 1, 1, 1}, {30, 99, 25, 79}};
  for (const auto& c : cases) {
    LocalScreen s;
    for (int r = 1; r <= 25; ++r) s.PutText(r, 1, std::string(80, 'x'), 0x07);
    s.SetColour(14, 1);
    // Backspace takes these by reference and writes the new position back, so they are copies of
    // the constant case.
    int row = c.row, col = c.col;
    s.Backspace(row, col);
    EXPECT_EQ(row, c.want_row) << c.row << "," << c.col;
    EXPECT_EQ(col, c.want_col) << c.row << "," << c.col;
    EXPECT_EQ(s.CursorRow(), c.want_row);
    EXPECT_EQ(s.CursorCol(), c.want_col);
    EXPECT_EQ(s.At(c.want_row, c.want_col), (Cell{' ', 0x1E}));
    // Only that one cell was blanked.
    ScreenCopy copy;
    s.CopyTo(copy);
    // The count runs over attribute bytes too, but these are 0x07 or 0x1E here, neither equal to a
    // space.
    EXPECT_EQ(std::count(copy.begin(), copy.end(), ' '), 1);
  }
}

TEST(ScreenBigText, DrawsEGlyphCellByCell) {
  // The block letter E, as the door's "ERROR!" shows it.
  const char* kE[8] = {"#######.", "##......", "##......", "######..", "##......", "##......", "#######.", "........"};
  LocalScreen s;
  // A background of dots shows that the unset points of a glyph leave the cells beneath them
  // untouched, colour included.
  for (int r = 1; r <= 25; ++r) s.PutText(r, 1, std::string(80, '.'), 0x01);
  s.BigText("E!", '#', 8, 20, PackAttribute(31, 4));
  for (int r = 0; r < 8; ++r) {
    for (int c = 0; c < 8; ++c) {
      const Cell want = kE[r][c] == '#' ? Cell{'#', 0xCF} : Cell{'.', 0x01};
      EXPECT_EQ(s.At(8 + r, 20 + c), want) << "row " << 8 + r << " col " << 20 + c;
    }
  }
  // The '!' starts eight columns on; nothing is drawn outside the two blocks.
  EXPECT_EQ(s.At(8, 30), (Cell{'#', 0xCF}));
  // The blocks take rows 8 to 15 and columns 20 to 35, so the rows just above and below must still
  // be all dots.
  EXPECT_EQ(s.RowText(7), std::string(80, '.'));
  EXPECT_EQ(s.RowText(16), std::string(80, '.'));
  EXPECT_EQ(s.RowText(8).substr(0, 19), std::string(19, '.'));
  EXPECT_EQ(s.RowText(8).substr(36), std::string(44, '.'));
  EXPECT_EQ(s.CursorRow(), 1);
  EXPECT_EQ(s.CursorCol(), 1);
}

TEST(ScreenBigText, ZeroFillIsFullBlockAndEdgesClip) {
  LocalScreen s;
  // The block would need rows 20 to 27 and columns 76 to 83, so it runs over both edges.
  s.BigText("H", 0, 20, 76, 0x0F);
  EXPECT_EQ(s.At(20, 76), (Cell{219, 0x0F}));
  EXPECT_EQ(s.At(23, 80), (Cell{219, 0x0F}));                        // the crossbar reaches the edge
  EXPECT_EQ(s.At(25, 76), (Cell{219, 0x0F}));                        // rows past 25 are cut off
  for (int r = 1; r <= 25; ++r) EXPECT_EQ(s.At(r, 1), Cell{}) << r;  // nothing wraps around
}

TEST(ScreenFont, PrintableGlyphsAreDrawnAndDistinct) {
  for (int ch = 0; ch < 256; ++ch) {
    const auto& g = FontGlyph(static_cast<uint8_t>(ch));
    const bool blank = std::all_of(g.begin(), g.end(), [](uint8_t b) { return b == 0; });
    EXPECT_EQ(blank, ch <= 32 || ch >= 127) << ch;
    // Compares each printable character with those before it, from 33 on, so each pair is met
    // once. The blank glyphs are left out, being all alike.
    for (int other = 33; other < ch && ch < 127; ++other)
      EXPECT_NE(g, FontGlyph(static_cast<uint8_t>(other))) << ch << " looks like " << other;
  }
}

TEST(ScreenAttribute, PackKnownValues) {
  const struct {
    int fg, bg;
    uint8_t attr;
  } cases[] = {{7, 0, 0x07}, {15, 0, 0x0F}, {14, 1, 0x1E}, {31, 4, 0xCF}, {28, 0, 0x8C}, {16, 7, 0xF0}, {0, 0, 0x00}};
  for (const auto& c : cases) EXPECT_EQ(PackAttribute(c.fg, c.bg), c.attr) << c.fg << "," << c.bg;
}

TEST(ScreenAttribute, PackUnpackRoundTrip) {
  for (int fg = 0; fg < 32; ++fg) {
    // 32 foregrounds and 8 backgrounds give 256 pairs, one for each value of the byte.
    for (int bg = 0; bg < 8; ++bg) {
      const uint8_t attr = PackAttribute(fg, bg);
      EXPECT_EQ(attr, bg * 16 + fg % 16 + (fg >= 16 ? 128 : 0));
      // Neither -1 is a valid colour, so an output that UnpackAttribute failed to set would be
      // noticed.
      int f = -1, b = -1;
      UnpackAttribute(attr, f, b);
      EXPECT_EQ(f, fg);
      EXPECT_EQ(b, bg);
    }
  }
}

TEST(ScreenGeneration, ChangesWhenSomethingVisibleChanges) {
  const struct {
    const char* what;
    void (*op)(LocalScreen&);
  } cases[] = {
      {"text", [](LocalScreen& s) { s.Write("a"); }},
      {"cursor move by sequence", [](LocalScreen& s) { s.Write(E + "[5;5H"); }},
      {"carriage return", [](LocalScreen& s) { s.Write("\r"); }},
      {"line feed", [](LocalScreen& s) { s.Write("\n"); }},
      {"erase to end of line", [](LocalScreen& s) { s.Write(E + "[K"); }},
      {"clear by sequence", [](LocalScreen& s) { s.Write(E + "[2J"); }},
      {"bell", [](LocalScreen& s) { s.Write("\x07"); }},
      {"set cursor", [](LocalScreen& s) { s.SetCursor(2, 2); }},
      {"hide cursor", [](LocalScreen& s) { s.ShowCursor(false); }},
      {"put cell",
       [](LocalScreen& s) {
         s.PutCell(25, 80, Cell{'x', 0x70});
       }},
      {"put text", [](LocalScreen& s) { s.PutText(24, 1, "status", 0x70); }},
      {"clear window", [](LocalScreen& s) { s.ClearWindow(); }},
      {"clear all", [](LocalScreen& s) { s.ClearAll(); }},
      {"backspace",
       [](LocalScreen& s) {
         int r = 3, c = 1;
         s.Backspace(r, c);
       }},
      {"big text", [](LocalScreen& s) { s.BigText("A", '#', 1, 1, 0x07); }},
  };
  for (const auto& c : cases) {
    LocalScreen s;
    // Starts away from column 1 and the top row, so that the carriage return, the clears and the
    // new cursor position all have something to move.
    s.SetCursor(3, 7);
    const uint64_t before = s.Generation();
    c.op(s);
    EXPECT_NE(s.Generation(), before) << c.what;
  }
}

TEST(ScreenGeneration, StaysWhenNothingVisibleChanges) {
  LocalScreen s;
  s.Write("abc");
  const uint64_t before = s.Generation();
  // None of these alters a cell or the cursor: colours affect later text only, and the other two
  // sequences are swallowed.
  s.Write(E + "[1;33;44m" + E + "[?25l" + E + "[6n");
  s.SetColour(15, 1);
  s.SetWindow(1, 23);
  s.ShowCursor(true);
  // The three letters already left the cursor at 1,4, so this moves nothing.
  s.SetCursor(1, 4);
  EXPECT_EQ(s.Generation(), before);
}

TEST(ScreenLastPrinted, RowAndColumnsOfTheTextPrintedLast) {
  using P = LocalScreen::Printed;
  // A result is the row, then the first and last column, both included. Text that goes on where
  // the last piece ended extends the span: 14 characters from column 20 and 17 more end at 50.
  // Text begun elsewhere, even on the same row, starts a new span.
  const struct {
    const char* what;
    void (*op)(LocalScreen&);
    P want;
  } cases[] = {
      {"nothing yet", [](LocalScreen&) {}, P{}},
      {"one word", [](LocalScreen& s) { s.Write(E + "[5;10Hword"); }, P{5, 10, 13}},
      // "Returning you to DOS" printed over the menu's row: only its own
      // columns count, not what stood there after it.
      {"over older text",
       [](LocalScreen& s) {
         s.Write(E + "[18;1H" + std::string(80, 'x'));
         // Eighty x's wrapped the cursor to row 19, so it has to be set back to row 18.
         s.SetCursor(18, 1);
         s.Write("Returning you to DOS");
         s.NewLine();
       },
       P{18, 1, 20}},
      {"two pieces on one row",
       [](LocalScreen& s) {
         s.Write(E + "[20;20HFile not found");
         s.Write("  Aborting.......");
         s.SetCursor(21, 1);
       },
       P{20, 20, 50}},
      {"a later row replaces the earlier", [](LocalScreen& s) { s.Write(E + "[3;1Habc" + E + "[4;5Hd"); }, P{4, 5, 5}},
      {"back over the same row",
       [](LocalScreen& s) {
         s.Write(E + "[7;30Hxyz\r");
         s.Write("ab");
       },
       P{7, 1, 2}},
      {"the cursor placed after the text keeps it",
       [](LocalScreen& s) {
         s.Write(E + "[7;30Hxyz");
         s.SetCursor(8, 1);
       },
       P{7, 30, 32}},
      {"moved up by the window's scroll",
       [](LocalScreen& s) {
         s.SetWindow(1, 23);
         s.SetCursor(23, 1);
         s.Write("last");
         s.NewLine();
       },
       P{22, 1, 4}},
      {"moved up by the console's scroll",
       [](LocalScreen& s) {
         s.SetCursor(25, 1);
         s.Write("bottom\n");
       },
       P{24, 1, 6}},
      {"scrolled off the top",
       [](LocalScreen& s) {
         s.SetWindow(5, 6);
         s.SetCursor(5, 1);
         s.Write("gone");
         s.SetCursor(6, 1);
         // Row 5 is the window's top, so the scroll drops its text instead of moving it to row 4,
         // and nothing is left to report.
         s.NewLine();
       },
       P{}},
      {"cleared", [](LocalScreen& s) { s.Write("abc" + E + "[2J"); }, P{}},
      {"cleared whole", [](LocalScreen& s) { s.Write(E + "[24;1Habc"), s.ClearAll(); }, P{}},
      {"a clear of other rows keeps it",
       [](LocalScreen& s) {
         s.Write(E + "[24;1Hkept");
         s.SetWindow(1, 23);
         s.ClearWindow();
       },
       P{24, 1, 4}},
      {"direct writes do not count",
       [](LocalScreen& s) {
         s.Write(E + "[10;1Hprinted");
         s.PutText(24, 1, "status", 0x70);
         s.BigText("A", '#', 1, 1, 0x07);
       },
       P{10, 1, 7}},
  };
  for (const auto& c : cases) {
    LocalScreen s;
    c.op(s);
    EXPECT_EQ(s.LastPrinted(), c.want) << c.what << ": row " << s.LastPrinted().row << " " << s.LastPrinted().from
                                       << "-" << s.LastPrinted().to;
  }
}

TEST(ScreenInterpreterRobustness, RandomBytesKeepCursorAndWindowValid) {
  // The fixed seed gives the same numbers on each run, so a failure can be repeated.
  std::mt19937 rng(1234);
  // Bytes weighted towards the interpreter's own alphabet.
  const std::string alphabet = "\x1b[;0123456789HfABCDsuJKm?\r\n\b\t\x07 x";
  for (int round = 0; round < 50; ++round) {
    LocalScreen s;
    // The two rows may come out upside down; SetWindow puts them in order.
    s.SetWindow(1 + static_cast<int>(rng() % 25), 1 + static_cast<int>(rng() % 25));
    std::string bytes;
    // About three bytes in four come from the alphabet, so that sequences often form and are often
    // broken off; the rest can be any byte.
    for (int i = 0; i < 2000; ++i)
      bytes.push_back(rng() % 4 ? alphabet[rng() % alphabet.size()] : static_cast<char>(rng() % 256));
    s.Write(bytes);
    ASSERT_GE(s.CursorRow(), 1);
    ASSERT_LE(s.CursorRow(), 25);
    ASSERT_GE(s.CursorCol(), 1);
    ASSERT_LE(s.CursorCol(), 80);
  }
}

}  // namespace
}  // namespace pf
