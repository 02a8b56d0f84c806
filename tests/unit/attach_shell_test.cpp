// F5 from an attached console: the command interpreter on a pty of the
// door's, relayed to that console; small scripts stand in for it.
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <span>
#include <thread>

#include "attach/attach_server.h"
#include "platform/console/console.h"
#include "platform/machine/fake_clock.h"
#include "platform/machine/real_clock.h"
#include "support/attached.h"
#include "support/tempdir.h"

namespace pf {
namespace {

using tw::test::AttachedEnd;
using tw::test::TempDir;
using wire::Type;

class AttachShell : public ::testing::Test {
 protected:
  void SetUp() override {
    if (const char* v = std::getenv("COMSPEC")) saved_ = v;
  }
  void TearDown() override {
    if (saved_) {
      setenv("COMSPEC", saved_->c_str(), 1);
    } else {
      unsetenv("COMSPEC");
    }
  }
  void Interpreter(const std::string& body) {
    const std::string path = tmp_.path() + "/shell.sh";
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    chmod(path.c_str(), 0755);
    setenv("COMSPEC", path.c_str(), 1);
  }
  // An attached console, and the id its keys come with.
  uint64_t Attach(AttachedEnd& end, int rows = 25, int cols = 80) {
    end.Hello('A', rows, cols);
    end.Key('.');
    server_.Service();
    std::optional<AttachServer::Key> k = server_.TakeKey();
    EXPECT_TRUE(k);
    return k ? k->console : 0;
  }
  static std::string Output(const AttachedEnd& end) {
    std::string all;
    for (const std::string& piece : end.All(Type::kOutput)) all += piece;
    return all;
  }

  TempDir tmp_;
  FakeClock clock_;
  AttachServer server_{clock_, 2};
  std::optional<std::string> saved_;
};

TEST_F(AttachShell, RunsOnAPtyOfItsOwnWhatIsTypedThereReachesIt) {
  // The line is read first: the terminal's echo of it comes before anything
  // the shell writes, never in the middle.
  Interpreter("read line; stty size; tty; echo \"got $line\"; exit 3");
  LocalScreen screen;
  screen.Write("Sysop has exited to DOS ...");
  server_.Publish(screen);
  AttachedEnd sysop(server_);
  const uint64_t id = Attach(sysop, 30, 100);
  sysop.Send(Type::kInput, "hello\r");
  ASSERT_TRUE(server_.RunShell(id));
  sysop.Read();

  // The shell begins, writes, ends; then the screen again.
  std::vector<Type> order;
  for (const auto& m : sysop.Received())
    if (order.empty() || order.back() != m.type) order.push_back(m.type);
  EXPECT_EQ(order,
            (std::vector<Type>{Type::kScreen, Type::kShellBegin, Type::kOutput, Type::kShellEnd, Type::kScreen}));
  const std::string out = Output(sysop);
  EXPECT_NE(out.find("30 100\r\n/dev/pts/"), std::string::npos) << out;  // its size, its own terminal
  EXPECT_NE(out.find("got hello"), std::string::npos) << out;
  EXPECT_TRUE(server_.IsAttached(id));
}

TEST_F(AttachShell, OtherConsolesAreServedMeanwhileAndTheirKeysGoNowhere) {
  const std::string mark = tmp_.path() + "/asked";
  // The shell waits until the other console has been answered.
  Interpreter("while [ ! -e '" + mark + "' ]; do sleep 0.01; done; echo done");
  AttachedEnd sysop(server_), other(server_), query(server_);
  const uint64_t id = Attach(sysop);
  other.Hello();
  server_.Service();
  other.Key(key::kF8);
  query.Hello(wire::kQuery);
  std::thread watcher([&] {
    // Answered while the shell runs: the query says so.
    while (query.Read() && query.Await(5000)) {
    }
    std::ofstream(mark) << "";
  });
  ASSERT_TRUE(server_.RunShell(id));
  watcher.join();
  ASSERT_EQ(query.All(Type::kFacts).size(), 1u);
  EXPECT_EQ(DecodeFacts(query.All(Type::kFacts)[0])->doing, "shell");
  server_.Service();
  EXPECT_FALSE(server_.HasKeys()) << "F8 from the other console went nowhere";
  other.Read();
  EXPECT_TRUE(other.All(Type::kShellBegin).empty());
  sysop.Read();
  EXPECT_NE(Output(sysop).find("done"), std::string::npos);
}

TEST_F(AttachShell, AConsoleThatGoesAwayHangsTheShellUp) {
  const std::string pid_file = tmp_.path() + "/pid";
  Interpreter("echo $$ > '" + pid_file + "'; echo started; exec sleep 600");
  AttachedEnd sysop(server_);
  const uint64_t id = Attach(sysop);
  std::thread leaves([&] {
    while (sysop.Read() && Output(sysop).find("started") == std::string::npos && sysop.Await(5000)) {
    }
    sysop.Close();
  });
  ASSERT_TRUE(server_.RunShell(id));
  leaves.join();
  std::ifstream in(pid_file);
  pid_t pid = 0;
  ASSERT_TRUE(in >> pid);
  EXPECT_NE(kill(pid, 0), 0) << "the shell is gone, and reaped";
  EXPECT_FALSE(server_.IsAttached(id));
  server_.Service();
  EXPECT_EQ(server_.Attached(), 0u);
}

// Given the door's wait, the relay waits through it alone, and it copes
// with one that tells it nothing (a fake clock's): it looks at each of its
// descriptors itself whenever the wait returns.
TEST_F(AttachShell, ItWaitsThroughTheDoorsWaitEvenOneThatTellsNothing) {
  Interpreter("read line; echo \"got $line\"");
  RealClock real;
  for (bool tells : {true, false}) {
    SCOPED_TRACE(tells ? "a wait that marks what is ready" : "a wait that marks nothing");
    AttachedEnd sysop(server_);
    const uint64_t id = Attach(sysop);
    sysop.Send(Type::kInput, "hello\r");
    int waits = 0;
    const SideWait door = [&](std::span<WaitFd> fds, int ms) {
      ++waits;
      if (tells) {
        real.Poll(ms, fds);
      } else {
        real.Sleep(ms >= 0 && ms < 10 ? ms : 10);
      }
      server_.Service();  // the door's wait serves the server
    };
    ASSERT_TRUE(server_.RunShell(id, door));
    EXPECT_GT(waits, 0);
    sysop.Read();
    EXPECT_NE(Output(sysop).find("got hello"), std::string::npos) << Output(sysop);
    EXPECT_EQ(sysop.All(Type::kShellEnd).size(), 1u);
  }
}

TEST_F(AttachShell, NoShellForAConsoleThatIsGone) {
  Interpreter("touch '" + tmp_.path() + "/ran'");
  AttachedEnd sysop(server_);
  const uint64_t id = Attach(sysop);
  sysop.Close();
  server_.Service();
  EXPECT_FALSE(server_.RunShell(id));
  EXPECT_FALSE(tmp_.Exists("ran"));
}

}  // namespace
}  // namespace pf
