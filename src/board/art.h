// The application's pictures: the title, the main menu and the closing box.
#pragma once

#include "door/session.h"

namespace tw {

void DrawTitleArt(DoorSession& s);    // rows 1-16, on a cleared screen
void DrawMainMenu(DoorSession& s);    // rows 3-21
void DrawExitScreen(DoorSession& s);  // rows 7-17, on a cleared screen

}  // namespace tw
