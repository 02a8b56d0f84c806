// What a failed system call said, in the words of a failure line: the
// cause that follows what failed ("device unavailable: permission denied").
#pragma once

#include <string>

namespace pf {

// EACCES and EPERM "permission denied", ENOENT "no such file", EBADF "not
// open", ECONNREFUSED "connection refused", ETIMEDOUT "timed out"; any other
// errno as the system names it, begun in lower case ("no such device or
// address").
std::string ErrnoCause(int err);

}  // namespace pf
