// Pieces of the sysop's status rows that the input loop's key table uses.
#pragma once

#include "door/session.h"

namespace tw {

void DrawSysopHelpRows(DoorSession& s);
// F9: the local screen switched off (cleared, cursor hidden) or on again.
void ToggleLocalDisplay(DoorSession& s);

}  // namespace tw
