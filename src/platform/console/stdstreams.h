// The program's standard streams as the system hands them over.
#pragma once

namespace pf {

// True when standard output is a terminal (not a file or a pipe).
bool StandardOutputIsTerminal();

}  // namespace pf
