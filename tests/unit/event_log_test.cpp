// The sysop's log: each line printable and whole, with the node once it is
// known; to the system log at the priority of its kind, or appended to the
// TACKWALL_LOG file with the date, time and pid; and never a reason for the
// door to fail.
#include "platform/machine/event_log.h"

#include <gtest/gtest.h>
#include <syslog.h>
#include <unistd.h>

#include <filesystem>
#include <stdexcept>
#include <string>
#include <utility>
#include <vector>

#include "platform/machine/fake_clock.h"
#include "platform/machine/fake_log.h"
#include "support/tempdir.h"

namespace pf {
namespace {

using Level = EventLog::Level;

TEST(EventLog, EveryLineIsPrintableAndNamesTheNodeOnceKnown) {
  FakeLog log;
  log.Write(Level::kError, "failure: /srv/bbs/DOOR.CFG: file not found (error 53)");
  log.SetNode(3);
  log.Write(Level::kInfo, "start: caller \"EVE\x1b[2J\"\nnode 4 end: forged\r");
  log.Write(Level::kWarning, std::string("note: \0\x7f\x9b", 9));
  EXPECT_EQ(log.Lines(), (std::vector<std::string>{"failure: /srv/bbs/DOOR.CFG: file not found (error 53)",
                                                   "node 3 start: caller \"EVE^[[2J\"^Jnode 4 end: forged^M",
                                                   "node 3 note: ^@^?\\x9B"}));
}

// A log that fails is never the end of the session.
TEST(EventLog, ALogThatFailsLosesTheLineOnly) {
  struct Broken final : EventLog {
    int tried = 0;

   protected:
    void Put(Level, const std::string&) override {
      ++tried;
      throw std::runtime_error("no log");
    }
  } log;
  EXPECT_NO_THROW(log.Write(Level::kInfo, "start"));
  EXPECT_NO_THROW(log.Write(Level::kError, "failure"));
  EXPECT_EQ(log.tried, 2);
}

TEST(EventLog, TheSystemLogGetsEachKindAtItsPriority) {
  std::vector<std::pair<int, std::string>> got;
  auto log = MakeSyslogLog([&](int priority, const std::string& line) { got.emplace_back(priority, line); });
  log->SetNode(2);
  log->Write(Level::kInfo, "start: caller \"A %s %n\"");
  log->Write(Level::kNotice, "notice");
  log->Write(Level::kWarning, "note: x");
  log->Write(Level::kError, "failure: y\n");
  EXPECT_EQ(got, (std::vector<std::pair<int, std::string>>{{LOG_INFO, "node 2 start: caller \"A %s %n\""},
                                                           {LOG_NOTICE, "node 2 notice"},
                                                           {LOG_WARNING, "node 2 note: x"},
                                                           {LOG_ERR, "node 2 failure: y^J"}}));
}

TEST(EventLog, AFileGetsTheLinesWithDateTimeAndPid) {
  tw::test::TempDir dir;
  dir.Write("tackwall.log", "an earlier line\n");
  FakeClock clock({5, 17, 1996}, {14, 5, 9});
  std::vector<std::string> fallback;
  auto log = MakeFileLog("tackwall.log", clock, 4242, [&](int, const std::string& line) { fallback.push_back(line); });
  log->Write(Level::kError, "failure: /x: file not found (error 53)");
  clock.Advance(61 * 1000);
  log->SetNode(3);
  log->Write(Level::kInfo, "end: caller \"JANE\x1b\", line pty, carrier lost");
  EXPECT_EQ(dir.Read("tackwall.log"),
            "an earlier line\n"
            "1996-05-17 14:05:09 tackwall[4242]: failure: /x: file not found (error 53)\r\n"
            "1996-05-17 14:06:10 tackwall[4242]: node 3 end: caller \"JANE^[\", line pty, carrier lost\r\n");
  EXPECT_EQ(fallback, std::vector<std::string>{});
}

// A file that cannot be written: the lines go to the system log, after one
// line that says why; the door goes on.
TEST(EventLog, AFileThatCannotBeWrittenFallsBackToTheSystemLog) {
  tw::test::TempDir dir;
  FakeClock clock({5, 17, 1996}, {14, 5, 9});
  std::vector<std::pair<int, std::string>> fallback;
  auto log = MakeFileLog("no-such-dir/tackwall.log", clock, 4242,
                         [&](int priority, const std::string& line) { fallback.emplace_back(priority, line); });
  log->Write(Level::kInfo, "start");
  log->Write(Level::kError, "failure");
  const std::string where = std::filesystem::canonical(dir.path()).string();
  EXPECT_EQ(fallback, (std::vector<std::pair<int, std::string>>{
                          {LOG_WARNING, "note: cannot append to the log " + where +
                                            "/no-such-dir/tackwall.log (error 76); its lines go to the system log"},
                          {LOG_INFO, "start"},
                          {LOG_ERR, "failure"}}));
  EXPECT_FALSE(dir.Exists("no-such-dir"));
}

TEST(EventLog, TheDoorsLogIsTheFileTackwallLogNames) {
  tw::test::TempDir dir;
  FakeClock clock({5, 17, 1996}, {14, 5, 9});
  auto log = MakeDoorLog([](const std::string& name) { return name == "TACKWALL_LOG" ? "door.log" : ""; }, clock);
  log->Write(Level::kInfo, "start");
  EXPECT_EQ(dir.Read("door.log"), "1996-05-17 14:05:09 tackwall[" + std::to_string(getpid()) + "]: start\r\n");
}

}  // namespace
}  // namespace pf
