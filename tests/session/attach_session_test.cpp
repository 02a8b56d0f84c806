// Sessions watched from a console attached through the node's socket: its
// keys are the sysop's keys, it sees what the door's own console sees, and
// the door tells --nodes what it is doing.
#include <gtest/gtest.h>
#include <sys/stat.h>

#include <cstdlib>
#include <fstream>
#include <memory>
#include <optional>

#include "attach/shared_console.h"
#include "door/door.h"
#include "platform/machine/shell.h"
#include "support/attached.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

using pf::wire::Type;

// A remote session whose console is shared: the scripted keyboard of the
// door's own terminal, and one console attached through a socket pair.
struct AttachedDoor {
  Harness h;
  pf::AttachServer* server = nullptr;
  std::unique_ptr<AttachedEnd> console;
  std::unique_ptr<AttachScript> sysop;

  AttachedDoor() {
    auto shared = std::make_unique<pf::SharedConsole>(std::move(h.machine.console));
    shared->Serve(std::make_unique<pf::AttachServer>(h.clock, 1));
    server = shared->server();
    h.machine.console = std::move(shared);
    console = std::make_unique<AttachedEnd>(*server);
    sysop = std::make_unique<AttachScript>(h.clock, *console, server->PollFd());
  }
};

void ExpectSameCells(const pf::LocalScreen& a, const pf::LocalScreen& b, int rows) {
  for (int r = 1; r <= rows; ++r)
    for (int c = 1; c <= 80; ++c) ASSERT_EQ(a.At(r, c), b.At(r, c)) << r << "," << c;
}

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

TEST(AttachedConsole, ChatsWithTheCallerAndPutsTheMenuBackCellForCell) {
  AttachedDoor d;
  DoorSession& s = d.h.Remote();
  DoorClearScreen(s, 0);
  DoorDisplay(s, "Make your selection: [ ]", {.fg = 0, .bg = 7, .row = 17, .col = 29});
  const pf::LocalScreen menu = d.h.machine.screen;
  d.sysop->Hello().Wait(1).Press(pf::key::kF10).Type("Hello from the sysop\r").Wait(6).Press(pf::key::kEsc);
  d.h.line->Wait(3).Receive("\x1bHi from the caller\r").Wait(10).Receive("\r").Wait(1).Receive("\r");
  DoorInput(s, {.max_length = 1, .fg = 9, .bg = 7, .auto_enter = 1, .prompt_fg = 13, .row = 17, .col = 51});

  EXPECT_EQ(s.term.InputTyped, "");
  EXPECT_FALSE(s.sysop.ChatActive);
  const std::string& sent = d.h.line->Sent();
  EXPECT_TRUE(Contains(sent, E("[1;1f") + E("[1;37;40m") + "Sysop CHAT active at 14:05" + E("[0m") + "\r\n"));
  // The sysop's line on row 3 and the caller's on row 4, each character
  // echoed in colour 10 where it stands.
  auto echoed = [](int row, std::string_view text) {
    std::string out;
    for (size_t i = 0; i < text.size(); ++i)
      out += E("[" + std::to_string(row) + ";" + std::to_string(i + 1) + "f") + E("[1;32;40m") + text[i] + E("[0m");
    return out + "\r\n";
  };
  EXPECT_TRUE(Contains(sent, echoed(3, "Hello from the sysop")));
  EXPECT_TRUE(Contains(sent, echoed(4, "Hi from the caller")));
  EXPECT_TRUE(Contains(sent, "Sysop CHAT ended at 14:05")) << sent;
  // Rows 1 to 23 are the menu again, on the door's screen and on the
  // attached console, which shows all 25 rows as the door has them.
  ExpectSameCells(d.h.machine.screen, menu, 23);
  d.h.machine.Paint();  // as the door's next wait does
  d.console->Read();
  ExpectSameCells(d.console->Screen(), d.h.machine.screen, 25);
  EXPECT_EQ(d.console->Screen().CursorRow(), d.h.machine.screen.CursorRow());
  EXPECT_EQ(d.console->Screen().CursorCol(), d.h.machine.screen.CursorCol());
}

TEST(AttachedConsole, ItsArrowsChangeTheCallersTimeAndLevelAndItSeesTheStatusRows) {
  AttachedDoor d;
  DoorSession& s = d.h.Remote();
  s.caller.SecurityLevel = 50;
  d.sysop->Hello().Wait(1).Press(pf::key::kUp).Press(pf::key::kUp).Press(pf::key::kDown).Press(pf::key::kRight);
  d.h.line->Wait(5).Receive("\r");
  DoorInput(s, {.max_length = 1, .row = 10, .col = 1});
  EXPECT_EQ(s.supervision.TimeAdjust, -5);
  EXPECT_EQ(s.caller.SecurityLevel, 51);
  d.console->Read();
  const pf::LocalScreen& seen = d.console->Screen();
  EXPECT_EQ(seen.RowText(24).substr(0, 21), "1 (38400) Jane Caller");
  EXPECT_EQ(seen.RowText(25).substr(70, 3), " 65");  // the time left, 5 minutes up
  EXPECT_EQ(seen.RowText(25).substr(14, 12), "Sec(0)=51   ");
}

TEST(AttachedConsole, ConnectingDuringAPauseLeavesItAndItsKeyEndsIt) {
  AttachedDoor d;
  DoorSession& s = d.h.Remote();
  DoorDisplay(s, "waiting", {.row = 5, .col = 1});
  d.sysop->Wait(1).Hello();
  int64_t t0 = d.h.clock.MonotonicMs();
  s.m.WaitSeconds(3, true);
  EXPECT_EQ(d.h.clock.MonotonicMs() - t0, pf::TicksToMs(54));
  d.console->Read();
  EXPECT_EQ(d.console->Screen().RowText(5).substr(0, 7), "waiting") << "served while the door waits";

  d.sysop->Wait(1).Press('x');
  t0 = d.h.clock.MonotonicMs();
  s.m.WaitSeconds(3, true);
  EXPECT_EQ(d.h.clock.MonotonicMs() - t0, 1000);
  EXPECT_EQ(s.m.console->ReadKey(), "x");

  // A plain wait is not ended by a key, and serves the console meanwhile.
  d.sysop->Wait(1).Press('y');
  t0 = d.h.clock.MonotonicMs();
  s.m.WaitSeconds(2);
  EXPECT_EQ(d.h.clock.MonotonicMs() - t0, pf::TicksToMs(36));
  EXPECT_EQ(s.m.console->ReadKey(), "y");
}

// The door's questions to the caller's terminal keep attached consoles
// served: one that attaches while the door waits for the answer to the
// character-set question is shown the screen then, and its key waits for
// the door's first input. The questions take as long as they would alone.
TEST(AttachedConsole, IsServedWhileTheDoorWaitsForTheTerminalsAnswers) {
  AttachedDoor d;
  DoorSession& s = d.h.Remote();
  s.term.AnsiDetected = false;
  d.h.env["TACKWALL_CHARSET"] = "auto";
  DoorDisplay(s, "asking", {.row = 5, .col = 1});
  // The ANSI question is answered within its 2 seconds, the character-set
  // question that follows never.
  d.h.line->Wait(1).Receive(E("[1;1R"));
  d.sysop->Wait(2).Hello().Wait(1).Press('x');
  const int64_t start = d.h.clock.MonotonicMs();
  DoorDetectTerminal(s);
  EXPECT_EQ(d.h.clock.MonotonicMs() - start, pf::TicksToMs(2 * 18) + 2000);
  EXPECT_TRUE(s.term.AnsiDetected);
  EXPECT_FALSE(s.term.CallerUtf8);
  d.console->Read();
  EXPECT_EQ(d.console->Screen().RowText(5).substr(0, 6), "asking");
  EXPECT_EQ(s.m.console->ReadKey(), "x");
}

// A connection that says nothing is closed once its seconds are up, also
// while the door waits longer than that, at a prompt or in a pause; with
// none waiting for its hello, a wait is one wait, as it always was.
TEST(AttachedConsole, TheDoorsWaitsEndForASilentConnectionAndOnlyThen) {
  AttachedDoor d;
  DoorSession& s = d.h.Remote();
  d.sysop->Hello();
  s.m.WaitSeconds(1);
  ASSERT_EQ(d.server->Attached(), 1u);
  int calls = d.h.clock.BlockCalls();
  s.m.WaitSeconds(10);
  EXPECT_EQ(d.h.clock.BlockCalls() - calls, 1);

  AttachedEnd silent(*d.server);
  calls = d.h.clock.BlockCalls();
  const int64_t t0 = d.h.clock.MonotonicMs();
  s.m.WaitSeconds(10);
  EXPECT_EQ(d.h.clock.MonotonicMs() - t0, pf::TicksToMs(180));
  EXPECT_EQ(d.h.clock.BlockCalls() - calls, 2) << "woken once, when its time was up";
  EXPECT_FALSE(silent.Read());
  EXPECT_EQ(d.server->DueInMs(), -1);

  AttachedEnd another(*d.server);
  d.h.line->Wait(30).Receive("\r");
  DoorInput(s, {.max_length = 1, .row = 10, .col = 1});
  EXPECT_FALSE(another.Read());
  EXPECT_TRUE(another.Received().empty());
  EXPECT_TRUE(d.console->Read()) << "the sysop's console stays";
  EXPECT_EQ(d.server->Attached(), 1u);
}

TEST(AttachedConsole, TheCallersBytesNeverReachIt) {
  AttachedDoor d;
  DoorSession& s = d.h.Remote();
  d.sysop->Hello();
  // Every sysop key a terminal or a DOS program might send, from the line.
  d.h.line->Receive("\x1bOR\x1b[21~\x1b[A\x1b[B\x1bOH").Receive(std::string("\0\x44\0\x48\0\x3f", 6)).Receive("z\r");
  DoorInput(s, {.row = 10, .col = 1});
  EXPECT_EQ(s.term.InputTyped, "DH?z");  // the sequences swallowed whole, the DOS pairs as their characters
  EXPECT_EQ(s.supervision.TimeAdjust, 0);
  EXPECT_FALSE(s.sysop.ChatActive);
  EXPECT_EQ(d.h.shell->runs, 0);
  EXPECT_FALSE(d.server->HasKeys());
}

TEST(AttachedConsole, F5FromItRunsTheShellThereAndNothingReachesTheCaller) {
  TempDir tmp;
  const char* old = std::getenv("COMSPEC");
  const std::optional<std::string> saved = old ? std::optional<std::string>(old) : std::nullopt;
  const std::string script = tmp.path() + "/shell.sh";
  std::ofstream(script) << "#!/bin/sh\necho in the shell\n";
  chmod(script.c_str(), 0755);
  setenv("COMSPEC", script.c_str(), 1);

  AttachedDoor d;
  d.h.machine.shell = pf::MakeRealShell();
  DoorSession& s = d.h.Remote();
  d.sysop->Hello().Wait(1).Press(pf::key::kF5);
  d.h.line->Wait(5).Receive("\r").Receive("q");
  DoorInput(s, {.max_length = 1, .auto_enter = 1, .row = 10, .col = 1});
  if (saved) {
    setenv("COMSPEC", saved->c_str(), 1);
  } else {
    unsetenv("COMSPEC");
  }

  EXPECT_EQ(s.term.InputTyped, "q");
  EXPECT_EQ(d.h.keys->suspends_, 0) << "not on the door's own terminal";
  d.console->Read();
  std::string out;
  for (const std::string& piece : d.console->All(Type::kOutput)) out += piece;
  EXPECT_EQ(out, "in the shell\r\n");
  EXPECT_EQ(d.console->All(Type::kShellBegin).size(), 1u);
  EXPECT_EQ(d.console->All(Type::kShellEnd).size(), 1u);
  const std::string& sent = d.h.line->Sent();
  const size_t gone = sent.find("Sysop has exited to DOS ...");
  const size_t back = sent.find("I'm back. Thanks for waiting!");
  ASSERT_NE(gone, std::string::npos);
  ASSERT_NE(back, std::string::npos);
  EXPECT_EQ(sent.substr(gone, back - gone).find("in the shell"), std::string::npos);
}

// Stands in for the command interpreter: notes what --nodes is told while
// it runs.
struct AskingShell final : pf::Shell {
  explicit AskingShell(pf::Machine& machine) : m(machine) {}
  void Run(pf::Console&) override { doing = m.describe().doing; }
  pf::Machine& m;
  std::string doing;
};

TEST(AttachedConsole, TheDoorSaysTheShellRunsWhileItDoes) {
  Harness h;
  auto owned = std::make_unique<AskingShell>(h.machine);
  AskingShell& shell = *owned;
  h.machine.shell = std::move(owned);
  DoorSession& s = h.Remote();
  DoorServeScreen(s);
  DoorActivity(s, "menu");
  h.keys->Press(pf::key::kF5);
  h.line->Wait(1).Receive("\r").Receive("q");
  DoorInput(s, {.max_length = 1, .auto_enter = 1, .row = 10, .col = 1});
  EXPECT_EQ(s.term.InputTyped, "q");
  EXPECT_EQ(shell.doing, "shell");
  EXPECT_EQ(h.machine.describe().doing, "menu");
}

TEST(AttachedConsole, TheDoorTellsWhatItIsDoing) {
  Harness h;
  int served = 0, node = -1;
  h.machine.serve_screen = [&](int n, const std::vector<int>&) { ++served, node = n; };
  {
    DoorSession& s = h.Remote();
    s.line.NodeNumber = 7;
    s.supervision.TimeLeft = 42;
    DoorServeScreen(s);
    DoorServeScreen(s);  // the line opened anew: served once all the same
    EXPECT_EQ(served, 1);
    EXPECT_EQ(node, 7);
    ASSERT_TRUE(h.machine.describe);
    pf::NodeFacts f = h.machine.describe();
    EXPECT_EQ(f.node, 7);
    EXPECT_EQ(f.caller, "Jane Caller");
    EXPECT_EQ(f.minutes_left, 42);
    EXPECT_EQ(f.doing, "starting");
    EXPECT_EQ(f.line, "none");  // the fake line has no descriptor
    EXPECT_EQ(f.idle_seconds, 0);
    h.clock.Advance(42000);
    DoorActivity(s, "menu");
    EXPECT_EQ(h.machine.describe().idle_seconds, 42);
    EXPECT_EQ(h.machine.describe().doing, "menu");
    s.sysop.ChatActive = true;
    EXPECT_EQ(h.machine.describe().doing, "chat");
    s.line.UseFossil = true;
    EXPECT_EQ(h.machine.describe().line, "stdio none");
    s.line.LocalMode = true;
    EXPECT_EQ(h.machine.describe().line, "local");
  }
  h.NewSession();
  EXPECT_FALSE(h.machine.describe) << "the session it asked is gone";
}

}  // namespace
}  // namespace tw::test
