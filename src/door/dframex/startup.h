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
// Opens the caller's line as the session says (port, interrupt line, FOSSIL
// mode); in FOSSIL mode a driver that does not answer with its signature is
// reported on both screens, held 5 seconds. Start-up and the re-opening of
// an idle line both use it.
void DoorOpenLine(DoorSession& s);
// Fills the session from the drop file DropPath names; false when the name
// matches no known format. port_line and node_line are the configuration
// file's lines 5 and 6 (empty when missing), which only GTUSER.BBS uses.
bool ReadDropFileByName(DoorSession& s, const std::string& port_line, const std::string& node_line);

}  // namespace tw
