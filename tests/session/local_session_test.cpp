// A whole local session on fakes: the title, the menu, the sysop's keys and
// the way out, checked on the emulated local screen.
#include <gtest/gtest.h>

#include "board/app.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

// Row and column count from 1 as on the screen, while the row's text counts from 0, hence the `col
// - 1`: column 28 with length 28 gives columns 28 to 55.
std::string Cells(const pf::LocalScreen& scr, int row, int col, int len) {
  return scr.RowText(row).substr(col - 1, len);
}

class LocalSession : public testing::Test {
 protected:
  // Every run needs SETUP.DAT: without it a LOCAL start ends in the error trap with "file not
  // found" before any title is shown.
  void SetUp() override { dir.Write("SETUP.DAT", "\r\nname\r\n\r\n\r\n"); }
  // Call it after the whole key script is queued, since the session runs to its end inside this
  // call. A result of 0 does not prove an orderly run, because the error trap returns 0 too; the
  // screen checks that follow have to show it.
  int Run() {
    h.machine.command_tail = "LOCAL";
    return RunBoardProgram(h.machine);
  }
  TempDir dir;
  Harness h;
};

TEST_F(LocalSession, TitleScreenAndStatusRows) {
  // Each Snap is a step in the key script, so "title" is captured before the Enter that leaves
  // that screen. At the end, `q` opens the closing box and the last Enter answers its pause.
  h.keys->Snap("title").Type("\r").Snap("menu").Type("q\r");
  ASSERT_EQ(Run(), 0);
  const pf::LocalScreen& t = h.keys->Snapshot("title");
  EXPECT_EQ(Cells(t, 1, 28, 28), "Have something to advertise?");
  EXPECT_EQ(t.At(1, 28).attr, pf::PackAttribute(13, 0));
  EXPECT_EQ(Cells(t, 16, 29, 23), "Put it on the Tackwall!");
  EXPECT_EQ(Cells(t, 4, 54, 11), "Version 2.2");
  EXPECT_EQ(Cells(t, 23, 26, 27), " Press (ENTER) to Continue ");
  // The text starts at column 26 with a blank, which puts the parentheses at columns 33 and 39 and
  // the E of ENTER at 34; the word has its own colour.
  EXPECT_EQ(t.At(23, 33).attr, pf::PackAttribute(12, 0));
  EXPECT_EQ(t.At(23, 34).attr, pf::PackAttribute(31, 0));
  EXPECT_EQ(t.At(23, 39).attr, pf::PackAttribute(12, 0));

  // Row 24: node, speed and name, the centred title, minutes used, logon time.
  EXPECT_EQ(Cells(t, 24, 1, 2), "1 ");
  EXPECT_EQ(t.At(24, 1).attr, pf::PackAttribute(14, 4));
  EXPECT_EQ(Cells(t, 24, 3, 13), "(LOCAL) SysOp");
  EXPECT_EQ(t.At(24, 3).attr, pf::PackAttribute(0, 7));
  EXPECT_EQ(Cells(t, 24, 29, 21), "Tackwall  Version 2.2");
  EXPECT_EQ(Cells(t, 24, 71, 3), "  0");
  EXPECT_EQ(Cells(t, 24, 75, 5), "14:05");
  // Row 25.
  EXPECT_EQ(Cells(t, 25, 1, 80), "G (051796)    Sec(0)=0    Times On= 1   Up:Dn=0:0          HOME=Help  999 14:05 ");

  const pf::LocalScreen& m = h.keys->Snapshot("menu");
  EXPECT_EQ(Cells(m, 17, 29, 21), "Make your selection: ");
  EXPECT_EQ(Cells(m, 17, 50, 3), "[ ]");
  EXPECT_EQ(m.At(17, 51).attr, pf::PackAttribute(0, 7));
  EXPECT_EQ(Cells(m, 7, 33, 16), "M a i n  M e n u");
  EXPECT_EQ(m.At(7, 33).attr, pf::PackAttribute(9, 7));
  EXPECT_EQ(Cells(m, 9, 29, 15), "[V]iew Tackwall");
  EXPECT_EQ(m.At(9, 29).attr, pf::PackAttribute(4, 7));
  EXPECT_EQ(m.At(9, 30).attr, pf::PackAttribute(11, 7));
  EXPECT_EQ(m.At(9, 32).attr, pf::PackAttribute(14, 7));
  EXPECT_EQ(Cells(m, 14, 29, 22), "[Q]uit back to the BBS");
  // The cursor waits between the brackets: the prompt fills columns 29 to 49, "[ ]" takes 50 to
  // 52, so the input cell is 51.
  EXPECT_EQ(m.CursorRow(), 17);
  EXPECT_EQ(m.CursorCol(), 51);
}

TEST_F(LocalSession, SysopKeysAtTheMenu) {
  // The pause flushes the keys typed ahead of it; the snapshot mark holds
  // the rest back until the menu reads them.
  h.keys->Type("\r").Snap("menu").Press(pf::key::kUp).Snap("up").Press(pf::key::kHome).Snap("help");
  h.keys->Press(pf::key::kF3).Snap("f3").Press(pf::key::kHome).Snap("back").Type("Q\r");
  ASSERT_EQ(Run(), 0);
  // One Up adds five minutes to the 999 a local session starts with. The number ends at column 73,
  // so its fourth digit takes column 70, blank until then.
  EXPECT_EQ(Cells(h.keys->Snapshot("up"), 25, 70, 4), "1004");
  const pf::LocalScreen& help = h.keys->Snapshot("help");
  EXPECT_EQ(Cells(help, 24, 1, 80),
            "1  \x18 = Add Time     \x19 = Subtract Time     \x1a = Add Level     \x1b = Subtract Level  ");
  EXPECT_EQ(Cells(help, 25, 1, 80), "  F3=Print[N]  F4=Page[N]  F5=Shell  F7=Alarm[N]  F8=Dump  F9=Display  F10=Chat ");
  // Column 12 is the letter inside "F3=Print[N]"; F3 is pressed while the help rows are up, and
  // the flag changes in place.
  EXPECT_EQ(Cells(h.keys->Snapshot("f3"), 25, 12, 1), "Y");
  // A second HOME puts the ordinary status row back.
  EXPECT_EQ(Cells(h.keys->Snapshot("back"), 25, 60, 9), "HOME=Help");
}

TEST_F(LocalSession, QuitShowsTheClosingBoxThenReturnsToDos) {
  h.keys->Type("\r").Type("xz7").Snap("ignored").Type("q").Snap("exit").Type("\r");
  ASSERT_EQ(Run(), 0);
  EXPECT_EQ(Cells(h.keys->Snapshot("ignored"), 17, 51, 1), " ");  // invalid keys leave the prompt
  const pf::LocalScreen& e = h.keys->Snapshot("exit");
  EXPECT_EQ(Cells(e, 9, 30, 22), "Thank you for playing!");
  EXPECT_EQ(e.At(9, 30).attr, pf::PackAttribute(14, 7));
  EXPECT_EQ(Cells(e, 17, 19, 1), "\xdf");
  EXPECT_EQ(e.At(17, 19).attr, pf::PackAttribute(8, 0));
  EXPECT_EQ(Cells(e, 23, 26, 27), " Press (ENTER) to Continue ");
  const pf::LocalScreen& end = h.keys->Painted();
  bool found = false;
  // `rfind` from position 0 matches only at the start of a row. Every row is tried, so the check
  // does not depend on where the cursor stood when the door ended.
  for (int r = 1; r <= 25; ++r) found = found || end.RowText(r).rfind("Returning you to DOS", 0) == 0;
  EXPECT_TRUE(found);
  EXPECT_TRUE(h.keys->closed_);
  EXPECT_EQ(dir.Read("PLAYERS.DAT"), "");  // the first open creates it; a caller who only looked leaves no record
}

}  // namespace
}  // namespace tw::test
