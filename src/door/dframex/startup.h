// Start-up pieces shared with the session end.
#pragma once

#include <optional>
#include <string>
#include <string_view>
#include <vector>

#include "door/session.h"

namespace tw {

// The command tail as the door reads it: leading blanks removed, a-z upper
// case, ended at the first CR or NUL, and without --drop and its path.
std::string DoorCommandTail(const DoorSession& s);
// The drop file's path from the command line (--drop PATH or --drop=PATH),
// which line 1 of the configuration file then stands aside for.
std::optional<std::string> DropPathArgument(const DoorSession& s);

// A command line split into --drop's path (the last one given, when any)
// and the rest, whose words are joined by one blank when --drop was there
// and left as they were otherwise. Each argument is read as words, so a tail
// given as one argument ("door.cfg /FD --drop x") reads as the same tail given
// word by word; only an argument after a --drop that ends its own is taken
// whole, blanks and all, as the path.
struct DropSwitch {
  std::string tail;
  std::optional<std::string> path;
};
DropSwitch SplitDropSwitch(const std::vector<std::string>& arguments);
// The same of a tail given as one argument.
DropSwitch SplitDropSwitch(const std::string& tail);
// The drop path from line 1 (or --drop): trimmed, upper case, the tokens
// %PCBDRIVE%, %PCBDIR%, %PCBNODE% and %WCNODEID% each replaced at its first
// place by its variable, then every other %NAME% by the variable NAME
// (empty when unset). Values go in as they are.
std::string PrepareDropPath(const DoorSession& s, std::string_view line);
// The variables of the line that PrepareDropPath puts in empty, as written
// ("%SBBSNNUM%"), in order, each once.
std::vector<std::string> EmptyDropPathVariables(const DoorSession& s, std::string_view line);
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
