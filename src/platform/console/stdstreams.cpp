/*
 * Asks isatty about descriptor 1; a closed descriptor gives false.
 */
#include "platform/console/stdstreams.h"

#include <unistd.h>

namespace pf {

bool StandardOutputIsTerminal() { return ::isatty(STDOUT_FILENO) == 1; }

}  // namespace pf
