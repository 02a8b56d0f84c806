// The door's one wait (Machine::Wait) on the fake clock: what it wakes for,
// how long it takes, and what it says woke it.
#include <gtest/gtest.h>

#include <array>
#include <functional>
#include <memory>
#include <string>

#include "support/harness.h"

namespace tw::test {
namespace {

using Woke = pf::Machine::Woke;
constexpr int64_t kDeadlineMs = 5000;
// A descriptor number of no real file, the fake clock's to wake for.
constexpr int kSideFd = 1 << 24;

TEST(MachineWait, WakesForWhatItWatchesAndSaysWhat) {
  struct Case {
    const char* what;
    unsigned watch;
    std::function<void(Harness&)> script;
    Woke woke;
    int64_t after_ms;
  };
  const Case cases[] = {
      {"a key", pf::Machine::kForKeys, [](Harness& h) { h.keys->Wait(1).Type("k"); }, Woke::kKey, 1000},
      {"a key, not watched for", pf::Machine::kForTime, [](Harness& h) { h.keys->Wait(1).Type("k"); }, Woke::kTime,
       kDeadlineMs},
      {"a key waiting already", pf::Machine::kForKeys, [](Harness& h) { h.keys->Type("k"); }, Woke::kKey, 0},
      {"the caller's byte", pf::Machine::kForInput, [](Harness& h) { h.line->Wait(2).Receive("x"); }, Woke::kInput,
       2000},
      {"the caller's byte, not watched for", pf::Machine::kForKeys, [](Harness& h) { h.line->Wait(2).Receive("x"); },
       Woke::kTime, kDeadlineMs},
      {"the caller's byte behind output the caller does not take", pf::Machine::kForInput,
       [](Harness& h) {
         h.line->HoldOutput(true);
         h.machine.line->Send(std::string(16 * 1024, 'o'));
         h.line->Wait(2).Receive("x");
       },
       Woke::kTime, kDeadlineMs},
      {"nothing", pf::Machine::kForInput | pf::Machine::kForKeys, [](Harness&) {}, Woke::kTime, kDeadlineMs},
      {"told to end", pf::Machine::kForEnd | pf::Machine::kForInput,
       [](Harness& h) { h.machine.end_signalled = [] { return true; }; }, Woke::kEnd, 0},
      {"told to end, not watched for", pf::Machine::kForInput,
       [](Harness& h) { h.machine.end_signalled = [] { return true; }; }, Woke::kTime, kDeadlineMs},
      {"nothing queued to drain", pf::Machine::kForDrained, [](Harness&) {}, Woke::kDrained, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.Remote();
    c.script(h);
    const int64_t start = h.clock.MonotonicMs();
    EXPECT_EQ(h.machine.Wait(start + kDeadlineMs, c.watch), c.woke);
    EXPECT_EQ(h.clock.MonotonicMs() - start, c.after_ms);
  }
}

// A program's own descriptors beside the door's: the one that is ready is
// marked, and one that never is leaves the wait to its time.
TEST(MachineWait, MarksTheSideDescriptorThatWokeIt) {
  Harness h;
  h.Remote();
  int64_t due = 700;
  h.clock.AddWakeSource(kSideFd, [&] { return due; });
  std::array<pf::WaitFd, 2> side{pf::WaitFd{kSideFd + 1}, pf::WaitFd{kSideFd}};
  int64_t start = h.clock.MonotonicMs();
  EXPECT_EQ(h.machine.Wait(start + kDeadlineMs, pf::Machine::kForTime, side), Woke::kSide);
  EXPECT_EQ(h.clock.MonotonicMs() - start, 700);
  EXPECT_FALSE(side[0].ready);
  EXPECT_TRUE(side[1].ready);

  due = -1;
  start = h.clock.MonotonicMs();
  EXPECT_EQ(h.machine.Wait(start + kDeadlineMs, pf::Machine::kForTime, side), Woke::kTime);
  EXPECT_EQ(h.clock.MonotonicMs() - start, kDeadlineMs);
  EXPECT_FALSE(side[1].ready);
  h.clock.RemoveWakeSource(kSideFd);
}

// The attached consoles' socket is served when the wait found it ready, or
// a connection's time to say hello is up, and at no other wake: a key of
// the caller's costs the door no look at a socket that had nothing.
TEST(MachineWait, ServesTheConsolesOnlyWhenTheirSocketWasReadyOrServiceIsDue) {
  struct ServedConsole final : pf::Console {
    int due = -1, services = 0;
    bool Present() const override { return false; }
    void Paint(const pf::LocalScreen&) override {}
    std::string ReadKey() override { return {}; }
    bool Pending() const override { return false; }
    int PollFd() const override { return -1; }
    int ServiceFd() const override { return kSideFd; }
    void Service() override { ++services; }
    int ServiceDueInMs() const override { return due; }
    void FlushKeys() override {}
    void Suspend() override {}
    void Resume() override {}
    void Close() override {}
  };
  struct Case {
    const char* what;
    std::function<void(Harness&, ServedConsole&)> script;
    int services;
  };
  const Case cases[] = {
      {"the caller's byte", [](Harness& h, ServedConsole&) { h.line->Wait(1).Receive("x"); }, 0},
      {"the wait's time", [](Harness&, ServedConsole&) {}, 0},
      {"the socket ready", [](Harness& h, ServedConsole&) { h.clock.AddWakeSource(kSideFd, [] { return 300; }); }, 1},
      {"a hello's time up", [](Harness&, ServedConsole& c) { c.due = 0; }, 1},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.Remote();
    auto console = std::make_unique<ServedConsole>();
    ServedConsole& served = *console;
    h.machine.console = std::move(console);
    c.script(h, served);
    h.machine.Wait(h.clock.MonotonicMs() + kDeadlineMs, pf::Machine::kForInput);
    EXPECT_EQ(served.services, c.services);
    h.clock.RemoveWakeSource(kSideFd);
  }
}

}  // namespace
}  // namespace tw::test
