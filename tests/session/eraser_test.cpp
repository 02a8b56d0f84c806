// The eraser: the caller's board numbers on row 1, the question on row 2,
// the erase and the renumbering, and every answer that changes nothing.
#include "board/screens.h"
#include "session/board_session.h"

namespace tw::test {
namespace {

using Eraser = BoardSession;

// Rows 1 and 2 blanked as the caller receives it.
std::string ClearedRows() {
  return E("[1;19f") + E("[1;35;40m") + Spaces(42) + E("[0m") + "\r\n" + E("[2;24f") + E("[1;35;40m") + Spaces(31) +
         E("[0m") + "\r\n";
}

std::string NumberedWall(int n, std::string_view owner) {
  std::string wall;
  for (int k = 1; k <= n; ++k) wall += Board(k, owner, {"b" + Num(k)});
  return wall;
}

TEST_F(Eraser, ErasingBoardTwoOfFiveRenumbersTheRest) {
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"one"}) + Board(2, "SysOp", {"two"}) +
                                Board(3, "Ann Other", {"three"}) + Board(4, "sysop", {"four"}) +
                                Board(5, "Ann Other", {"five"}));
  dir.Write("PLAYERS.DAT", Caller("SysOp", "0", 2, "01-02-1995"));
  Keys("\r|e");
  h.keys->Snap("ask");
  Keys("2\r");
  h.keys->Snap("after");
  Keys("q\r");
  ASSERT_EQ(Run(), 0);

  const pf::LocalScreen& ask = Snap("ask");
  EXPECT_EQ(Cells(ask, 1, 38, 4), "2  4");
  EXPECT_EQ(ask.At(1, 38).attr, pf::PackAttribute(13, 0));
  EXPECT_EQ(Cells(ask, 2, 26, 27), "Enter the number to erase: ");
  EXPECT_EQ(ask.At(2, 26).attr, pf::PackAttribute(13, 0));
  EXPECT_EQ(ask.CursorRow(), 2);
  EXPECT_EQ(ask.CursorCol(), 53);
  EXPECT_EQ(Cells(ask, 9, 29, 15), "[V]iew Tackwall");  // over the menu

  EXPECT_TRUE(Held("Deleting board...", 21, 33, 2));
  const pf::LocalScreen& after = Snap("after");
  EXPECT_EQ(Cells(after, 1, 1, 80), Spaces(80));
  EXPECT_EQ(Cells(after, 2, 1, 80), Spaces(80));
  // Back at the prompt only: the frame's bottom line stays broken by the blanks.
  EXPECT_EQ(Cells(after, 21, 33, 17), Spaces(17));
  EXPECT_EQ(after.At(21, 33).attr, pf::PackAttribute(13, 0));
  EXPECT_EQ(Cells(after, 7, 33, 16), "M a i n  M e n u");

  EXPECT_EQ(dir.Read("TACKWALL.DAT"), Board(1, "Ann Other", {"one"}) + Board(2, "Ann Other", {"three"}) +
                                          Board(3, "sysop", {"four"}) + Board(4, "Ann Other", {"five"}));
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("SysOp", "0", 1));
  EXPECT_FALSE(dir.Exists("REORG.DBF"));
}

// Answers that erase nothing, on a remote caller who owns board 2 of 3.
struct Answer {
  const char* name;
  const char* typed;
  bool refused;  // "Board does not exist!"; otherwise a quiet quit
};

class EraserAnswer : public BoardSession, public testing::WithParamInterface<Answer> {};

TEST_P(EraserAnswer, ChangesNothing) {
  const Answer& c = GetParam();
  const std::string wall = Board(1, "Ann Other", {"one"}) + Board(2, "Jane Caller", {"two"}) + Board(3, "Ann Other");
  const std::string callers = Caller("Jane Caller", "0", 1, "01-02-1995");
  dir.Write("TACKWALL.DAT", wall);
  dir.Write("PLAYERS.DAT", callers);
  DoorSession& s = Remote();
  h.line->Receive(c.typed);
  EraseBoard(s, a);

  const std::string& sent = h.line->Sent();
  EXPECT_NE(sent.find(E("[1;39f") + E("[1;35;40m") + "2" + E("[0m") + "\r\n" + E("[2;26f") + E("[1;35;40m") +
                      "Enter the number to erase: " + E("[0m") + "\r\n"),
            std::string::npos);
  if (c.refused) {
    EXPECT_NE(sent.find(ClearedRows() + HeldBytes("Board does not exist!", 21, 30, true)), std::string::npos);
    EXPECT_TRUE(Held("Board does not exist!", 21, 30, 2));
  } else {
    ASSERT_GE(sent.size(), ClearedRows().size());
    EXPECT_EQ(sent.substr(sent.size() - ClearedRows().size()), ClearedRows());
    EXPECT_EQ(sent.find('\a'), std::string::npos);
  }
  EXPECT_EQ(a.OwnBoardCount, 1);
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), wall);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), callers);
}

INSTANTIATE_TEST_SUITE_P(Eraser, EraserAnswer,
                         testing::Values(Answer{"AnotherCallersBoard", "3\r", true}, Answer{"NoSuchBoard", "9\r", true},
                                         Answer{"LeadingZero", "02\r", true}, Answer{"TextAfter", "2x\r", true},
                                         Answer{"Quit", "q\r", false}, Answer{"Empty", " \r", false}),
                         [](const testing::TestParamInfo<Answer>& p) { return std::string(p.param.name); });

TEST_F(Eraser, NoBoardsToErase) {
  const std::string wall = Board(1, "Ann Other", {"one"});
  dir.Write("TACKWALL.DAT", wall);
  DoorSession& s = Remote();
  EraseBoard(s, a);
  EXPECT_EQ(h.line->Sent(), HeldBytes("No boards to erase.", 21, 32, false));
  EXPECT_TRUE(Held("No boards to erase.", 21, 32, 2));
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), wall);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), "");
}

TEST_F(Eraser, CallerWhoErasesCanSaveAgain) {
  dir.Write("TACKWALL.DAT", NumberedWall(10, "SysOp"));
  dir.Write("PLAYERS.DAT", Caller("SysOp", "0", 10, "01-02-1995"));
  Keys("\r|w|new\r\r\r\r\r\r\rs\r|e5\r|w|new\r\r\r\r\r\r\rs\r|q\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(EverShown("You can only save 10 boards at one time, please erase some.", 22, 12));
  std::string wall;
  int number = 0;
  for (int k : {1, 2, 3, 4, 6, 7, 8, 9, 10}) wall += Board(++number, "SysOp", {"b" + Num(k)});
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), wall + Board(10, "SysOp", {"new"}));
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("SysOp", "0", 10));
}

TEST_F(Eraser, EveryOwnBoardCanBeChosenBeyondTen) {
  // The caller file was lost: 25 boards under the caller's name, a count of 0.
  dir.Write("TACKWALL.DAT", NumberedWall(25, "SysOp"));
  Keys("\r|e");
  h.keys->Snap("ask");
  Keys("25\r");
  h.keys->Snap("after");
  Keys("q\r");
  ASSERT_EQ(Run(), 0);
  std::string shown = "1";
  for (int k = 2; k <= 22; ++k) shown += "  " + Num(k);  // as many as fit the row
  EXPECT_EQ(Cells(Snap("ask"), 1, 1, 80), shown + Spaces(80 - static_cast<int>(shown.size())));
  EXPECT_EQ(Cells(Snap("after"), 1, 1, 80), Spaces(80));
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), NumberedWall(24, "SysOp"));
  // The record is written with the boards the caller has left on the wall.
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("SysOp", "0", 24));
}

TEST_F(Eraser, BoardRenumberedByAnotherNodeIsNotErased) {
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"one"}) + Board(2, "SysOp", {"two"}) + Board(3, "Ann Other"));
  const std::string callers = Caller("SysOp", "0", 1, "01-02-1995");
  dir.Write("PLAYERS.DAT", callers);
  // While "Deleting board..." is held, another node erases board 1: the
  // caller's board is now number 1 and board 2 is Ann's.
  const std::string moved = Board(1, "SysOp", {"two"}) + Board(2, "Ann Other");
  paints->on_paint = [&](const pf::LocalScreen& scr) {
    if (Cells(scr, 21, 33, 17) == "Deleting board...") dir.Write("TACKWALL.DAT", moved);
  };
  Keys("\r|e2\r|q\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_TRUE(Held("Deleting board...", 21, 33, 2));
  EXPECT_TRUE(Held("Board does not exist!", 21, 30, 2));
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), moved);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), callers);
}

TEST_F(Eraser, AnotherOfTheCallersBoardsThatTookTheNumberIsNotErased) {
  // Two nodes on one store. This caller's list shows "2  3"; while the
  // question waits, Ann on the other node erases her board 1: the caller's
  // old 3 is now number 2, and answering 2 must not erase it.
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"one"}) + Board(2, "SysOp", {"two"}) + Board(3, "SysOp", {"three"}));
  const std::string callers = Caller("SysOp", "0", 2, "01-02-1995");
  dir.Write("PLAYERS.DAT", callers);
  Harness other;
  DoorSession& ann = other.Remote();
  BoardAppState ann_state;
  ReadSetup(ann_state);
  ann.caller.UserName = "Ann Other";
  FindCaller(ann_state, ann);
  bool erased = false;
  paints->on_paint = [&](const pf::LocalScreen& scr) {
    if (erased || Cells(scr, 2, 26, 27) != "Enter the number to erase: ") return;
    const std::vector<ListedBoard> hers = ListOwnBoardRecords(ann_state);
    ASSERT_EQ(hers.size(), 1u);
    erased = EraseOwnBoard(ann_state, ann, hers[0].position, hers[0].record);
  };
  Keys("\r|e");
  h.keys->Snap("ask");
  Keys("2\r|q\r");
  ASSERT_EQ(Run(), 0);
  ASSERT_TRUE(erased);
  EXPECT_EQ(Cells(Snap("ask"), 1, 38, 4), "2  3");
  EXPECT_TRUE(Held("Deleting board...", 21, 33, 2));
  EXPECT_TRUE(Held("Board does not exist!", 21, 30, 2));
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), Board(1, "SysOp", {"two"}) + Board(2, "SysOp", {"three"}));
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), callers + Caller("Ann Other", "0", 0));
}

}  // namespace
}  // namespace tw::test
