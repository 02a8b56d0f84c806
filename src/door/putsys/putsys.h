// The drop-file write-back, one writer per format.
#pragma once

#include "door/session.h"

namespace tw {

// Writes the drop file back in the format it was read (DropKind); false for
// a kind no writer knows.
bool WriteDropFileBack(DoorSession& s);

}  // namespace tw
