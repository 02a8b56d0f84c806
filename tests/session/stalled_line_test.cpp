// A caller on a real pty who holds the output (Ctrl-S) or stops reading it,
// on the fake clock: the door goes on supervising the session, so the time
// limit and the idle time-out still end it.
#include <fcntl.h>
#include <gtest/gtest.h>
#include <poll.h>
#include <stdlib.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <string>
#include <thread>

#include "door/door.h"
#include "platform/line/line_fd.h"
#include "support/harness.h"

namespace tw::test {
namespace {

class StalledLine : public testing::Test {
 protected:
  StalledLine() {
    master_ = posix_openpt(O_RDWR | O_NOCTTY);
    EXPECT_GE(master_, 0);
    EXPECT_EQ(grantpt(master_), 0);
    EXPECT_EQ(unlockpt(master_), 0);
    fcntl(master_, F_SETFL, O_NONBLOCK);
  }
  ~StalledLine() override {
    StopReading();
    close(master_);
    StopTyping();
  }

  // A remote session whose line is the pty's slave, opened as the door
  // opens a device (handshake 3: XON/XOFF and RTS/CTS asked for).
  DoorSession& Remote(int minutes_left) {
    DoorSession& s = h.Remote();
    s.format = tw::DropFormat::kGtUserBbs;  // a drop file that is not written back
    s.bbs.BbsName = "Test BBS";
    pf::DescriptorLineSetup setup;
    slave_ = setup.read_fd = setup.write_fd = open(ptsname(master_), O_RDWR | O_NOCTTY | O_NONBLOCK);
    setup.owns_fds = setup.take_tty = true;
    setup.handshake = 3;
    h.machine.line = pf::MakeDescriptorLine(std::move(setup));
    s.supervision.MinutesLeft = static_cast<int16_t>(minutes_left);
    DoorRecomputeTime(s);
    return s;
  }

  // The caller's terminal, reading everything the door sends.
  void StartReading() {
    reader_ = std::thread([this] {
      char buf[4096];
      // Once told to stop, it still takes what the kernel holds.
      for (;;) {
        pollfd p{master_, POLLIN, 0};
        if (poll(&p, 1, 10) <= 0) {
          if (stop_) return;
          continue;
        }
        ssize_t n = read(master_, buf, sizeof buf);
        if (n <= 0) return;
        received_.append(buf, static_cast<size_t>(n));
        echoes_ = static_cast<size_t>(std::count(received_.begin(), received_.end(), 'a'));
      }
    });
  }
  void StopReading() {
    stop_ = true;
    if (reader_.joinable()) reader_.join();
  }
  // The caller types, as fast as the line takes it, on a thread of its own.
  // Until every key typed has been read and, for a caller who reads
  // (reading true), every echo has come back, a wait of the door on its
  // line ends at once rather than skipping the fake clock ahead: the keys
  // come in and go back while the clock stands, as they would in a few
  // real milliseconds. For a caller who reads nothing the clock goes on
  // once the door holds the typing back.
  void StartTyping(const std::string& bytes, bool reading) {
    const size_t keys = static_cast<size_t>(std::count(bytes.begin(), bytes.end(), 'a'));
    h.clock.AddWakeSource(slave_, [this, reading, keys] {
      const pf::Line* line = h.machine.line.get();
      const bool held = line && line->OutputHeld();
      if (held && !reading) return int64_t(-1);
      // The door's own record of the keys it has taken (this runs in the
      // door's wait): bytes still on their way through the pty count too.
      const bool untaken = h.session().term.InputTyped.size() < keys;
      const bool unreceived = reading && echoes_.load() < keys;
      return untaken || unreceived ? int64_t(0) : int64_t(-1);
    });
    typist_ = std::thread([this, bytes] { Type(bytes); });
  }
  void StopTyping() {
    quit_typing_ = true;
    if (typist_.joinable()) typist_.join();
  }
  void Type(const std::string& bytes) {
    size_t at = 0;
    while (at < bytes.size() && !quit_typing_) {
      ssize_t n = write(master_, bytes.data() + at, bytes.size() - at);
      if (n > 0) {
        at += static_cast<size_t>(n);
      } else {
        if (n < 0 && errno != EAGAIN) return;  // the door has closed its end
        pollfd p{master_, POLLOUT, 0};
        poll(&p, 1, 10);
      }
    }
  }
  bool ScreenShows(const std::string& text) const {
    for (int row = 1; row <= 23; ++row)
      if (h.Row(row).find(text) != std::string::npos) return true;
    return false;
  }
  // What the caller has received, once the reader has stopped.
  const std::string& Received() {
    StopReading();
    return received_;
  }

  Harness h;
  int master_ = -1, slave_ = -1;
  std::thread reader_, typist_;
  std::atomic<bool> stop_{false}, quit_typing_{false};
  std::atomic<size_t> echoes_{0};  // the typed key's echoes received so far
  std::string received_;
};

const std::string kExpired = "Sorry, but your time has expired!";

TEST_F(StalledLine, CtrlSOnAPtyIsAKeyAndTheTimeLimitEndsTheSession) {
  DoorSession& s = Remote(2);
  StartReading();
  const int64_t start = h.clock.MonotonicMs();
  StartTyping("\x13" + std::string(20 * 1024, 'a'), true);
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1}); }), 0);
  StopTyping();
  EXPECT_LE(h.clock.MonotonicMs() - start, 60 * 1000);
  EXPECT_TRUE(ScreenShows(kExpired));
  // Ctrl-S held nothing: the echo of the typing after it came through.
  const std::string& got = Received();
  EXPECT_GE(std::count(got.begin(), got.end(), 'a'), 20 * 1024);
}

TEST_F(StalledLine, ACallerWhoStopsReadingStillMeetsTheTimeLimit) {
  // Nobody reads the pty: the echo of the typing fills its buffer, the door
  // holds the rest back, and the time limit still ends the session.
  DoorSession& s = Remote(2);
  const int64_t start = h.clock.MonotonicMs();
  StartTyping("\x13" + std::string(20 * 1024, 'a'), false);
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1}); }), 0);
  EXPECT_LE(h.clock.MonotonicMs() - start, 60 * 1000 + 3000);  // and the goodbye's last chance to go out
  EXPECT_GT(s.term.InputTyped.size(), 1000u);                  // typing was taken until the output held it back
  StartReading();
  StopTyping();
  EXPECT_TRUE(ScreenShows(kExpired));
}

// The caller keeps typing (unechoed, so the typing itself brings no
// output) but takes none of what the door has sent: once nothing has been
// taken for longer than the idle time-out, the session ends as a keyboard
// time-out, although keys keep coming.
TEST(StalledOutput, NothingTakenForLongerThanTheIdleTimeOutEndsTheSession) {
  Harness h;
  DoorSession& s = h.Remote();
  s.format = tw::DropFormat::kGtUserBbs;
  s.supervision.KeyboardTimeout = 120;
  h.line->HoldOutput(true);
  DoorDisplay(s, "the menu", {.row = 1, .col = 1});
  for (int i = 0; i < 30; ++i) h.line->Wait(10).Receive("a");
  const int64_t start = h.clock.MonotonicMs();
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1, .echo = 0}); }), 0);
  const int64_t took = h.clock.MonotonicMs() - start;
  EXPECT_GE(took, 121 * 1000);
  EXPECT_LE(took, 122 * 1000 + pf::TicksToMs(3 * 18) + 3000);  // the message's hold, the goodbye's last chance
  EXPECT_EQ(h.Text(7, 20, 40), "Keyboard timeout after 2.0 minutes . . .");
  EXPECT_EQ(s.term.InputTyped.substr(0, 5), "aaaaa");  // the keys were taken all along
  // Once the caller reads again, every byte comes, in order.
  h.line->HoldOutput(false);
  EXPECT_EQ(h.line->Sent().find(E("[1;1f")), 0u);
  EXPECT_NE(h.line->Sent().find("Keyboard timeout after 2.0 minutes . . ."), std::string::npos);
}

TEST(StalledOutput, HeldOutputHoldsBackTheCallersKeysNotTheSysops) {
  // More output waits than the door lets queue: the caller's keys wait too,
  // without the door spinning over them, while the sysop's keys still act.
  Harness h;
  DoorSession& s = h.Remote();
  s.format = tw::DropFormat::kGtUserBbs;
  h.line->HoldOutput(true);
  DoorDisplay(s, std::string(20 * 1024, 'x'), {.row = 1, .col = 1});
  h.line->Receive("abc\r");
  h.keys->Wait(40).Press(pf::key::kUp).Wait(1).Press(pf::key::kF8);
  const int64_t start = h.clock.MonotonicMs();
  const int blocks = h.clock.BlockCalls();
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1}); }), 0);
  EXPECT_EQ(s.term.InputTyped, "");
  EXPECT_EQ(s.supervision.TimeAdjust, -5);
  EXPECT_GE(h.clock.MonotonicMs() - start, 41 * 1000);
  EXPECT_LE(h.clock.BlockCalls() - blocks, 12);
  h.line->HoldOutput(false);
  EXPECT_NE(h.line->Sent().find("Thank you for using "), std::string::npos);
}

}  // namespace
}  // namespace tw::test
