// The picture the wall tools' exports paint of a board is the viewer's
// screen of that board, cell for cell (character and colours; a blank shows
// only its background), but for the command prompt, which the picture leaves
// blank on black.
#include "wall/wall_picture.h"

#include "board/store.h"
#include "session/board_session.h"

namespace tw::test {
namespace {

class WallPicture : public BoardSession {};

TEST_F(WallPicture, IsTheViewersBoardWithoutTheCommandPrompt) {
  const std::string second = Board(2, "Bo Peep", {"\xc9\xcd\xcd\xbb two", "\xc8\xcd\xcd\xbc", "", "", "", "", "last"});
  dir.Write("TACKWALL.DAT", Board(1, "Ann Other", {"one"}) + second);
  Keys("\r|vbn\r#q\r|q\r");
  ASSERT_EQ(Run(), 0);
  const pf::LocalScreen& viewer = Snap("first");
  ASSERT_EQ(Cells(viewer, 16, 28, 12), "Command: [ ]");
  ASSERT_EQ(Cells(viewer, 16, 54, 6), "2 of 2");

  wall::Painter painter;
  painter.Draw({2, second, DecodeBoardRecord(second)}, 2, true);
  const auto seen = [](pf::Cell c) {
    int fg = 0, bg = 0;
    pf::UnpackAttribute(c.attr, fg, bg);
    return c.ch == ' ' ? std::pair(int(c.ch), bg) : std::pair(int(c.ch), int(c.attr));
  };
  int prompt_cells = 0;
  for (int row = wall::kPictureTop; row <= wall::kPictureBottom; ++row) {
    for (int col = wall::kPictureLeft; col <= wall::kPictureRight; ++col) {
      const bool prompt = row == 16 && col >= 28 && col <= 39;
      const pf::Cell expected = prompt ? pf::Cell{' ', pf::PackAttribute(7, 0)} : viewer.At(row, col);
      EXPECT_EQ(seen(painter.At(row, col)), seen(expected)) << row << "," << col;
      prompt_cells += prompt && seen(viewer.At(row, col)) != seen(expected);
    }
  }
  EXPECT_EQ(prompt_cells, 10);  // the characters of "Command: [ ]" other than its blanks
}

}  // namespace
}  // namespace tw::test
