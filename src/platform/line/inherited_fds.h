// The descriptors the door was started with. A BBS hands the caller's
// connection over when it starts the door, so a descriptor that a drop file
// or TACKWALL_COM<n> names as the line must be one of them; every other open
// descriptor is one the door opened for itself (the hang-up pipe, the attach
// socket and its wait, the console's terminal, a file being read) and is
// never taken for the caller's line.
#pragma once

namespace pf {

// Notes which descriptors are open now, and which file each one is. The
// real machine does this first, before the door opens anything of its own.
void NoteInheritedDescriptors();

// True when fd is open and the door opened it itself: it was not open when
// the note was taken, or it is another file by now (a number closed and
// used again). Before any note was taken no descriptor counts as the door's.
bool OpenedByTheDoor(int fd);

}  // namespace pf
