// The pieces the board screens share: the board frame of the viewer and
// the writer, the viewer's sub-menu over the main menu, and the one-line
// messages they hold on screen.
#pragma once

#include <string_view>

#include "door/session.h"

namespace tw {

// Rows 4-20 on a cleared screen: the text area rows 8-14 columns 16-65,
// the command cell at row 16 column 38, the board number from row 16
// column 54, the owner's name bar on row 18 (columns 28-49).
void DrawBoardFrame(DoorSession& s);
// Rows 8-15 over the main menu's left border; its answer cell is row 13,
// column 15.
void DrawViewMenu(DoorSession& s);
// Rows 8-15, columns 1-21: takes the sub-menu away and puts the main
// menu's left border back.
void RestoreMenuBorder(DoorSession& s);

// A one-line message in Foreground 13 at row and column (a bell with it
// when bell is 1), held for the given seconds, then overwritten with as
// many blanks.
void HoldMessage(DoorSession& s, std::string_view text, int row, int col, int bell, int seconds);

}  // namespace tw
