/*
 * Maps a few errno values to fixed wording and takes strerror's text for the rest.
 */
#include "platform/files/errno_cause.h"

#include <cerrno>
#include <cstring>

namespace pf {

std::string ErrnoCause(int err) {
  switch (err) {
    case EACCES:
    case EPERM:
      return "permission denied";
    case ENOENT:
      return "no such file";
    case EBADF:
      return "not open";
    case ECONNREFUSED:
      return "connection refused";
    case ETIMEDOUT:
      return "timed out";
    default:
      break;
  }
  // Copied first, since strerror's own buffer must not be modified.
  std::string said = std::strerror(err);
  // Only a leading ASCII capital changes ('N' becomes 'n'); empty text stays empty.
  if (!said.empty() && said[0] >= 'A' && said[0] <= 'Z') said[0] = static_cast<char>(said[0] - 'A' + 'a');
  return said;
}

}  // namespace pf
