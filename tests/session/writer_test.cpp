// The writer: the frame it types into, what S writes, and every refusal,
// which must leave both files as they were.
#include "board/screens.h"
#include "session/board_session.h"

namespace tw::test {
namespace {

using Writer = BoardSession;

TEST_F(Writer, FirstBoardOnAnEmptyWallIsNumberOne) {
  Keys("\r|w|#  Leading blanks kept\r\r\r\r\r\r\r");
  h.keys->Snap("command");
  Keys("s\r|");
  h.keys->Snap("menu");
  Keys("q\r");
  ASSERT_EQ(Run(), 0);

  const pf::LocalScreen& f = Snap("first");
  EXPECT_EQ(f.CursorRow(), 8);
  EXPECT_EQ(f.CursorCol(), 16);
  EXPECT_EQ(Cells(f, 16, 54, 2), "1 ");  // the number the board will get
  EXPECT_EQ(f.At(16, 54).attr, pf::PackAttribute(15, 0));
  EXPECT_EQ(Cells(f, 18, 36, 7), "SysOp  ");  // the name and two blanks, centred
  EXPECT_EQ(f.At(18, 36).attr, pf::PackAttribute(14, 6));
  EXPECT_EQ(Cells(f, 21, 62, 15), "[S]ave  [A]bort");
  EXPECT_EQ(f.At(21, 62).attr, pf::PackAttribute(7, 0));
  // The frame around the text area.
  EXPECT_EQ(Cells(f, 4, 4, 2), "\xda\xc4");
  EXPECT_EQ(f.At(4, 4).attr, pf::PackAttribute(9, 0));
  EXPECT_EQ(Cells(f, 20, 77, 1), "\xd9");
  EXPECT_EQ(f.At(19, 40).attr, pf::PackAttribute(1, 0));
  EXPECT_EQ(Cells(f, 6, 9, 1), "\xdf");
  EXPECT_EQ(f.At(6, 9).attr, pf::PackAttribute(6, 0));
  for (int row = 8; row <= 14; ++row) {
    EXPECT_EQ(Cells(f, row, 14, 54), "[" + Spaces(52) + "]") << row;
    EXPECT_EQ(f.At(row, 67).attr, pf::PackAttribute(15, 0)) << row;
  }
  EXPECT_EQ(Cells(f, 16, 28, 25), "Command: [ ]       Board:");
  EXPECT_EQ(f.At(16, 37).attr, pf::PackAttribute(4, 0));
  EXPECT_EQ(f.At(16, 47).attr, pf::PackAttribute(15, 0));
  EXPECT_EQ(Cells(f, 17, 59, 3), "\xdc\xdc\xdc");
  EXPECT_EQ(f.At(18, 28).attr, pf::PackAttribute(6, 6));
  EXPECT_EQ(f.At(18, 49).attr, pf::PackAttribute(6, 6));
  EXPECT_EQ(Cells(f, 18, 27, 1), "\xdb");

  const pf::LocalScreen& c = Snap("command");
  EXPECT_EQ(Cells(c, 8, 16, 21), "  Leading blanks kept");
  EXPECT_EQ(c.CursorRow(), 16);
  EXPECT_EQ(c.CursorCol(), 38);

  EXPECT_TRUE(Held("Saving board...", 21, 34, 2));
  EXPECT_EQ(Cells(Snap("menu"), 7, 33, 16), "M a i n  M e n u");  // drawn again in full
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), Board(1, "SysOp", {"  Leading blanks kept"}));
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("SysOp", "0", 1));
}

TEST_F(Writer, SavedBoardTakesTheNextNumberAndKeepsTheMark) {
  const std::string wall = Board(1, "Ann Other", {"one"}) + Board(2, "SysOp", {"two"});
  dir.Write("TACKWALL.DAT", wall);
  dir.Write("PLAYERS.DAT", Caller("SysOp", "2", 1, "01-02-1995"));
  Keys("\r|w|#\r\r\r\r\r\r only line seven\rS\r|q\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Cells(Snap("first"), 16, 54, 2), "3 ");
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), wall + Board(3, "SysOp", {"", "", "", "", "", "", " only line seven"}));
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("SysOp", "2", 2));
}

TEST_F(Writer, LineStopsAtFiftyCharacters) {
  const std::string fifty = "12345678901234567890123456789012345678901234567890";
  Keys("\r|w|" + fifty + "XYZ\r\r\r\r\r\r\rs\r|q\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), Board(1, "SysOp", {fifty}));
}

// Each refusal on a remote caller: its bytes with the bell, its hold, the
// count kept, and neither file touched.
struct Refusal {
  const char* name;
  int boards_on_wall;
  const char* owner;
  int own;
  const char* typed;
  const char* message;
  int row, col, seconds;
};
void PrintTo(const Refusal& r, std::ostream* os) { *os << r.name; }

class WriterRefusal : public BoardSession, public testing::WithParamInterface<Refusal> {};

TEST_P(WriterRefusal, WritesNothing) {
  const Refusal& r = GetParam();
  std::string wall;
  for (int n = 1; n <= r.boards_on_wall; ++n) wall += Board(n, r.owner, {"board " + Num(n)});
  dir.Write("TACKWALL.DAT", wall);
  const std::string callers = Caller("Jane Caller", "4", r.own, "01-02-1995");
  dir.Write("PLAYERS.DAT", callers);
  DoorSession& s = Remote();
  h.line->Wait(1).Receive(r.typed);
  WriteBoard(s, a);

  EXPECT_EQ(a.OwnBoardCount, r.own);
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), wall);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), callers);
  if (r.message == nullptr) {
    EXPECT_EQ(h.line->Sent().find('\a'), std::string::npos);
    return;
  }
  EXPECT_NE(h.line->Sent().find(HeldBytes(r.message, r.row, r.col, true)), std::string::npos);
  EXPECT_TRUE(Held(r.message, r.row, r.col, r.seconds));
}

INSTANTIATE_TEST_SUITE_P(
    Writer, WriterRefusal,
    testing::Values(Refusal{"Blank", 0, "", 0, "   \r\r \r\r\r\r\rs\r", "Cannot save a blank board!", 21, 29, 2},
                    Refusal{"Eleventh", 10, "Jane Caller", 10, "text\r\r\r\r\r\r\rs\r",
                            "You can only save 10 boards at one time, please erase some.", 22, 12, 3},
                    // The caller's record says fewer than ten (a count lost or
                    // garbage): the boards on the wall decide.
                    Refusal{"RecordSaysFewer", 10, "Jane Caller", 3, "text\r\r\r\r\r\r\rs\r",
                            "You can only save 10 boards at one time, please erase some.", 22, 12, 3},
                    Refusal{"GarbageCount", 10, " JANE CALLER", -3, "text\r\r\r\r\r\r\rs\r",
                            "You can only save 10 boards at one time, please erase some.", 22, 12, 3},
                    Refusal{"WallFull", 999, "Ann Other", 3, "text\r\r\r\r\r\r\rs\r",
                            "The wall is full!  No more boards can be saved.", 22, 18, 3},
                    Refusal{"Abort", 2, "Ann Other", 3, "text\rmore\r\r\r\r\r\rx\ra\r", nullptr, 0, 0, 0}),
    [](const testing::TestParamInfo<Refusal>& p) { return std::string(p.param.name); });

TEST_F(Writer, WallFullShowsSavingFirstThenTheRefusal) {
  std::string wall;
  for (int n = 1; n <= 999; ++n) wall += Board(n, "Ann Other");
  dir.Write("TACKWALL.DAT", wall);
  DoorSession& s = Remote();
  h.line->Wait(1).Receive("x\r\r\r\r\r\r\rs\r");
  WriteBoard(s, a);
  EXPECT_NE(h.line->Sent().find(E("[16;54f") + E("[1;37;40m") + "1000" + E("[0m")), std::string::npos);
  EXPECT_NE(h.line->Sent().find(HeldBytes("Saving board...", 21, 34, false) +
                                HeldBytes("The wall is full!  No more boards can be saved.", 22, 18, true)),
            std::string::npos);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), "");
}

TEST_F(Writer, HangUpWhileSavingKeepsTheCountInStepWithTheWall) {
  // Nine boards of the caller's: the tenth is saved, the caller hangs up
  // while "Saving board..." is held, and the session ends at the next step.
  std::string wall;
  for (int n = 1; n <= 9; ++n) wall += Board(n, "Jane Caller", {"board " + Num(n)});
  dir.Write("TACKWALL.DAT", wall);
  dir.Write("PLAYERS.DAT", Caller("Jane Caller", "4", 9, "01-02-1995"));
  DoorSession& s = Remote();
  h.line->Wait(1).Receive("tenth\r\r\r\r\r\r\rs\r").Wait(1).HangUp();
  EXPECT_EQ(h.Ends([&] { WriteBoard(s, a); }), 0);
  EXPECT_NE(h.line->Sent().find("Saving board..."), std::string::npos);
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), wall + Board(10, "Jane Caller", {"tenth"}));
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("Jane Caller", "4", 10));
}

TEST_F(Writer, ANameWithControlBytesIsStoredWithoutThem) {
  // The drop file's name is shown to every later viewer: none of its control
  // bytes is stored, and an older record of the caller written with them is
  // found and written again without them.
  const std::string hostile = "EV\x1b[2J\x1b]0;pwn\a\x0eX";
  dir.Write("PLAYERS.DAT", Caller("Ann Other", "0", 0) + Caller("EV\x1b[2J\x1b]0;pwn\aX", "3", 1, "01-02-1995"));
  DoorSession& s = h.Remote();
  s.caller.UserName = hostile;
  ReadSetup(a);
  FindCaller(a, s);
  EXPECT_EQ(a.CallerRecordNumber, 2);
  h.line->Wait(1).Receive("text\r\r\r\r\r\r\rs\r");
  WriteBoard(s, a);
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), Board(1, "EV[2J]0;pwnX", {"text"}));
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), Caller("Ann Other", "0", 0) + Caller("EV[2J]0;pwnX", "3", 1));
  EXPECT_EQ(h.line->Sent().find("\x1b]"), std::string::npos);
}

// The session ends (the sysop's F8) while the caller types or before S.
class WriterEnds : public BoardSession, public testing::WithParamInterface<const char*> {};

TEST_P(WriterEnds, WritesNothing) {
  Keys(std::string("\r|w|") + GetParam());
  h.keys->Press(pf::key::kF8);
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(dir.Read("TACKWALL.DAT"), "");
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), "");  // created empty by the first open, nothing written
}

INSTANTIATE_TEST_SUITE_P(Writer, WriterEnds, testing::Values("Half a li", "1\r2\r3\r4\r5\r6\r7\r", "1\r\r\r\r\r\r\rs"));

}  // namespace
}  // namespace tw::test
