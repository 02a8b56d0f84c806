// The run-time error log, DFRAME.ERR in the current directory.
#pragma once

#include <string_view>

#include "door/session.h"

namespace tw {

// The text the error trap shows for a run-time error number.
const char* ErrorText(int number);
// Appends "RovaRiduv: ERROR # <n> <joint><location> ON mm-dd-yyyy AT hh:mm:ss";
// the trap's joint is " in Line", DoorShutdown's " AT LINE ".
void AppendErrorLog(DoorSession& s, int number, int32_t location, std::string_view joint);

}  // namespace tw
