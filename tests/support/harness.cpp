/*
 * Builds a machine out of fakes and runs door sessions on it. The constructor gives the fakes to
 * the machine and keeps pointers to them, through which a test scripts input and reads results. A
 * session either goes through the door's start-up with a command line, or has its remote state
 * filled in by hand with the line already open.
 */
#include "support/harness.h"

namespace tw::test {

Harness::Harness(pf::Date date, pf::TimeOfDay time) : clock(date, time) {
  machine.clock = &clock;
  auto console = std::make_unique<pf::FakeConsole>(clock);
  // The pointer is taken before the move, which leaves the unique_ptr null.
  keys = console.get();
  machine.console = std::move(console);
  auto fake_opener = std::make_unique<pf::FakeLineOpener>(clock);
  opener = fake_opener.get();
  line = &fake_opener->line();
  machine.opener = std::move(fake_opener);
  machine.line = pf::MakeNullLine();
  auto fake_shell = std::make_unique<pf::FakeShell>();
  shell = fake_shell.get();
  machine.shell = std::move(fake_shell);
  auto fake_log = std::make_unique<pf::FakeLog>();
  log = fake_log.get();
  machine.log = std::move(fake_log);
  // Looks env up at each call, so a test can set variables after building the harness and before
  // Start.
  machine.getenv = [this](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  opener->getenv = machine.getenv;
}

DoorSession& Harness::NewSession() {
  // The previous session is destroyed here, so references to it must no longer be used.
  session_ = std::make_unique<DoorSession>(machine);
  return *session_;
}

DoorSession& Harness::Remote() {
  DoorSession& s = NewSession();
  s.term.Esc = "\x1b";
  s.term.CrLf = "\r\n";
  s.term.Blank = " ";
  s.term.AnsiDetected = true;
  s.term.Graphics = true;
  s.sysop.LocalDisplay = true;
  s.line.LocalMode = false;
  s.supervision.CarrierWatch = true;
  s.line.NodeNumber = 1;
  s.supervision.MinutesLeft = 60;
  s.line.ConnectSpeed = "38400";
  s.line.ComPort = 1;
  s.caller.UserName = "Jane Caller";
  s.ProgramTitle = "Tackwall";
  s.ProgramVersion = "  Version 2.2";
  pf::LineRequest req;
  // Any port but 0 gets the fake line, which replaces the constructor's null line.
  req.port = 1;
  machine.line = machine.opener->Open(req).line;
  s.line.LineOpened = true;
  s.supervision.CarrierArmed = true;
  pf::TimeOfDay t = clock.Time();
  s.supervision.StartMinute = static_cast<int16_t>(pf::MinuteOf(t));
  s.supervision.LogonMinute = s.supervision.StartMinute;
  s.supervision.Steady.Begin(clock);
  s.supervision.LastKeySecond = SteadySecond(s);
  machine.screen.SetWindow(1, 23);
  DoorStatusLine(s);
  return s;
}

DoorSession& Harness::Start(const std::string& command_tail) {
  machine.command_tail = command_tail;
  DoorSession& s = NewSession();
  s.ProgramTitle = "Tackwall";
  s.ProgramVersion = "  Version 2.2";
  DoorStartup(s);
  return s;
}

}  // namespace tw::test
