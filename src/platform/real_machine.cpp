#include "platform/real_machine.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>
#include <sstream>
#include <string>

#include "platform/real_clock.h"

namespace pf {

namespace {

struct RealMachine : Machine {
  RealClock real_clock;
};

// The door takes its line from standard input and output when /FD stands as
// a word of the command line (a path such as /srv/fdoors/door.cfg does not
// ask for it). Every argument is split at blanks, tabs and line ends, so no
// word the door finds is missed here: the sysop console never takes the
// caller's terminal.
bool AsksForStdioLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::istringstream words(argv[i]);
    std::string w;
    while (words >> w) {
      for (char& c : w) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
      if (w == "/FD") return true;
    }
  }
  return false;
}

}  // namespace

std::unique_ptr<Machine> MakeRealMachine(int argc, char** argv) {
  // Ctrl-C and Ctrl-Break never end the door.
  signal(SIGINT, SIG_IGN);
  InstallLineSignals();

  auto m = std::make_unique<RealMachine>();
  m->clock = &m->real_clock;
  for (int i = 1; i < argc; ++i) {
    if (i > 1) m->command_tail += ' ';
    m->command_tail += argv[i];
  }
  m->getenv = [](const std::string& name) {
    const char* v = std::getenv(name.c_str());
    return v ? std::string(v) : std::string();
  };
  m->console = OpenSysopConsole(std::getenv("TACKWALL_CONSOLE"), AsksForStdioLine(argc, argv));
  m->opener = MakeRealLineOpener();
  m->line = MakeNullLine();
  m->shell = MakeRealShell();
  return m;
}

}  // namespace pf
