// The viewer: the sub-menu over the main menu, the board on screen, N and P
// with their messages, and the last-read mark that Q stores.
#include "board/screens.h"
#include "session/board_session.h"

namespace tw::test {
namespace {

class Viewer : public BoardSession {
 protected:
  // n boards by Ann Other, board k reading "board k".
  std::string Wall(int n) {
    std::string wall;
    for (int k = 1; k <= n; ++k) wall += Board(k, "Ann Other", {"board " + Num(k)});
    dir.Write("TACKWALL.DAT", wall);
    return wall;
  }
};

TEST_F(Viewer, SubMenuOverTheMenuAndItsQuit) {
  Wall(2);
  Keys("\r");
  h.keys->Snap("menu");
  Keys("v");
  h.keys->Snap("submenu");
  Keys("Q");
  h.keys->Snap("restored");
  Keys("q\r");
  ASSERT_EQ(Run(), 0);

  const pf::LocalScreen& m = Snap("submenu");
  EXPECT_EQ(m.CursorRow(), 13);
  EXPECT_EQ(m.CursorCol(), 15);
  EXPECT_EQ(Cells(m, 8, 1, 18), "\xda" + std::string(16, '\xc4') + "\xbf");
  EXPECT_EQ(Cells(m, 9, 1, 20), "\xb3 [B]eginning    \xb3\xc4\xc4");
  EXPECT_EQ(Cells(m, 10, 1, 20), "\xb3 [S]ince        \xb3\xc4\xc4");
  EXPECT_EQ(Cells(m, 11, 1, 20), "\xb3 [Q]uit to MM   \xb3\xc4\xc4");
  EXPECT_EQ(Cells(m, 13, 1, 20), "\xb3 Selection: [ ] \xb3\xc4\xc4");
  EXPECT_EQ(Cells(m, 14, 1, 20), "\xc0" + std::string(16, '\xc4') + "\xd9\xc4\xc4");
  EXPECT_EQ(Cells(m, 15, 14, 8), "\xc3" + std::string(7, '\xc4'));
  struct {
    int row, col, fg, bg;
  } const kColours[] = {{8, 1, 15, 7},  {8, 18, 0, 7},  {9, 3, 4, 7},  {9, 4, 11, 7},  {9, 5, 4, 7},
                        {9, 6, 14, 7},  {9, 19, 1, 0},  {13, 3, 0, 7}, {13, 14, 4, 7}, {14, 19, 1, 0},
                        {15, 14, 1, 0}, {15, 20, 1, 0}, {15, 21, 9, 0}};
  for (const auto& c : kColours)
    EXPECT_EQ(m.At(c.row, c.col).attr, pf::PackAttribute(c.fg, c.bg)) << c.row << "," << c.col;
  EXPECT_EQ(Cells(m, 9, 29, 15), "[V]iew Tackwall");  // the menu stays around it

  // Q puts the menu's left border back and returns to the prompt only.
  const pf::LocalScreen& before = Snap("menu");
  const pf::LocalScreen& after = Snap("restored");
  for (int row = 8; row <= 15; ++row) {
    EXPECT_EQ(Cells(after, row, 1, 21), Cells(before, row, 1, 21)) << row;
    for (int col = 14; col <= 21; ++col) EXPECT_EQ(after.At(row, col).attr, pf::PackAttribute(9, 0)) << row;
  }
  EXPECT_EQ(after.CursorRow(), 17);
  EXPECT_EQ(after.CursorCol(), 51);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), "");  // created empty by the first open, nothing written
}

TEST_F(Viewer, OneBoardAnswersNextAndPriorThenQuitSavesTheMark) {
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"First line", "", "", "", "", "", "  Seventh line"}));
  Keys("\r|vb#n\rp\rx\r");
  h.keys->Snap("after");
  Keys("q\r");
  h.keys->Snap("menu");
  Keys("q\r");
  ASSERT_EQ(Run(), 0);

  const pf::LocalScreen& f = Snap("first");
  EXPECT_EQ(Cells(f, 8, 14, 54), "[ " + PadRight("First line", 50) + " ]");
  EXPECT_EQ(Cells(f, 14, 16, 50), PadRight("  Seventh line", 50));
  EXPECT_EQ(f.At(8, 16).attr, pf::PackAttribute(15, 0));
  EXPECT_EQ(Cells(f, 16, 54, 8), "1 of 1  ");
  EXPECT_EQ(f.At(16, 54).attr, pf::PackAttribute(15, 0));
  EXPECT_EQ(Cells(f, 18, 25, 30), Spaces(10) + "Ann Other" + Spaces(11));  // wiped, then centred
  for (int col = 25; col <= 54; ++col) EXPECT_EQ(f.At(18, col).attr, pf::PackAttribute(14, 6)) << col;
  EXPECT_EQ(Cells(f, 21, 54, 23), "[N]ext  [P]rior  [Q]uit");
  EXPECT_EQ(f.At(21, 54).attr, pf::PackAttribute(7, 0));
  EXPECT_EQ(f.CursorRow(), 16);
  EXPECT_EQ(f.CursorCol(), 38);

  EXPECT_TRUE(Held("End of Boards!", 21, 33, 2));
  EXPECT_TRUE(Held("Beginning of Boards!", 21, 31, 2));
  EXPECT_EQ(Cells(Snap("after"), 16, 54, 8), "1 of 1  ");  // still on the board
  EXPECT_EQ(Cells(Snap("menu"), 7, 33, 16), "M a i n  M e n u");
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("SysOp", "1", 0));
}

TEST_F(Viewer, NextAndPriorMoveBetweenBoards) {
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"board one"}) + Board(2, "Bo", {"two"}) + Board(3, "Cy"));
  Keys("\r|vbn\r");
  h.keys->Snap("second");
  Keys("p\r");
  h.keys->Snap("back");
  Keys("q\r|q\r");
  ASSERT_EQ(Run(), 0);
  const pf::LocalScreen& second = Snap("second");
  EXPECT_EQ(Cells(second, 16, 54, 8), "2 of 3  ");
  EXPECT_EQ(Cells(second, 8, 16, 50), PadRight("two", 50));  // covers the longer line before it
  EXPECT_EQ(Cells(second, 18, 25, 30), Spaces(14) + "Bo" + Spaces(14));
  const pf::LocalScreen& back = Snap("back");
  EXPECT_EQ(Cells(back, 16, 54, 8), "1 of 3  ");
  EXPECT_EQ(Cells(back, 8, 16, 9), "board one");
}

TEST_F(Viewer, OwnerNameHiddenUnlessSetUpSaysY) {
  dir.Write("SETUP.DAT", "\r\n\r\n\r\nN\r\n");
  Wall(1);
  Keys("\r|vb#q\r|q\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Cells(Snap("first"), 18, 9, 64), std::string(19, '\xdb') + Spaces(22) + std::string(23, '\xdb'));
}

// The mark stored after Q, from the mark loaded (none for a new caller),
// the keys typed after V and the board the view started on.
struct MarkCase {
  const char* name;
  const char* loaded;
  const char* keys;
  const char* start;
  const char* stored;
};

class ViewerMark : public Viewer, public testing::WithParamInterface<MarkCase> {};

TEST_P(ViewerMark, Stored) {
  const MarkCase& c = GetParam();
  Wall(10);
  if (c.loaded) dir.Write("PLAYERS.DAT", Caller("SysOp", c.loaded, 2, "01-02-1995"));
  Keys(std::string("\r|v") + c.keys + "|q\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Cells(Snap("first"), 16, 54, 9), PadRight(c.start, 9));
  // The caller's own board count is the one loaded, whatever the mark.
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("SysOp", c.stored, c.loaded ? 2 : 0));
}

INSTANTIATE_TEST_SUITE_P(
    Viewer, ViewerMark,
    testing::Values(MarkCase{"BeginningQuitOnThree", "7", "b#n\rn\rq\r", "1 of 10", "3"},
                    MarkCase{"BeginningBackAndForth", nullptr, "b#n\rn\rp\rn\rq\r", "1 of 10", "3"},
                    MarkCase{"BeginningAgainInTheSameSession", nullptr, "b#n\rn\rq\r|vbq\r", "1 of 10", "3"},
                    MarkCase{"SinceForANewCaller", nullptr, "s#q\r", "1 of 10", "1"},
                    MarkCase{"SinceOnePastTheMark", "5", "s#q\r", "6 of 10", "6"},
                    MarkCase{"SinceBackAndForth", "5", "s#p\rp\rn\rn\rq\r", "6 of 10", "6"},
                    MarkCase{"SinceMovesOnPastTheMark", "5", "s#p\rn\rn\rq\r", "6 of 10", "7"},
                    MarkCase{"SinceMarkOnTheLastBoard", "10", "s#q\r", "10 of 10", "10"},
                    MarkCase{"SinceMarkBeyondTheLastBoard", "12", "s#q\r", "10 of 10", "10"},
                    MarkCase{"MixedCaseAndRefusedKeys", "3", "xS#k\r\rN\rq\r", "4 of 10", "5"}),
    [](const testing::TestParamInfo<MarkCase>& p) { return std::string(p.param.name); });

TEST_F(Viewer, SessionEndWhileViewingStoresNoMark) {
  Wall(5);
  const std::string callers = Caller("SysOp", "2", 1, "01-02-1995");
  dir.Write("PLAYERS.DAT", callers);
  Keys("\r|vbn\rn\r");
  h.keys->Press(pf::key::kF8);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), callers);
}

// A remote caller receives the messages with the bell.
TEST_F(Viewer, MessagesReachTheCallerWithTheBell) {
  Wall(1);
  DoorSession& s = Remote();
  h.line->Receive("bn\rp\rq\r");
  EXPECT_TRUE(ViewBoards(s, a));
  const std::string& sent = h.line->Sent();
  EXPECT_NE(sent.find(E("[16;54f") + E("[1;37;40m") + "1 of 1  " + E("[0m") + "\r\n"), std::string::npos);
  EXPECT_NE(sent.find(HeldBytes("End of Boards!", 21, 33, true)), std::string::npos);
  EXPECT_NE(sent.find(HeldBytes("Beginning of Boards!", 21, 31, true)), std::string::npos);
  EXPECT_EQ(a.LastReadText, "1");
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("Jane Caller", "1", 0));
}

// A name from a drop file with control bytes in it, and a board file
// written elsewhere with control bytes in a line: the caller who views them
// receives none of them, and the frame keeps its width.
TEST_F(Viewer, ControlBytesInANameOrALineNeverReachTheCaller) {
  const std::string hostile = "EV\x1b[2J\x1b[5;31m\x1b]0;pwn\a\x0e\x9bX";
  dir.Write("TACKWALL.DAT", Board(1, hostile,
                                  {"ab\x1b[2J\x7f"
                                   "cd"}));
  DoorSession& s = Remote();
  h.line->Receive("bq\r");
  EXPECT_TRUE(ViewBoards(s, a));
  const std::string& sent = h.line->Sent();
  for (std::string_view raw : {"\x1b]", "\x0e", "\x7f", "\x1b[5;31m"})
    EXPECT_EQ(sent.find(raw), std::string::npos) << "sent raw: " << testing::PrintToString(std::string(raw));
  EXPECT_NE(sent.find(E("[8;16f") + E("[1;37;40m") + PadRight("ab[2Jcd", 50) + E("[0m")), std::string::npos);
  const std::string shown = "EV[2J[5;31m]0;pwn\x9bX";
  EXPECT_NE(sent.find(E("[1;33;43m") + shown + E("[0m")), std::string::npos);
  EXPECT_EQ(Cells(h.machine.screen, 8, 16, 7), "ab[2Jcd");
}

TEST_F(Viewer, QuitFromTheSubMenuSendsTheBorderBack) {
  Wall(1);
  DoorSession& s = Remote();
  h.line->Receive("q");
  EXPECT_FALSE(ViewBoards(s, a));
  std::string border;
  for (int row = 8; row <= 15; ++row)
    border +=
        E("[" + Num(row) + ";1f") + E("[1;34;40m") + Spaces(13) + "\xc3" + std::string(7, '\xc4') + E("[0m") + "\r\n";
  const std::string& sent = h.line->Sent();
  ASSERT_GE(sent.size(), border.size());
  EXPECT_EQ(sent.substr(sent.size() - border.size()), border);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), "");
}

TEST_F(Viewer, EmptyWallHasNothingToRead) {
  DoorSession& s = Remote();
  EXPECT_FALSE(ViewBoards(s, a));
  EXPECT_EQ(h.line->Sent(), HeldBytes("Sorry!  No boards to read.", 22, 28, false));
  EXPECT_TRUE(Held("Sorry!  No boards to read.", 22, 28, 2));
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), "");
}

TEST_F(Viewer, EmptyWallReturnsToThePromptOnly) {
  Keys("\r|v");
  h.keys->Snap("after");
  Keys("q\r");
  ASSERT_EQ(Run(), 0);
  const pf::LocalScreen& after = Snap("after");
  EXPECT_EQ(Cells(after, 22, 28, 26), Spaces(26));
  // The blanks keep the message's colour: the screen was not cleared since.
  EXPECT_EQ(after.At(22, 28).attr, pf::PackAttribute(13, 0));
  EXPECT_EQ(Cells(after, 7, 33, 16), "M a i n  M e n u");
}

}  // namespace
}  // namespace tw::test
