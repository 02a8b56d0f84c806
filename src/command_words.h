// Command words: a command line that is one of these words (with the
// arguments the word takes) runs that command instead of a door session.
// A first word that begins with "--" and is none of the door's is a usage
// error. Every other command line is a door session's, read as the door
// reads its command tail.
#pragma once

#include <optional>
#include <string>

namespace tw {

// The exit code of the command word the command line names, or nothing when
// it names none and the door is to start.
std::optional<int> RunCommandWord(int argc, char** argv);

// The command forms, as --help begins with them (lines without a final line end).
std::string UsageSynopsis();

}  // namespace tw
