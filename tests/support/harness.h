// A whole door session in one process, on fakes: a fake clock, a scripted
// sysop keyboard and caller's line, an environment and a command line.
#pragma once

#include <map>
#include <memory>
#include <string>

#include "door/door.h"
#include "door/end.h"
#include "door/session.h"
#include "platform/machine/fake_clock.h"
#include "platform/machine/fake_log.h"
#include "platform/machine/machine.h"
#include "support/fakes.h"

namespace tw::test {

class Harness {
 public:
  explicit Harness(pf::Date date = {5, 17, 1996}, pf::TimeOfDay time = {14, 5, 9});

  pf::FakeClock clock;
  pf::Machine machine;
  pf::FakeConsole* keys;       // owned by machine
  pf::FakeLineOpener* opener;  // owned by machine
  pf::FakeLine* line;          // owned by the opener
  pf::FakeShell* shell;
  pf::FakeLog* log;  // the sysop's log, owned by machine
  std::map<std::string, std::string> env;

  // A session whose start-up has run with the given command line.
  DoorSession& Start(const std::string& command_tail);
  DoorSession& session() { return *session_; }
  DoorSession& NewSession();
  // A bare remote session for output and input tests: ANSI and colour on,
  // the fake line open, mirrored on the local screen, no start-up run.
  DoorSession& Remote();

  // Runs f and returns the exit code of the session end it reached, or -1
  // when f returned normally.
  template <typename F>
  int Ends(F&& f) {
    try {
      f();
    } catch (const SessionEnd& e) {
      return e.exit_code;
    }
    return -1;
  }

  // The local screen.
  std::string Row(int row) const { return machine.screen.RowText(row); }
  // Text of `len` cells from (row, col).
  std::string Text(int row, int col, int len) const { return Row(row).substr(col - 1, len); }
  uint8_t Attr(int row, int col) const { return machine.screen.At(row, col).attr; }

 private:
  std::unique_ptr<DoorSession> session_;
};

// ESC, for byte-exact expectations.
inline std::string E(std::string_view rest) { return "\x1b" + std::string(rest); }

}  // namespace tw::test
