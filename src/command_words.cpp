#include "command_words.h"

#include <cstdio>
#include <filesystem>
#include <string>
#include <string_view>
#include <system_error>

#include "nodes/attach_command.h"
#include "platform/console/printable.h"
#include "wall/wall.h"

namespace tw {

namespace {

namespace fs = std::filesystem;

// The sysop guide of this installation: share/doc/tackwall beside the bin
// directory of the running program, or docs/ of the source tree for a
// program built in a directory of its own there.
std::string GuidePath() {
  std::error_code ec;
  const fs::path program = fs::read_symlink("/proc/self/exe", ec);
  if (!ec) {
    const fs::path prefix = program.parent_path().parent_path();
    for (const fs::path& p : {prefix / "share/doc/tackwall/sysop-guide.md", prefix / "docs/sysop-guide.md"}) {
      if (fs::is_regular_file(p, ec)) return p.string();
    }
  }
  return "share/doc/tackwall/sysop-guide.md where tackwall is installed";
}

bool Print(const std::string& text) {
  return std::fwrite(text.data(), 1, text.size(), stdout) == text.size() && std::fflush(stdout) == 0;
}

constexpr char kSynopsis[] =
    "Usage: tackwall CONFIGFILE [/FD] [/n] [--drop DROPFILE]\n"
    "       tackwall LOCAL\n"
    "       tackwall --wall COMMAND [ARGS]   (tackwall --wall --help tells more)\n"
    "       tackwall --attach [N]            the console of running node N, here\n"
    "       tackwall --nodes                 the running nodes\n"
    "       tackwall --help | -h | --version";

int Usage(int, char**) {
  const std::string text = std::string(kSynopsis) +
                           "\n\n"
                           "CONFIGFILE is the door configuration file: line 1 the path of the BBS's drop\n"
                           "file (DOOR.SYS, DOOR32.SYS, DORINFOx.DEF, CALLINFO.BBS, USERINFO.DAT,\n"
                           "SFDOORS.DAT, GTUSER.BBS, TRIBBS.SYS, PCBOARD.SYS or USERS.SYS; %NAME% in it is\n"
                           "the environment variable NAME), line 2 the BBS's name, lines 3 and 4 the\n"
                           "sysop's first and last name. --drop DROPFILE stands in for line 1. LOCAL runs\n"
                           "a session at the sysop's keyboard. /FD: the caller is on standard input and\n"
                           "output.\n"
                           "\n"
                           "Environment:\n"
                           "  TACKWALL_COM<n>   the caller's line for port n: a device (serial port or\n"
                           "                    pty), fd:<k> (a descriptor the BBS left open),\n"
                           "                    telnet:<k> (one whose caller speaks telnet) or\n"
                           "                    tcp:<host>:<port> (the door connects to the BBS);\n"
                           "                    default: what DOOR32.SYS names, else /dev/ttyS<n-1>\n"
                           "  TACKWALL_CONSOLE  the sysop's terminal (a tty path), or none\n"
                           "  TACKWALL_LOG      a file the door's log lines are appended to, in place\n"
                           "                    of the system log (journalctl -t tackwall)\n"
                           "\n"
                           "The sysop guide: " +
                           GuidePath() +
                           "\n"
                           "and man tackwall.\n"
                           "\n"
                           "The network wall's message bases are JAM bases. JAM(mbp) - Copyright 1993\n"
                           "Joaquim Homrighausen, Andrew Milner, Mats Birch, Mats Wallin. ALL RIGHTS\n"
                           "RESERVED.\n";
  return Print(text) ? 0 : 1;
}

int Version(int, char**) { return Print("Tackwall " TACKWALL_VERSION "\n") ? 0 : 1; }

// tackwall --nodes, with a line for the network wall of the doors that
// share one.
int Nodes(int argc, char** argv) { return pf::NodesCommand(argc, argv, NodeNetworkLine); }

struct CommandWord {
  std::string_view word;
  bool alone;  // the command line is this word and nothing else
  int (*run)(int argc, char** argv);
};

constexpr CommandWord kCommandWords[] = {
    {"--help", true, Usage},
    {"-h", true, Usage},
    {"--version", true, Version},
    {"--wall", false, WallMain},             // the sysop's wall tools, with words of their own
    {"--attach", false, pf::AttachCommand},  // the console of a running node, here
    {"--nodes", false, Nodes},               // the running nodes, and their network
};

// --drop DROPFILE and --drop=DROPFILE belong to a door's command tail, in
// any case, as the door reads them.
bool IsDropSwitch(std::string_view word) {
  std::string upper(word);
  for (char& c : upper) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
  return upper == "--DROP" || upper.starts_with("--DROP=");
}

bool IsDoorWord(std::string_view word) {
  for (const CommandWord& c : kCommandWords)
    if (word == c.word) return true;
  return IsDropSwitch(word);
}

// A first word such as --verison: never taken for a configuration file.
int UsageError(std::string_view word) {
  const std::string text =
      "tackwall: " + pf::PrintableText(word) + " is none of the door's words\n" + std::string(kSynopsis) + "\n";
  std::fwrite(text.data(), 1, text.size(), stderr);
  return 2;
}

}  // namespace

std::string UsageSynopsis() { return kSynopsis; }

std::optional<int> RunCommandWord(int argc, char** argv) {
  if (argc < 2) return std::nullopt;
  for (const CommandWord& c : kCommandWords) {
    if (argv[1] != c.word || (c.alone && argc != 2)) continue;
    return c.run(argc, argv);
  }
  const std::string_view first = argv[1];
  if (first.starts_with("--") && !IsDoorWord(first)) return UsageError(first);
  return std::nullopt;
}

}  // namespace tw
