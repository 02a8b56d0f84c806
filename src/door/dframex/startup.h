// Start-up pieces shared with the session end.
#pragma once

#include <string>

#include "door/session.h"

namespace tw {

// The command tail as the door reads it: leading blanks removed, a-z upper
// case, ended at the first CR or NUL.
std::string DoorCommandTail(const DoorSession& s);
// LOCAL stands as a word of the command line (not merely inside a path such
// as /usr/local/...).
bool IsLocalCommandLine(const DoorSession& s);
// Fills the session from the drop file DropPath names; false when the name
// matches no known format.
bool ReadDropFileByName(DoorSession& s, const std::string& config_path);

}  // namespace tw
