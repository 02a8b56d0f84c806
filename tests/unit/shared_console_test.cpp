// The door's console shared with consoles attached from elsewhere: one
// screen for all, the keys of all, and the shell where F5 came from.
#include "attach/shared_console.h"

#include <gtest/gtest.h>

#include "platform/machine/fake_clock.h"
#include "support/attached.h"
#include "support/fakes.h"

namespace pf {
namespace {

using tw::test::AttachedEnd;

struct Shared {
  FakeClock clock;
  FakeConsole* own;
  SharedConsole console;
  AttachServer* server;

  Shared() : own(new FakeConsole(clock)), console(std::unique_ptr<Console>(own)) {
    console.Serve(std::make_unique<AttachServer>(clock, 1));
    server = console.server();
  }
};

TEST(SharedConsole, PaintsTheDoorsOwnTerminalAndEveryAttachedConsole) {
  Shared s;
  LocalScreen screen;
  screen.Write("before anyone attached");
  s.console.Paint(screen);
  AttachedEnd attached(*s.server);
  attached.Hello();
  s.console.Service();
  attached.Read();
  EXPECT_EQ(attached.Screen().RowText(1), screen.RowText(1));  // the screen as it is when it attaches

  screen.Write("\r\nand then");
  s.console.Paint(screen);
  attached.Read();
  EXPECT_EQ(s.own->Painted().RowText(2).substr(0, 8), "and then");
  EXPECT_EQ(attached.Screen().RowText(2).substr(0, 8), "and then");
  EXPECT_EQ(s.console.ServiceFd(), s.server->PollFd());
  EXPECT_GE(s.console.ServiceFd(), 0);
  EXPECT_EQ(s.console.PollFd(), s.own->PollFd());
}

TEST(SharedConsole, TheKeysOfAllAreTheSysopsTheDoorsOwnFirst) {
  Shared s;
  AttachedEnd attached(*s.server);
  attached.Hello();
  attached.Key(key::kF10);
  attached.Key('x');
  s.own->Type("a");
  s.console.Service();  // as the door's wait does when the socket wakes it
  EXPECT_TRUE(s.console.Pending());
  EXPECT_EQ(s.console.ReadKey(), "a");
  EXPECT_FALSE(s.console.RunShellElsewhere()) << "F5 from the door's own terminal runs the shell there";
  EXPECT_EQ(s.console.ReadKey(), KeyString(key::kF10));
  EXPECT_EQ(s.console.ReadKey(), "x");
  EXPECT_EQ(s.console.ReadKey(), "");
  EXPECT_FALSE(s.console.Pending());

  // Flushing the keyboard drops what every console sent.
  attached.Key('y');
  s.own->Type("b");
  s.console.FlushKeys();
  EXPECT_EQ(s.console.ReadKey(), "");
}

TEST(SharedConsole, APresentSysopIsAtTheDoorsTerminalOrAttached) {
  FakeClock clock;
  SharedConsole console(MakeHeadlessConsole());
  EXPECT_FALSE(console.Present());
  EXPECT_EQ(console.ServiceFd(), -1);
  console.Serve(std::make_unique<AttachServer>(clock, 1));
  EXPECT_FALSE(console.Present());
  AttachedEnd attached(*console.server());
  attached.Hello();
  attached.Key(key::kF5);
  console.Service();
  EXPECT_TRUE(console.Present());
  EXPECT_EQ(console.ReadKey(), KeyString(key::kF5));
  // Gone before its F5 is acted on: no shell, and none here instead.
  attached.Close();
  console.Service();
  EXPECT_TRUE(console.RunShellElsewhere());
  EXPECT_FALSE(console.Present());
}

TEST(SharedConsole, ANewTerminalOfTheDoorsIsShownTheScreenAtOnce) {
  Shared s;
  LocalScreen screen;
  screen.Write("menu");
  s.console.Paint(screen);
  auto* next = new FakeConsole(s.clock);
  s.console.SetOwn(std::unique_ptr<Console>(next));  // the first one is closed and gone
  EXPECT_EQ(next->paints_, 1);
  EXPECT_EQ(next->Painted().RowText(1).substr(0, 4), "menu");
}

TEST(SharedConsole, ClosingGivesEveryConsoleItsEnd) {
  Shared s;
  AttachedEnd attached(*s.server);
  attached.Hello();
  s.console.Service();
  s.console.Close();
  EXPECT_TRUE(s.own->closed_);
  EXPECT_FALSE(attached.Read());
}

TEST(SharedConsole, ADoorTooBusyToWaitStillTakesTheAttachedKeys) {
  Shared s;
  AttachedEnd attached(*s.server);
  attached.Hello();
  attached.Key(key::kF10);
  // The door reads keys pass after pass without waiting: within a bounded
  // number of passes the attached console's key is there.
  int passes = 0;
  std::string key;
  while (key.empty() && passes < 1000) key = s.console.ReadKey(), ++passes;
  EXPECT_EQ(key, KeyString(key::kF10));
  EXPECT_LE(passes, 64 + 1);
}

}  // namespace
}  // namespace pf
