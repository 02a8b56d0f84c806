// The application's screens behind the main menu's choices.
#pragma once

#include "board/state.h"
#include "door/session.h"

namespace tw {

// V: the viewer; true when boards were viewed (the menu is redrawn in full),
// false when there were none or its sub-menu was quit.
bool ViewBoards(DoorSession& s, BoardAppState& a);
void WriteBoard(DoorSession& s, BoardAppState& a);  // W
void EraseBoard(DoorSession& s, BoardAppState& a);  // E
void ShowSysopMessage(DoorSession& s);              // M
void ShowInstructions(DoorSession& s);              // I

}  // namespace tw
