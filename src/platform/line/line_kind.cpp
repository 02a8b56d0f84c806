// What kind of descriptor the caller's line is, as the door reports it.
#include <stdlib.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/line/line.h"

namespace pf {

std::string LineKind(const Line& line) {
  if (!line.Protocol().empty()) return std::string(line.Protocol());
  const std::vector<int> fds = line.Descriptors();
  if (fds.empty()) return "none";
  struct stat st {};
  if (fstat(fds.front(), &st) != 0) return "none";
  if (S_ISSOCK(st.st_mode)) return "socket";
  if (S_ISFIFO(st.st_mode)) return "pipe";
  if (S_ISCHR(st.st_mode) && isatty(fds.front())) {
    // A pty's slave has a pty number; a serial port has none.
    char name[64];
    if (ptsname_r(fds.front(), name, sizeof name) == 0 || ttyname_r(fds.front(), name, sizeof name) == 0) {
      if (std::string_view(name).starts_with("/dev/pts/")) return "pty";
    }
    return "tty";
  }
  return "file";
}

}  // namespace pf
