// The local screen as the kit drives it: console-device writes and plain
// printing in the text window.
#pragma once

#include <string_view>

#include "door/session.h"

namespace tw {

// Writes text to the console device followed by a line end (which, like all
// console-device output, ignores the text window).
void ConsoleWriteLine(DoorSession& s, std::string_view text);
// Prints text and a line end at the local cursor; the line end scrolls the
// text window at its last row.
void LocalPrintLine(DoorSession& s, std::string_view text);
// The whole local screen cleared, a bell, and "ERROR!" in block letters from
// row 8, column 20, in blinking bright white on red: the start of every
// failure screen.
void ShowErrorLetters(DoorSession& s);

}  // namespace tw
