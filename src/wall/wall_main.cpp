// The wall tools' entry: the command line read, the set-up file and the data
// directory found, the command run, and every failure a message and exit
// status 2.
#include <iostream>
#include <string_view>

#include "board/setup.h"
#include "door/errorlog.h"
#include "door/text.h"
#include "platform/console/stdstreams.h"
#include "platform/files/files.h"
#include "platform/machine/real_clock.h"
#include "wall/wall.h"
#include "wall/wall_args.h"
#include "wall/wall_commands.h"

namespace tw {

namespace {

using wall::Args;
using wall::Command;

constexpr int kBadInput = 2;

bool IsSeparator(char c) { return c == '/' || c == '\\'; }

// The directory part of a name, its last separator included ("" for none).
std::string DirectoryOf(std::string_view name) {
  size_t cut = name.find_last_of("/\\");
  return cut == std::string_view::npos ? std::string() : std::string(name.substr(0, cut + 1));
}

std::string Failure(const pf::DosError& e) { return std::string(ErrorText(e.number())); }

// SETUP.DAT as the door in that node directory reads it.
void FindWall(const Args& args, BoardAppState& a) {
  std::string setup = args.setup.empty() ? std::string("SETUP.DAT") : args.setup;
  if (!args.setup.empty() && pf::DirectoryExists(setup))
    setup += IsSeparator(setup.back()) ? "SETUP.DAT" : "/SETUP.DAT";
  if (pf::DirectoryExists(setup)) throw wall::InputError(setup + " is a directory, not a set-up file");
  try {
    ReadSetupFile(a, setup, args.setup.empty() ? std::string() : DirectoryOf(setup));
  } catch (const pf::DosError& e) {
    if (e.number() == pf::dos::kInputPastEnd)
      throw wall::InputError("the set-up file " + setup + " has fewer than four lines");
    // A set-up file refused for what it is (a link, a FIFO, too long) says so.
    const std::string what = e.number() == pf::dos::kPathFileAccess ? " (" + e.subject() + ")" : "";
    throw wall::InputError("cannot read the set-up file " + setup + ": " + Failure(e) + what +
                           (args.setup.empty() ? " (run it in a node directory, or name one with --setup PATH)" : ""));
  }
  const std::string data_dir = DirectoryOf(a.BoardFilePath);
  if (!pf::DirectoryExists(data_dir))
    throw wall::InputError("the data directory \"" + (data_dir.empty() ? std::string(".") : data_dir) + "\" named in " +
                           setup + " does not exist");
}

int Run(const Args& args, WallIo& io, wall::Out& out) {
  BoardAppState a;
  FindWall(args, a);
  wall::Context c{args, a, out, io.clock, io.err};
  try {
    switch (args.command) {
      case Command::kList:
        return wall::List(c);
      case Command::kShow:
        return wall::Show(c);
      case Command::kErase:
        return wall::Erase(c);
      case Command::kCallers:
        return wall::Callers(c);
      case Command::kExport:
        return wall::Export(c);
      case Command::kCheck:
        return wall::Check(c);
      case Command::kNet:
        return wall::Net(c);
      case Command::kHelp:
        break;
    }
  } catch (const pf::DosError& e) {
    io.err << "tackwall: " << e.what() << " (" << Failure(e) << ")\n";
    return kBadInput;
  }
  return 0;
}

}  // namespace

int RunWall(const std::vector<std::string>& words, WallIo& io) {
  Args args;
  try {
    args = wall::ParseArgs(words);
  } catch (const wall::InputError& e) {
    io.err << "tackwall: " << e.what() << "\n\n" << wall::kUsage;
    return kBadInput;
  }
  if (args.command == Command::kHelp) {
    io.out << wall::kUsage;
    return 0;
  }
  // Text to a terminal is always UTF-8: code page 437 bytes are for files
  // and pipes (a bulletin, a script that wants the stored bytes).
  if (args.cp437 && io.out_is_terminal)
    io.err << "tackwall: --cp437 ignored: standard output is a terminal, which gets UTF-8\n";
  wall::Out out(!args.cp437 || io.out_is_terminal);
  int status = kBadInput;
  try {
    status = Run(args, io, out);
  } catch (const wall::InputError& e) {
    io.err << "tackwall: " << e.what() << "\n";
    return kBadInput;
  }
  io.out << out.str();
  io.out.flush();
  return status;
}

int WallMain(int argc, char** argv) {
  std::vector<std::string> words(argv + 2, argv + argc);
  pf::RealClock clock;
  WallIo io{std::cout, std::cerr, pf::StandardOutputIsTerminal(), clock};
  return RunWall(words, io);
}

}  // namespace tw
