// Command words: a command line that is one of these words (with the
// arguments the word takes) runs that command instead of a door session.
// Every other command line is a door session's, read as the door reads its
// command tail.
#pragma once

#include <optional>

namespace tw {

// The exit code of the command word the command line names, or nothing when
// it names none and the door is to start.
std::optional<int> RunCommandWord(int argc, char** argv);

}  // namespace tw
