#include "door/putsys/putsys.h"

namespace tw {

// Writers land with the session-end work.
bool WriteDropFileBack(DoorSession& s) { return s.DropKind == 9; }

}  // namespace tw
