/*
 * Turns the words after --wall into one Args, or throws an InputError that says what is wrong.
 * ParseArgs makes two passes of judgement: a loop takes each word as an option, the command, a net
 * verb, a number or an address, and the checks after it refuse combinations that do not belong
 * together. Those checks wait for the end because an option may stand on either side of the
 * command. Reader holds the place in the list, and the small lookup functions turn single words
 * into enum values and board numbers.
 */
#include "wall/wall_args.h"

#include <string_view>

#include "door/text.h"
#include "wall/wall_out.h"

namespace tw::wall {

// The extern declaration in wall_args.h gives this array external linkage; without that header a
// const at namespace scope would be private to this file.
const char kUsage[] =
    "Usage: tackwall --wall COMMAND [ARGS] [--setup PATH] [--cp437]\n"
    "\n"
    "  list [--owner NAME]         one line per board: number, owner, first line\n"
    "  show N...                   each board's seven lines and its owner\n"
    "  erase N...                  erase boards by their numbers now\n"
    "  erase --owner NAME          erase every board of one caller\n"
    "  callers                     the caller records\n"
    "  export --format json|html|ansi\n"
    "                              the whole wall on standard output\n"
    "  check [--repair]            report (and mend) what is wrong in the files\n"
    "  net list                    the boards from the network, with their origin\n"
    "  net show N...               each one's seven lines, owner, BBS and MSGID\n"
    "  net hide N...               take network boards off this BBS's wall only\n"
    "  net block ADDRESS           refuse every board from one FTN address\n"
    "  net status                  the network's settings, boards, and posts not yet scanned\n"
    "  help                        this text\n"
    "\n"
    "  --setup PATH   the SETUP.DAT to use (a file, or the node directory holding it)\n"
    "  --cp437        code page 437 bytes instead of UTF-8 when output is not a terminal\n";

namespace {

struct Word {
  std::string_view name;
  Command command;
};
constexpr Word kCommands[] = {
    {"help", Command::kHelp},   {"list", Command::kList},       {"show", Command::kShow},
    {"erase", Command::kErase}, {"callers", Command::kCallers}, {"export", Command::kExport},
    {"check", Command::kCheck}, {"net", Command::kNet},
};

struct NetWord {
  std::string_view name;
  NetVerb verb;
};
// NetVerb::kNone has no word here, so in Args it can only mean that no verb has been read yet.
constexpr NetWord kNetVerbs[] = {{"list", NetVerb::kList},
                                 {"show", NetVerb::kShow},
                                 {"hide", NetVerb::kHide},
                                 {"block", NetVerb::kBlock},
                                 {"status", NetVerb::kStatus}};

NetVerb NetVerbNamed(std::string_view word) {
  for (const NetWord& w : kNetVerbs)
    if (w.name == word) return w.verb;
  // The match is exact and heeds case: "List" ends here. A new verb needs its row in the table and
  // its name in this message and the one in ParseArgs.
  throw InputError("unknown net command '" + std::string(word) + "' (list, show, hide, block or status)");
}

Command CommandNamed(std::string_view word) {
  for (const Word& w : kCommands)
    if (w.name == word) return w.command;
  throw InputError("unknown command '" + std::string(word) + "'");
}

// Signs, blanks and the empty word all fail, so BoardNumber never takes "" for 0.
bool AllDigits(std::string_view s) {
  if (s.empty()) return false;
  for (char c : s)
    if (c < '0' || c > '9') return false;
  return true;
}

int BoardNumber(std::string_view word) {
  if (!AllDigits(word)) throw InputError("'" + std::string(word) + "' is not a board number");
  int n = 0;
  for (char c : word) {
    n = n * 10 + (c - '0');
    // Stopping here keeps n from overflowing however many digits are typed: n is at most 999999
    // before a step, so at most 9999999 after it. "007" gives 7, and "0" passes as 0, since the
    // size of the wall is not known here.
    if (n >= kPastAnyWall) return kPastAnyWall;
  }
  return n;
}

Format FormatNamed(std::string_view word) {
  if (word == "json") return Format::kJson;
  if (word == "html") return Format::kHtml;
  if (word == "ansi") return Format::kAnsi;
  throw InputError("unknown export format '" + std::string(word) + "' (json, html or ansi)");
}

// Reads the words one by one; an option's value is the rest of its word
// after "=", or the next word.
class Reader {
 public:
  // Keeps a reference, and Next returns views into the same strings, so the vector must outlive
  // the reader and its views.
  explicit Reader(const std::vector<std::string>& words) : words_(words) {}
  bool Done() const { return i_ >= words_.size(); }
  // Checks no bound: call Done first.
  std::string_view Next() { return words_[i_++]; }
  std::string Value(std::string_view option, std::string_view word) {
    // Cuts at the first "=", so "--owner=A=B" gives "A=B" and "--owner=" gives an empty value,
    // which the caller has to judge. Without "=", the next word is taken whatever it is, even one
    // that starts with "--".
    size_t eq = word.find('=');
    if (eq != std::string_view::npos) return std::string(word.substr(eq + 1));
    if (Done()) throw InputError(std::string(option) + " needs a value");
    return std::string(Next());
  }

 private:
  const std::vector<std::string>& words_;
  size_t i_ = 0;
};

bool IsOption(std::string_view word, std::string_view option) {
  // The character after the name must be "=", so "--ownership" is not taken for "--owner". The
  // size is tested first to keep the index inside the word.
  return word == option || (word.starts_with(option) && word.size() > option.size() && word[option.size()] == '=');
}

// The message is built at each call, wrong or not. The first refusal that holds is the one the
// user sees.
void Refuse(bool wrong, const std::string& why) {
  if (wrong) throw InputError(why);
}

}  // namespace

Args ParseArgs(const std::vector<std::string>& words) {
  Args args;
  // Args starts out as help in JSON format, so its own values cannot tell whether a command or
  // format was typed; these flags can.
  bool have_command = false, have_format = false;
  Reader r(words);
  while (!r.Done()) {
    std::string_view word = r.Next();
    if (IsOption(word, "--setup")) {
      args.setup = r.Value("--setup", word);
      Refuse(args.setup.empty(), "--setup needs a path");
    } else if (word == "--cp437") {
      args.cp437 = true;
    } else if (IsOption(word, "--owner")) {
      args.owner_typed = r.Value("--owner", word);
      args.owner = TypedToCp437(args.owner_typed);
    } else if (IsOption(word, "--format")) {
      args.format = FormatNamed(r.Value("--format", word));
      have_format = true;
    } else if (word == "--repair") {
      args.repair = true;
    } else if (word == "--help" || word == "-h") {
      // Asked for anywhere, help is all that is done.
      Args help;
      // A default Args already means help. Returning it drops what was read so far and skips both
      // the words left and the checks below.
      return help;
    } else if (!have_command && !word.starts_with("-")) {
      args.command = CommandNamed(word);
      have_command = true;
    } else if (have_command && args.command == Command::kNet && !word.starts_with("-")) {
      // The first plain word after "net" is the verb; what later ones mean depends on it: an
      // address for block, board numbers for show and hide, an error for list and status.
      if (args.net == NetVerb::kNone) {
        args.net = NetVerbNamed(word);
      } else if (args.net == NetVerb::kBlock) {
        Refuse(!args.address.empty(), "block takes one address");
        args.address = word;
      } else {
        Refuse(args.net != NetVerb::kShow && args.net != NetVerb::kHide, "unexpected word '" + std::string(word) + "'");
        args.numbers.push_back(BoardNumber(word));
      }
    } else if (have_command && !word.starts_with("-")) {
      Refuse(args.command != Command::kShow && args.command != Command::kErase,
             "unexpected word '" + std::string(word) + "'");
      // Numbers stay in the order typed, repeats included.
      args.numbers.push_back(BoardNumber(word));
    } else {
      throw InputError("unknown option '" + std::string(word) + "'");
    }
  }
  const Command c = args.command;
  Refuse(!have_command, "no command given");
  Refuse(args.owner && c != Command::kList && c != Command::kErase, "--owner belongs to list and erase");
  Refuse(args.owner && Trim(*args.owner).empty(), "--owner needs a name");
  // One comparison catches both mistakes: "list --format json" has a format without export, and a
  // bare "export" lacks the format it needs.
  Refuse(have_format != (c == Command::kExport), have_format ? "--format belongs to export" : "export needs --format");
  Refuse(args.repair && c != Command::kCheck, "--repair belongs to check");
  if (c == Command::kNet) {
    Refuse(args.net == NetVerb::kNone, "net needs list, show, hide, block or status");
    Refuse((args.net == NetVerb::kShow || args.net == NetVerb::kHide) && args.numbers.empty(),
           "net show and net hide need board numbers");
    Refuse(args.net == NetVerb::kBlock && args.address.empty(), "net block needs an FTN address (e.g. 21:1/102)");
  }
  // With --owner, erase takes no numbers. "erase 3 --owner NAME" passes the loop, where the 3 is
  // read before the owner is known, and is refused just below.
  const bool takes_numbers = c == Command::kShow || (c == Command::kErase && !args.owner);
  Refuse(!args.numbers.empty() && !takes_numbers && c != Command::kNet,
         "erase takes board numbers or --owner NAME, not both");
  Refuse(takes_numbers && args.numbers.empty(),
         c == Command::kShow ? "show needs board numbers" : "erase needs board numbers or --owner NAME");
  // The command is tested as well because format is kJson for the other commands too; without that
  // test "list --cp437" would be refused.
  Refuse(args.cp437 && c == Command::kExport && args.format != Format::kAnsi,
         "--cp437 applies to text and the ansi export; json and html are always UTF-8");
  return args;
}

}  // namespace tw::wall
