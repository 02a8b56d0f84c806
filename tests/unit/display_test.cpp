// What the caller receives from the output operations, byte for byte.
#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "door/door.h"
#include "support/harness.h"

namespace tw::test {
namespace {

struct DisplayCase {
  const char* name;
  std::string text;
  Look look;
  int ansi, graphics;
  std::string sent;
  int col_after;
};

class DisplayBytes : public testing::TestWithParam<DisplayCase> {};

TEST_P(DisplayBytes, SendsExactly) {
  const DisplayCase& c = GetParam();
  Harness h;
  DoorSession& s = h.Remote();
  s.term.AnsiDetected = static_cast<int16_t>(c.ansi);
  s.term.Graphics = static_cast<int16_t>(c.graphics);
  DoorDisplay(s, c.text, c.look);
  EXPECT_EQ(h.line->Sent(), c.sent);
  EXPECT_EQ(s.term.CursorCol, c.col_after);
}

const Look k14on1{.fg = 14, .bg = 1, .row = 5, .col = 10};

INSTANTIATE_TEST_SUITE_P(
    Cases, DisplayBytes,
    testing::Values(
        DisplayCase{"Positioned", "abc", k14on1, -1, -1, E("[5;10f") + E("[1;33;44m") + "abc" + E("[0m"), 13},
        DisplayCase{"BrightBlink",
                    "abc",
                    {.fg = 14, .bg = 1, .blink = 1, .row = 5, .col = 10},
                    -1,
                    -1,
                    E("[5;10f") + E("[1;33;44m") + E("[5;33;44m") + "abc" + E("[0m"),
                    13},
        DisplayCase{"NormalBlink",
                    "abc",
                    {.fg = 6, .bg = 1, .blink = 1, .row = 5, .col = 10},
                    -1,
                    -1,
                    E("[5;10f") + E("[5;33;44m") + "abc" + E("[0m"),
                    13},
        DisplayCase{"AnsiWithoutColour", "abc", k14on1, -1, 0, E("[5;10f") + "abc" + E("[0m"), 13},
        DisplayCase{"NoAnsi", "abc", k14on1, 0, -1, "abc", 13},
        DisplayCase{"Stretch",
                    "x^hi^y",
                    {.fg = 7, .row = 1, .col = 1, .codes = 1},
                    -1,
                    -1,
                    E("[1;1f") + E("[0;37;40m") + "x" + E("[0m") + E("[1;31;40m") + "hi" + E("[0m") + E("[0;37;40m") +
                        "y" + E("[0m"),
                    5},
        DisplayCase{"StretchPlainText", "x^hi^y", {.fg = 7, .row = 1, .col = 1, .codes = 1}, 0, -1, "xhiy", 5},
        DisplayCase{
            "DarkStretch",
            "*^no^",
            {.fg = 7, .row = 1, .col = 1, .codes = 1},
            -1,
            -1,
            E("[1;1f") + E("[0;37;40m") + E("[0m") + E("[0;31;40m") + "no" + E("[0m") + E("[0;37;40m") + E("[0m"),
            3},
        DisplayCase{
            "DarkBlinkingStretch",
            "%*~z~",
            {.fg = 7, .row = 1, .col = 1, .codes = 1},
            -1,
            -1,
            E("[1;1f") + E("[0;37;40m") + E("[0m") + E("[5;34;40m") + "z" + E("[0m") + E("[0;37;40m") + E("[0m"),
            2},
        DisplayCase{"UnclosedCode",
                    "a^b",
                    {.fg = 7, .row = 1, .col = 1, .codes = 1},
                    -1,
                    -1,
                    E("[1;1f") + E("[0;37;40m") + "a^b" + E("[0m"),
                    4},
        DisplayCase{"CodesOffShowsThem", "x^hi^y", {.fg = 7, .row = 1, .col = 1}, 0, -1, "x^hi^y", 7},
        DisplayCase{"PausePrompt",
                    " Press (%}ENTER}) to Continue ",
                    {.fg = 12, .bg = 0, .row = 23, .col = 1, .centre = true, .codes = 1},
                    -1,
                    -1,
                    E("[23;26f") + E("[1;31;40m") + " Press (" + E("[0m") + E("[1;37;40m") + E("[5;37;40m") + "ENTER" +
                        E("[0m") + E("[1;31;40m") + ") to Continue " + E("[0m"),
                    53},
        DisplayCase{"CentredTwenty",
                    std::string(20, 'c'),
                    {.fg = 15, .row = 2, .centre = true},
                    0,
                    -1,
                    std::string(20, 'c'),
                    50},
        DisplayCase{"RowClampedAndColumnKept", "r", {.fg = 15, .row = 30}, -1, 0, E("[23;1f") + "r" + E("[0m"), 2},
        DisplayCase{"OutOfRangeColoursFallBack",
                    "z",
                    {.fg = 40, .bg = 9, .row = 1, .col = 1},
                    -1,
                    -1,
                    E("[1;1f") + E("[1;37;40m") + "z" + E("[0m"),
                    2},
        DisplayCase{"PastColumnEightySentWhole",
                    std::string(30, 'w'),
                    {.fg = 15, .row = 1, .col = 70},
                    0,
                    -1,
                    std::string(30, 'w'),
                    80},
        DisplayCase{"BellOnlyToCaller", "b", {.fg = 15, .bell = 1, .row = 1, .col = 1}, 0, -1, "b\a", 2}),
    [](const testing::TestParamInfo<DisplayCase>& i) { return std::string(i.param.name); });

TEST(Display, CentringEdges) {
  Harness h;
  DoorSession& s = h.Remote();
  DoorDisplay(s, std::string(79, 'x'), {.row = 1, .col = 40, .centre = true});
  h.line->ClearSent();
  DoorDisplay(s, std::string(81, 'y'), {.row = 2, .col = 7, .centre = true});
  EXPECT_EQ(h.line->Sent().substr(0, 6), E("[2;7f"));  // more than 80: not centred
  DoorDisplay(s, std::string(79, 'x'), {.row = 3, .col = 40, .centre = true});
  EXPECT_NE(h.line->Sent().find(E("[3;1f")), std::string::npos);
}

TEST(Display, LocalModeSendsNothingButDrawsLocally) {
  Harness h;
  DoorSession& s = h.Remote();
  s.line.LocalMode = true;
  DoorDisplay(s, "hi", {.fg = 14, .bg = 1, .bell = 1, .row = 5, .col = 10});
  EXPECT_EQ(h.line->Sent(), "");
  EXPECT_EQ(h.Text(5, 10, 2), "hi");
  EXPECT_EQ(h.Attr(5, 10), pf::PackAttribute(14, 1));
  EXPECT_EQ(h.machine.screen.BellCount(), 0);  // the bell never sounds locally
}

TEST(Display, LocalScreenMatchesColoursOfMarkup) {
  Harness h;
  DoorSession& s = h.Remote();
  DoorDisplay(s, " Press (%}ENTER}) to Continue ", {.fg = 12, .row = 23, .col = 1, .centre = true, .codes = 1});
  EXPECT_EQ(h.Text(23, 26, 27), " Press (ENTER) to Continue ");
  EXPECT_EQ(h.Attr(23, 26), pf::PackAttribute(12, 0));
  EXPECT_EQ(h.Attr(23, 34), pf::PackAttribute(31, 0));  // ENTER blinks in bright white
  EXPECT_EQ(h.Attr(23, 39), pf::PackAttribute(12, 0));
}

TEST(Display, LineFeedsAtTheBottomSendTwoLineEndsEach) {
  Harness h;
  DoorSession& s = h.Remote();
  s.term.CursorRow = 23;
  DoorLineFeed(s, 2);
  EXPECT_EQ(h.line->Sent(), "\r\n\r\n\r\n\r\n");
  EXPECT_EQ(s.term.CursorRow, 23);
  EXPECT_EQ(s.term.CursorCol, 1);
  h.line->ClearSent();
  s.term.CursorCol = 9;
  DoorLineFeed(s, 0);
  EXPECT_EQ(h.line->Sent(), "");
  EXPECT_EQ(s.term.CursorCol, 9);
}

TEST(Display, ClearScreenReducesTheBackground) {
  Harness h;
  DoorSession& s = h.Remote();
  int bg = 9;
  DoorClearScreen(s, bg);
  EXPECT_EQ(bg, 1);
  EXPECT_EQ(h.line->Sent(), E("[1;37;44m") + E("[2J") + E("[H"));
  EXPECT_EQ(h.Attr(1, 1), pf::PackAttribute(15, 1));
  for (auto [in, out] : {std::pair{17, 1}, {26, 2}, {40, 0}, {3, 3}}) {
    int b = in;
    DoorClearScreen(s, b);
    EXPECT_EQ(b, out) << in;
  }
  s.term.AnsiDetected = false;
  h.line->ClearSent();
  DoorClearScreen(s, 0);
  EXPECT_EQ(h.line->Sent(), "\f");
}

TEST(Display, ClearToEndOfLine) {
  Harness h;
  DoorSession& s = h.Remote();
  DoorDisplay(s, std::string(80, 'x'), {.row = 5, .col = 1});
  h.line->ClearSent();
  DoorClearEol(s, 24, 1, 0);
  EXPECT_EQ(h.line->Sent(), "");
  s.term.CursorRow = 2, s.term.CursorCol = 3;
  DoorClearEol(s, 5, 41, 0);
  EXPECT_EQ(h.line->Sent(), E("[5;41f") + E("[0;30;40m") + E("[0m") + E("[1;37;40m") + E("[0K") + E("[5;41f") +
                                E("[1;37;40m") + E("[0m"));
  EXPECT_EQ(h.Text(5, 1, 40), std::string(40, 'x'));
  EXPECT_EQ(h.Text(5, 41, 40), std::string(40, ' '));
}

// Any nonzero value of a flag reads as set: a session whose -1/0 flags were
// given 1 sends the same bytes and draws the same local screen, status and
// help rows included, as one given -1.
TEST(Display, AFlagGivenOneReadsAsSet) {
  struct Seen {
    std::string sent;
    std::vector<std::string> rows;
    std::vector<uint8_t> attrs;
    bool operator==(const Seen&) const = default;
  };
  auto run = [](int16_t on) {
    Harness h;
    DoorSession& s = h.Remote();
    s.term.AnsiDetected = s.term.Graphics = s.sysop.LocalDisplay = s.sysop.PrinterOn = s.sysop.PageBell =
        s.sysop.CallerAlarm = on;
    DoorClearScreen(s, 1);
    DoorDisplay(s, " Press (%}ENTER}) to Continue ", {.fg = 12, .row = 23, .col = 1, .centre = true, .codes = 1});
    DoorLineFeed(s, 1);
    DoorSysopHelp(s);
    Seen seen{h.line->Sent(), {}, {}};
    for (int r = 1; r <= 25; ++r) {
      seen.rows.push_back(h.Row(r));
      for (int c = 1; c <= 80; ++c) seen.attrs.push_back(h.Attr(r, c));
    }
    return seen;
  };
  const Seen minus_one = run(-1), one = run(1);
  EXPECT_EQ(one.sent, minus_one.sent);
  EXPECT_EQ(one.rows, minus_one.rows);
  EXPECT_TRUE(one == minus_one);
  EXPECT_NE(minus_one.rows[24].find("F3=Print[Y]"), std::string::npos) << minus_one.rows[24];
}

// The answer to a refused key, kept from one key to the next, gives the
// caller and the local screen exactly what DoorDisplay gives for each of
// them, whatever happened between two keys: the cursor moved, the colour
// changed, part of a sequence written, text that wrapped onto the answer's
// cell, ANSI or graphics turned off.
TEST(RefusedKey, AnswersAsTheDisplayOfTheBellWouldEveryTime) {
  const std::vector<std::function<void(DoorSession&)>> between = {
      [](DoorSession&) {},
      [](DoorSession&) {},
      [](DoorSession& s) { s.term.CursorCol = 12; },
      [](DoorSession& s) { s.m.screen.SetColour(4, 1); },
      [](DoorSession& s) { s.m.screen.SetCursor(2, 2); },
      [](DoorSession& s) { s.m.screen.Write("\x1b[1;"); },
      [](DoorSession&) {},
      [](DoorSession& s) {
        s.m.screen.PutCell(s.term.CursorRow, s.term.CursorCol, pf::Cell{'#', 0x1F});
      },
      [](DoorSession& s) { s.term.CursorCol = 1; },
      // Eighty letters that wrap onto row 8, column 1: the answer there
      // takes the wrap back, so the line end after it adds a row.
      [](DoorSession& s) { s.m.screen.SetCursor(7, 1), s.m.screen.Write(std::string(80, 'w')); },
      [](DoorSession& s) { s.m.screen.NewLine(), s.m.screen.Write("z"); },
      [](DoorSession& s) { s.term.Graphics = false; },
      [](DoorSession& s) { s.term.AnsiDetected = false; },
      [](DoorSession& s) { s.term.CursorRow = 40; },
      [](DoorSession& s) { s.sysop.LocalDisplay = false; },
      [](DoorSession&) {},
  };
  struct Seen {
    std::string sent;
    std::vector<std::string> rows;
    std::vector<uint8_t> attrs;
    int row, col, screen_row, screen_col, attr;
    bool operator==(const Seen&) const = default;
  };
  auto run = [&](bool kept) {
    Harness h;
    DoorSession& s = h.Remote();
    s.term.AnsiDetected = s.term.Graphics = s.sysop.LocalDisplay = true;
    s.term.CursorRow = 8;
    s.term.CursorCol = 66;
    RefusedKey refused;
    std::vector<Seen> seen;
    for (const auto& step : between) {
      step(s);
      for (int key = 0; key < 2; ++key) {
        if (kept) {
          DoorRefuseKey(s, refused);
        } else {
          DoorDisplay(s, "", {.fg = 15, .bell = 1});
        }
      }
      Seen now{h.line->Sent(),
               {},
               {},
               s.term.CursorRow,
               s.term.CursorCol,
               h.machine.screen.CursorRow(),
               h.machine.screen.CursorCol(),
               h.machine.screen.Attribute()};
      for (int r = 1; r <= 25; ++r) {
        now.rows.push_back(h.Row(r));
        for (int c = 1; c <= 80; ++c) now.attrs.push_back(h.Attr(r, c));
      }
      seen.push_back(now);
    }
    return seen;
  };
  const std::vector<Seen> displayed = run(false), kept = run(true);
  ASSERT_EQ(kept.size(), displayed.size());
  for (size_t i = 0; i < kept.size(); ++i) {
    SCOPED_TRACE(i);
    EXPECT_EQ(kept[i].sent, displayed[i].sent);
    EXPECT_TRUE(kept[i] == displayed[i]);
  }
  EXPECT_NE(displayed.back().sent.find(E("[8;12f") + E("[1;37;40m") + E("[0m") + "\a"), std::string::npos);
}

}  // namespace
}  // namespace tw::test
