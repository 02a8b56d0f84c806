#include "support/harness.h"

namespace tw::test {

Harness::Harness(pf::Date date, pf::TimeOfDay time) : clock(date, time) {
  machine.clock = &clock;
  auto console = std::make_unique<pf::FakeConsole>(clock);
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
  machine.getenv = [this](const std::string& name) {
    auto it = env.find(name);
    return it == env.end() ? std::string() : it->second;
  };
  opener->getenv = machine.getenv;
}

DoorSession& Harness::NewSession() {
  session_ = std::make_unique<DoorSession>(machine);
  return *session_;
}

DoorSession& Harness::Remote() {
  DoorSession& s = NewSession();
  s.Esc = "\x1b";
  s.CrLf = "\r\n";
  s.Blank = " ";
  s.AnsiDetected = -1;
  s.Graphics = -1;
  s.LocalDisplay = -1;
  s.LocalMode = 0;
  s.CarrierWatch = 1;
  s.NodeNumber = 1;
  s.MinutesLeft = 60;
  s.ConnectSpeed = "38400";
  s.ComPort = 1;
  s.UserName = "Jane Caller";
  s.ProgramTitle = "Tackwall";
  s.ProgramVersion = "  Version 2.2";
  pf::LineRequest req;
  req.port = 1;
  machine.line = machine.opener->Open(req).line;
  s.LineOpened = true;
  s.CarrierArmed = true;
  pf::TimeOfDay t = clock.Time();
  s.StartMinute = static_cast<int16_t>(pf::MinuteOf(t));
  s.LogonMinute = s.StartMinute;
  s.Steady.Begin(clock);
  s.LastKeySecond = SteadySecond(s);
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
