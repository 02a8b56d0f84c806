// The words of a wall command, read into what they ask for.
#pragma once

#include <optional>
#include <stdexcept>
#include <string>
#include <vector>

namespace tw::wall {

// Bad input: the command cannot run, and nothing is changed. The message
// says why, for standard error.
class InputError : public std::runtime_error {
 public:
  using std::runtime_error::runtime_error;
};

enum class Command { kHelp, kList, kShow, kErase, kCallers, kExport, kCheck, kNet };
// The network's words: net list, show N, hide N, block ADDRESS, status.
enum class NetVerb { kNone, kList, kShow, kHide, kBlock, kStatus };
enum class Format { kJson, kHtml, kAnsi };

struct Args {
  Command command = Command::kHelp;
  std::string setup;  // --setup PATH; empty: SETUP.DAT in the current directory
  bool cp437 = false;
  std::optional<std::string> owner;  // list and erase: the name as code page 437
  std::string owner_typed;           // and as typed, for messages
  Format format = Format::kJson;     // export
  bool repair = false;               // check
  std::vector<int> numbers;          // show and erase, in the order typed; net show and hide
  NetVerb net = NetVerb::kNone;
  std::string address;  // net block
};

// Board numbers past any wall (the number field holds three digits) are
// read as this.
constexpr int kPastAnyWall = 1000000;

// Options may come before or after the command word; "--name VALUE" and
// "--name=VALUE" are the same. Throws InputError.
Args ParseArgs(const std::vector<std::string>& words);

// The usage text, for help and after a bad command line.
extern const char kUsage[];

}  // namespace tw::wall
