// The sysop's command interpreter, run for real: small scripts stand in for
// it and leave their traces in files.
#include "platform/machine/shell.h"

#include <fcntl.h>
#include <gtest/gtest.h>
#include <signal.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <optional>
#include <sstream>
#include <string>
#include <thread>

#include "attach/shared_console.h"
#include "platform/machine/fake_clock.h"
#include "platform/machine/machine.h"
#include "platform/machine/real_clock.h"
#include "support/attached.h"
#include "support/fakes.h"

namespace {

namespace fs = std::filesystem;

class ShellTest : public ::testing::Test {
 protected:
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "tackwall-shell-XXXXXX").string();
    ASSERT_NE(::mkdtemp(tmpl.data()), nullptr);
    dir_ = tmpl;
    for (const char* var : {"COMSPEC", "SHELL"}) {
      const char* v = std::getenv(var);
      saved_.emplace_back(var, v ? std::optional<std::string>(v) : std::nullopt);
      ::unsetenv(var);
    }
  }
  void TearDown() override {
    for (const auto& [var, value] : saved_) {
      if (value)
        ::setenv(var.c_str(), value->c_str(), 1);
      else
        ::unsetenv(var.c_str());
    }
    fs::remove_all(dir_);
  }

  // An executable script of the given body; its path.
  std::string Script(const std::string& name, const std::string& body) {
    std::string path = dir_ + "/" + name;
    std::ofstream(path) << "#!/bin/sh\n" << body << "\n";
    ::chmod(path.c_str(), 0755);
    return path;
  }
  std::string Read(const std::string& name) {
    std::ifstream in(dir_ + "/" + name, std::ios::binary);
    std::stringstream s;
    s << in.rdbuf();
    return s.str();
  }

  std::string dir_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
  pf::FakeClock clock_;
};

TEST_F(ShellTest, RunsComspecWithTheConsoleSuspended) {
  ::setenv("COMSPEC", Script("command.sh", "echo \"comspec $#\" > " + dir_ + "/marker").c_str(), 1);
  ::setenv("SHELL", Script("shell.sh", "echo shell > " + dir_ + "/marker").c_str(), 1);
  pf::FakeConsole console(clock_);
  pf::MakeRealShell()->Run(console);
  EXPECT_EQ(Read("marker"), "comspec 0\n");  // no arguments: interactive
  EXPECT_EQ(console.suspends_, 1);
  EXPECT_EQ(console.resumes_, 1);
}

TEST_F(ShellTest, FallsBackToShellWhenComspecIsUnsetOrEmpty) {
  ::setenv("SHELL", Script("shell.sh", "echo shell >> " + dir_ + "/marker").c_str(), 1);
  pf::FakeConsole console(clock_);
  auto shell = pf::MakeRealShell();
  shell->Run(console);
  ::setenv("COMSPEC", "", 1);
  shell->Run(console);
  EXPECT_EQ(Read("marker"), "shell\nshell\n");
  EXPECT_EQ(console.suspends_, 2);
  EXPECT_EQ(console.resumes_, 2);
}

TEST_F(ShellTest, ExitStatusAndAProgramThatCannotRun) {
  ::setenv("COMSPEC", Script("three.sh", "exit 3").c_str(), 1);
  EXPECT_EQ(pf::RunCommandInterpreter(-1), 3);
  ::setenv("COMSPEC", (dir_ + "/missing").c_str(), 1);
  EXPECT_EQ(pf::RunCommandInterpreter(-1), 127);

  pf::FakeConsole console(clock_);
  pf::MakeRealShell()->Run(console);  // nothing ran, the console is back all the same
  EXPECT_EQ(console.suspends_, 1);
  EXPECT_EQ(console.resumes_, 1);
}

TEST_F(ShellTest, InterpreterStartsWithDefaultSignalsAndOnlyItsStandardStreams) {
  // The door ignores these itself, and holds descriptors such as the
  // caller's line; the interpreter must inherit neither.
  const int sigs[] = {SIGHUP, SIGINT, SIGQUIT, SIGPIPE, SIGTERM};
  struct sigaction ign = {}, old[5];
  ign.sa_handler = SIG_IGN;
  for (int i = 0; i < 5; ++i) sigaction(sigs[i], &ign, &old[i]);
  int line = ::open("/dev/null", O_RDWR);  // no close-on-exec
  ASSERT_GE(line, 3);
  ::setenv("COMSPEC",
           Script("clean.sh", "grep SigIgn /proc/$$/status > " + dir_ + "/ignored; [ -e /proc/$$/fd/" +
                                  std::to_string(line) + " ] && echo open > " + dir_ + "/line")
               .c_str(),
           1);
  EXPECT_EQ(pf::RunCommandInterpreter(-1), 1);  // the script's last test failed: the line was closed
  ::close(line);
  for (int i = 0; i < 5; ++i) sigaction(sigs[i], &old[i], nullptr);
  EXPECT_FALSE(fs::exists(dir_ + "/line"));
  std::string ignored = Read("ignored");
  ASSERT_EQ(ignored.rfind("SigIgn:", 0), 0u) << ignored;
  unsigned long long mask = std::stoull(ignored.substr(ignored.find_first_not_of(" \t", 7)), nullptr, 16);
  for (int sig : sigs) EXPECT_EQ(mask >> (sig - 1) & 1, 0u) << "signal " << sig << " still ignored";
}

TEST_F(ShellTest, DoorSurvivesCtrlCInTheInterpreter) {
  // Ctrl-C and Ctrl-\ reach the door's process group too; while waiting the
  // door ignores them, and has its own handling back afterwards.
  struct sigaction before = {};
  sigaction(SIGINT, nullptr, &before);
  ::setenv("COMSPEC", Script("ctrlc.sh", "kill -INT $PPID; kill -QUIT $PPID; echo alive > " + dir_ + "/ctrlc").c_str(),
           1);
  EXPECT_EQ(pf::RunCommandInterpreter(-1), 0);
  EXPECT_EQ(Read("ctrlc"), "alive\n");
  struct sigaction after = {};
  sigaction(SIGINT, nullptr, &after);
  EXPECT_EQ(after.sa_handler, before.sa_handler);
}

TEST_F(ShellTest, NothingRunsWithoutASysopTerminal) {
  ::setenv("COMSPEC", Script("command.sh", "echo ran > " + dir_ + "/marker").c_str(), 1);
  pf::FakeConsole headless(clock_, false);
  pf::MakeRealShell()->Run(headless);
  EXPECT_FALSE(fs::exists(dir_ + "/marker"));
  EXPECT_EQ(headless.suspends_, 0);
  EXPECT_EQ(headless.resumes_, 0);
}

// A console whose sysop sits at a terminal other than the door's own.
class OtherTerminalConsole final : public pf::Console {
 public:
  explicit OtherTerminalConsole(int fd) : fd_(fd) {}
  bool Present() const override { return true; }
  void Paint(const pf::LocalScreen&) override {}
  std::string ReadKey() override { return {}; }
  bool Pending() const override { return false; }
  int PollFd() const override { return fd_; }
  void FlushKeys() override {}
  void Suspend() override { ++suspends; }
  void Resume() override { ++resumes; }
  void Close() override {}
  int TerminalFd() const override { return fd_; }
  int suspends = 0, resumes = 0;

 private:
  int fd_;
};

TEST_F(ShellTest, UsesTheSysopsTerminalForAllThreeStandardStreams) {
  int sv[2];
  ASSERT_EQ(::socketpair(AF_UNIX, SOCK_STREAM, 0, sv), 0);
  ASSERT_EQ(::write(sv[0], "dir\n", 4), 4);  // the sysop types
  ::setenv("COMSPEC", Script("tty.sh", "read cmd; echo \"ran $cmd\"; echo oops >&2").c_str(), 1);
  OtherTerminalConsole console(sv[1]);
  pf::MakeRealShell()->Run(console);
  ::close(sv[1]);
  std::string seen;
  char buf[256];
  for (ssize_t n; (n = ::read(sv[0], buf, sizeof buf)) > 0;) seen.append(buf, static_cast<size_t>(n));
  ::close(sv[0]);
  EXPECT_EQ(seen, "ran dir\noops\n");
  EXPECT_EQ(console.suspends, 1);
  EXPECT_EQ(console.resumes, 1);
}

// F5 on the door's own terminal: while the interpreter runs there, the door
// still serves consoles attached from elsewhere. One that says hello only
// once the shell has begun is shown the screen, and its key is held for the
// door; the interpreter here waits (a few seconds at most) until that
// console has been shown the screen.
TEST_F(ShellTest, AttachedConsolesAreServedWhileItRuns) {
  // The shell and the sysop at the attached console meet at two FIFOs: the
  // shell says it has started, then waits for what the sysop saw.
  const std::string started = dir_ + "/started", shown = dir_ + "/shown";
  ASSERT_EQ(::mkfifo(started.c_str(), 0600), 0);
  ASSERT_EQ(::mkfifo(shown.c_str(), 0600), 0);
  ::setenv("COMSPEC",
           Script("wait.sh", "echo started > '" + started + "'; read seen < '" + shown + "'; echo \"$seen\" > '" +
                                 dir_ + "/result'")
               .c_str(),
           1);
  const int terminal = ::open("/dev/null", O_RDWR | O_CLOEXEC);
  ASSERT_GE(terminal, 0);
  pf::RealClock clock;
  pf::Machine m;
  m.clock = &clock;
  m.line = pf::MakeNullLine();
  m.shell = pf::MakeRealShell();
  auto shared = std::make_unique<pf::SharedConsole>(std::make_unique<OtherTerminalConsole>(terminal));
  shared->Serve(std::make_unique<pf::AttachServer>(clock, 1));
  pf::AttachServer& server = *shared->server();
  m.console = std::move(shared);
  m.screen.Write("Sysop has exited to DOS ...");
  m.Paint();
  tw::test::AttachedEnd attached(server);
  std::thread sysop([&] {
    std::string word;
    std::ifstream(started) >> word;  // until the shell runs
    attached.Hello();
    while (attached.Read() && attached.Screen().RowText(1).rfind("Sysop has exited", 0) != 0 && attached.Await(5000)) {
    }
    attached.Key('\r');
    const bool served = attached.Screen().RowText(1).rfind("Sysop has exited", 0) == 0;
    std::ofstream(shown) << (served ? "served" : "alone") << "\n";
  });
  m.RunShell();
  // A shell that never started leaves the sysop's side waiting at a FIFO:
  // open its other ends so that it runs on and ends.
  const int start_end = ::open(started.c_str(), O_WRONLY | O_NONBLOCK | O_CLOEXEC);
  const int shown_end = ::open(shown.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC);
  if (start_end >= 0) ::close(start_end);
  sysop.join();
  if (shown_end >= 0) ::close(shown_end);
  ::close(terminal);
  EXPECT_EQ(Read("result"), "served\n");
  EXPECT_EQ(m.console->ReadKey(), "\r") << "the attached console's key, held for the door";
}

}  // namespace
