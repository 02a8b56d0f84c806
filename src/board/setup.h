// SETUP.DAT: the door's own set-up, four text lines in the current directory.
#pragma once

#include "board/state.h"

namespace tw {

// Reads SETUP.DAT from the current directory: exactly four lines (lines after
// the fourth are ignored). DataPath is line 1 trimmed; ShowOwnerName is line 4
// trimmed, "Y" when that is empty; lines 2 and 3 are read and not used. Then
// the three data-file paths are DataPath + the file's name, no separator
// added. A missing file throws pf::DosError 53, a file of fewer than four
// lines 62 (input past end); the state is left as it was in both cases.
void ReadSetup(BoardAppState& a);

}  // namespace tw
