#include "platform/real_machine.h"

#include <signal.h>

#include <cstdlib>
#include <cstring>

#include "platform/real_clock.h"

namespace pf {

namespace {

struct RealMachine : Machine {
  RealClock real_clock;
};

bool AsksForStdioLine(int argc, char** argv) {
  for (int i = 1; i < argc; ++i) {
    std::string a = argv[i];
    for (char& c : a) c = static_cast<char>(c >= 'a' && c <= 'z' ? c - 32 : c);
    if (a.find("/FD") != std::string::npos) return true;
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
