// SETUP.DAT: the door's own set-up, four text lines in the current directory.
#pragma once

#include <string>
#include <string_view>

#include "board/state.h"

namespace tw {

// Reads SETUP.DAT from the current directory: exactly four lines (lines after
// the fourth are ignored). DataPath is line 1 trimmed; ShowOwnerName is line 4
// trimmed, "Y" when that is empty; lines 2 and 3 are read and not used. Then
// the three data-file paths are DataPath + the file's name, no separator
// added, with one exception: a DataPath that names an existing directory
// without a separator at its end is that directory (a separator is added),
// unless data files by names that begin with it are there already
// ("/srv/wallTACKWALL.DAT" for "/srv/wall"), which are kept. A missing
// file throws pf::DosError 53, a file of fewer than four lines 62 (input
// past end); the state is left as it was in both cases. The answer is what
// the sysop should be told of how line 1 was taken, when it was taken as a
// directory or kept as it is in spite of naming one; empty otherwise.
std::string ReadSetup(BoardAppState& a);

// The same for a set-up file elsewhere, as the door running in the directory
// `node_dir` (ending in a separator) would read it there: a DataPath that
// does not start at the root (after an optional drive letter) is taken from
// that directory, so node_dir is put in front of it (a drive letter before
// a relative path is dropped, as every DOS-style name drops it).
std::string ReadSetupFile(BoardAppState& a, std::string_view setup_file, std::string_view node_dir);

}  // namespace tw
