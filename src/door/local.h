// The local screen as the kit drives it: console-device writes and plain
// printing in the text window.
#pragma once

#include <string_view>

#include "door/session.h"

namespace tw {

// Writes text to the console device followed by a line end. The line end
// moves to the next row without scrolling the text window, as the console
// device did beneath the status rows.
void ConsoleWriteLine(DoorSession& s, std::string_view text);
// Prints text and a line end at the local cursor; the line end scrolls the
// text window at its last row.
void LocalPrintLine(DoorSession& s, std::string_view text);

}  // namespace tw
