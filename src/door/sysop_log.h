// The door's lines in the sysop's log (the machine's pf::EventLog: the
// system log, or the file TACKWALL_LOG names), one per event:
//
//   node 3 start: caller "JANE DOE", line pty, drop file /srv/bbs/node3/DOOR.SYS
//   node 3 note: /srv/bbs/node3/DOOR.SYS has 30 lines of the 52 of its kind; the missing ones read as empty or 0
//   node 3 failure: /srv/tackwall/data/PLAYERS.DAT: permission denied (error 70)
//   node 3 end: caller "JANE DOE", line pty, error 70
//
// "node N " once the node is known. What they hold is what the failure
// line and the status rows show: never the caller's password nor anything
// else of a drop file's contents but the caller's name.
#pragma once

#include <string>
#include <string_view>

#include "door/session.h"

namespace tw {

// The line as the log and tackwall --nodes name it: "local" for a local
// session, else pty, tty, socket, pipe, telnet, file (or none), with
// "stdio " in front under /FD.
std::string DoorLineKind(const DoorSession& s);
// Puts the session's node in front of the log's lines from now on.
void DoorLogNode(DoorSession& s);
// The start, once the start-up has opened the line (or found the session
// local): the caller, the line and the drop file.
void DoorLogStart(DoorSession& s);
// The end of a session whose start was logged, and how it ended ("the
// caller quit", "carrier lost", "error 53").
void DoorLogEnd(DoorSession& s, std::string_view how);
// Something the sysop should know that does not stop the door.
void DoorLogNote(DoorSession& s, std::string_view note);
// A failure that does not end the door through the error trap.
void DoorLogFailure(DoorSession& s, std::string_view text);
// Notes the failure line the sysop is told at the end ("tackwall: " + text)
// and logs it at once as a failure.
void DoorSetFailure(DoorSession& s, std::string_view text);

}  // namespace tw
