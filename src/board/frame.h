// The pieces the board screens share: the board frame of the viewer and
// the writer, the viewer's sub-menu over the main menu, and the one-line
// messages they hold on screen.
#pragma once

#include <array>
#include <string>
#include <string_view>

#include "board/state.h"
#include "door/session.h"

namespace tw {

// The frame's text area: seven rows of 50 columns from here.
constexpr int kBoardTextRow = 8, kBoardTextCol = 16;

// Rows 4-20 on a cleared screen: the text area rows 8-14 columns 16-65,
// the command cell at row 16 column 38, the board number from row 16
// column 54, the owner's name bar on row 18 (columns 28-49). Without
// command_prompt, "Command: [ ]" (row 16, columns 28-39) is left off: a
// picture of the board for elsewhere has nobody to answer it, and those
// cells stay as the cleared screen holds them.
void DrawBoardFrame(DoorSession& s, bool command_prompt = true);
// The frame's command line: one letter and Enter in the cell at row 16,
// column 38, read again at the same place until it is one of `letters`
// (upper case; the letter may be typed in either). Returns it as typed.
std::string ReadFrameCommand(DoorSession& s, std::string_view letters);
// A board on the frame as the viewer shows it: its seven lines (all 50
// characters) in the text area, "number of count" after "Board:", and with
// show_owner the owner's name (trimmed) centred on the name bar. A board
// from the network (origin: the BBS it came from) names its BBS there as
// well, always (NetOwnerRow). The row is first wiped with `wipe` blanks,
// centred: the bar's 30 on a wall of this BBS alone, kNetOwnerRowWidth in
// a view with network boards, whose rows are longer.
void ShowBoardOnFrame(DoorSession& s, const std::array<std::string, 7>& lines, int number, int count,
                      std::string_view owner, bool show_owner, std::string_view origin = {}, int wipe = 30);
// The owner row of a network board: "OWNER of BBS", or "from BBS" when the
// set-up leaves owners' names off, at most kNetOwnerRowWidth characters
// (the BBS name cut to fit), which centred stay on the frame's brown row
// (columns 9-70).
constexpr int kNetOwnerRowWidth = 62;
std::string NetOwnerRow(std::string_view owner, std::string_view bbs, bool show_owner);
// SETUP.DAT asks for the owner's name under each board.
bool ShowsOwnerName(const BoardAppState& a);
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
