// The door supervising a waiting caller: the time limit, the idle time-out,
// carrier loss, the port re-initialisation, and the ends they lead to.
#include <gtest/gtest.h>

#include "door/door.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

const InputRequest kLine{.row = 5, .col = 1};

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

class Supervision : public testing::Test {
 protected:
  DoorSession& Remote() {
    DoorSession& s = h.Remote();
    s.format = tw::DropFormat::kGtUserBbs;  // a drop file that is not written back
    s.bbs.BbsName = "Test BBS";
    return s;
  }
  TempDir dir;
  Harness h;
};

TEST_F(Supervision, TimeRunsOutWhenOneMinuteIsLeft) {
  DoorSession& s = Remote();
  s.supervision.MinutesLeft = 3;
  DoorRecomputeTime(s);
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), 0);
  // 14:06 leaves 2 minutes and the session goes on; 14:07 leaves 1.
  EXPECT_EQ(h.clock.Time().minute, 7);
  EXPECT_EQ(h.clock.Time().second, 1);
  EXPECT_TRUE(Contains(h.line->Sent(), "Sorry, but your time has expired!" + E("[0m") + "\a"));
  EXPECT_TRUE(Contains(h.line->Sent(), "Thank you for using "));
}

TEST_F(Supervision, SysopCannotTakeTimeBelowZero) {
  DoorSession& s = Remote();
  s.supervision.MinutesLeft = 8;
  h.keys->Press(pf::key::kDown).Press(pf::key::kDown);
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), 0);
  EXPECT_EQ(s.supervision.TimeLeft, 0);
  EXPECT_EQ(h.Text(25, 71, 3), "  0");
}

TEST_F(Supervision, IdleForExactlyThreeHundredSecondsIsAllowed) {
  DoorSession& s = Remote();
  h.line->Wait(300).Receive("a\r");
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), -1);
  EXPECT_EQ(s.term.InputTyped, "a");
}

TEST_F(Supervision, IdleForThreeHundredAndOneSecondsEndsTheSession) {
  DoorSession& s = Remote();
  const int32_t start = SteadySecond(s);
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), 0);
  const std::string msg = "Keyboard timeout after 5.0 minutes . . .";
  EXPECT_TRUE(Contains(h.line->Sent(), "\r\n\r\n" + E("[7;20f") + E("[1;31;40m") + msg + E("[0m") + "\a\r\n"));
  // Found in the pass 301 seconds after the last key; held 3 x 18 ticks.
  EXPECT_EQ(SteadySecond(s) - start, 303);
}

TEST_F(Supervision, IdleWaitSleepsFromOneCheckToTheNext) {
  // A local session (no line to revive) waiting 250 s for a key wakes at the
  // 30-second marks only, where the status line is redrawn, then for the key.
  h.clock.SetTime({14, 5, 0});
  DoorSession& s = h.Start("LOCAL");
  const int before = h.clock.BlockCalls();
  h.keys->Wait(250).Type("k\r");
  DoorInput(s, kLine);
  EXPECT_EQ(s.term.InputTyped, "k");
  EXPECT_EQ(h.clock.BlockCalls() - before, 9);  // 14:05:30 ... 14:09:00, then the key at 14:09:10
  EXPECT_EQ(h.Text(25, 75, 5), "14:09");
}

TEST_F(Supervision, IdleTimeIsCountedAcrossMidnight) {
  Harness late({5, 17, 1996}, {23, 59, 30});
  DoorSession& s = late.Remote();
  s.format = tw::DropFormat::kGtUserBbs;
  s.supervision.MinutesLeft = 999;
  EXPECT_EQ(late.Ends([&] { DoorInput(s, kLine); }), 0);
  EXPECT_TRUE(Contains(late.line->Sent(), "Keyboard timeout after"));
  EXPECT_EQ(late.clock.Today().day, 18);
  EXPECT_EQ(late.clock.Time().minute, 4);
}

TEST_F(Supervision, CarrierLossShowsTheSysopAndEnds) {
  DoorSession& s = Remote();
  h.line->Receive("ab").Wait(5).HangUp();
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), 0);
  EXPECT_EQ(h.Text(10, 20, 16), "Carrier lost ...");
  EXPECT_EQ(h.Attr(10, 20), pf::PackAttribute(12, 0));
  EXPECT_EQ(h.Text(10, 36, 17), " Loading Test BBS");
  EXPECT_EQ(h.Attr(10, 37), pf::PackAttribute(11, 0));
  EXPECT_FALSE(Contains(h.line->Sent(), "Thank you"));  // nobody is there to read it
  EXPECT_TRUE(h.line->Closed());
}

// A key or a hang-up that comes between two checks is answered the moment
// it comes: the wait ends for it, not at the next check (the status rows'
// 30-second mark at 14:05:30), and nothing more is waited for after it.
TEST_F(Supervision, AKeyOrAHangUpIsAnsweredTheMomentItComes) {
  const InputRequest one_key{.max_length = 1, .auto_enter = 1, .row = 17, .col = 51};
  for (int64_t ms : {1, 300, 999, 5300, 20999}) {
    SCOPED_TRACE(ms);
    {
      Harness run;
      DoorSession& s = run.Remote();
      run.line->WaitMs(ms).Receive("v");
      const int64_t before = run.clock.MonotonicMs();
      DoorInput(s, one_key);
      EXPECT_EQ(run.clock.MonotonicMs() - before, ms);
      EXPECT_EQ(s.term.InputTyped, "v");
      EXPECT_TRUE(Contains(run.line->Sent(), "v"));
    }
    {
      Harness run;
      DoorSession& s = run.Remote();
      s.format = tw::DropFormat::kGtUserBbs;
      run.line->WaitMs(ms).HangUp();
      const int64_t before = run.clock.MonotonicMs();
      EXPECT_EQ(run.Ends([&] { DoorInput(s, one_key); }), 0);
      EXPECT_EQ(run.clock.MonotonicMs() - before, ms);
      EXPECT_TRUE(run.line->Closed());
    }
  }
}

TEST_F(Supervision, CarrierLossDuringStartUpTurnsTheSessionLocal) {
  DoorSession& s = Remote();
  s.supervision.CarrierWatch = false;
  h.line->HangUp();
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), -1);
  EXPECT_TRUE(s.line.LocalMode);
  EXPECT_TRUE(s.supervision.CarrierLost);
}

TEST_F(Supervision, IdleLineIsReopenedWithoutHangingUp) {
  DoorSession& s = Remote();
  h.line->Wait(120).Receive("x\r");
  const size_t opened = h.opener->requests.size();
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), -1);
  EXPECT_EQ(s.term.InputTyped, "x");
  // Every pass inside 50-55 and 110-115 idle seconds re-opens the line; each waits 2 seconds.
  EXPECT_GE(h.opener->requests.size() - opened, 4u);
  EXPECT_EQ(h.opener->requests.size() - opened, 6u);  // at 50, 52, 54, 110, 112 and 114 idle seconds
  EXPECT_EQ(h.line->closes_, static_cast<int>(h.opener->requests.size() - opened));
  EXPECT_FALSE(s.line.LocalMode);
}

TEST_F(Supervision, LocalSessionIsNeverReopened) {
  DoorSession& s = Remote();
  s.line.LocalMode = true;
  s.line.ConnectSpeed = "LOCAL";
  h.keys->Wait(120).Type("\r");
  const size_t opened = h.opener->requests.size();
  DoorInput(s, kLine);
  EXPECT_EQ(h.opener->requests.size(), opened);
}

TEST_F(Supervision, GoodbyeForAnAnsiCaller) {
  DoorSession& s = Remote();
  s.term.CursorRow = 5;
  h.keys->Press(pf::key::kF8);
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1}); }), 0);
  const std::string expected = "\r\n" + E("[6;26f") + E("[1;33;40m") + "Thank you for using " + E("[0m") +
                               E("[1;31;40m") + "Tackwall" + E("[0m") + E("[1;33;40m") + E("[0m") + "\r\n" + "\r\n" +
                               E("[8;22f") + E("[1;36;40m") + "Please wait while " + E("[0m") + E("[1;35;40m") +
                               "Test BBS" + E("[0m") + E("[1;36;40m") + " reloads." + E("[0m") + E("[8;57f") +
                               E("[1;37;40m") + " " + E("[0m") + "\r\n";
  const std::string& sent = h.line->Sent();
  ASSERT_GE(sent.size(), expected.size());
  EXPECT_EQ(sent.substr(sent.size() - expected.size()), expected);
}

TEST_F(Supervision, GoodbyeWithoutAnsiIsPaddedByMeasurement) {
  DoorSession& s = Remote();
  s.term.AnsiDetected = false;
  s.ProgramTitle = std::string(70, 't');
  s.bbs.BbsName = "  Test BBS  ";
  EXPECT_EQ(h.Ends([&] { DoorShutdown(s, "y"); }), 0);
  const std::string& sent = h.line->Sent();
  EXPECT_TRUE(Contains(sent, "\r\n Thank you for using " + std::string(70, 't') + "\r\n"));
  EXPECT_TRUE(Contains(sent, std::string(22, ' ') + "Please wait while Test BBS reloads. \r\n"));
}

TEST_F(Supervision, ModesOtherThanYSayNothing) {
  for (const char* mode : {"N", "", "X"}) {
    Harness fresh;
    DoorSession& s = fresh.Remote();
    s.format = tw::DropFormat::kGtUserBbs;
    EXPECT_EQ(fresh.Ends([&] { DoorShutdown(s, mode); }), 0);
    EXPECT_EQ(fresh.line->Sent(), "") << mode;
    EXPECT_TRUE(fresh.line->Closed());
  }
}

TEST_F(Supervision, UnknownDropKindShowsTheWriteFailure) {
  DoorSession& s = Remote();
  s.format = tw::DropFormat::kNone;
  int64_t before = h.clock.MonotonicMs();
  EXPECT_EQ(h.Ends([&] { DoorShutdown(s, "N"); }), 0);
  EXPECT_EQ(h.Text(20, 20, 27), "Error writing System File!!");
  EXPECT_EQ(h.Text(8, 20, 1), "#");
  EXPECT_EQ(h.Attr(8, 20), pf::PackAttribute(31, 4));
  EXPECT_EQ(h.clock.MonotonicMs() - before, pf::TicksToMs(72));
}

TEST_F(Supervision, ErrorTrapShowsLogsAndLeavesTheCallerAlone) {
  DoorSession& s = Remote();
  EXPECT_EQ(h.Ends([&] { DoorErrorTrap(s, 53, 50); }), 0);
  EXPECT_EQ(h.Text(20, 20, 31), "File not found  Aborting.......");
  EXPECT_EQ(h.Attr(20, 20), pf::PackAttribute(28, 0));
  EXPECT_EQ(h.Attr(20, 34), pf::PackAttribute(15, 0));
  EXPECT_EQ(h.line->Sent(), "");
  EXPECT_TRUE(h.line->Closed());
  Harness again;
  DoorSession& s2 = again.Remote();
  EXPECT_EQ(again.Ends([&] { DoorErrorTrap(s2, 8, 0); }), 0);
  EXPECT_EQ(again.Text(20, 20, 15), "Undefined error");
  EXPECT_EQ(dir.Read("DFRAME.ERR"),
            "RovaRiduv: ERROR #  53  in Line 50  ON 05-17-1996 AT 14:05:10\r\n"
            "RovaRiduv: ERROR #  8  in Line 0  ON 05-17-1996 AT 14:05:10\r\n");
}

TEST_F(Supervision, ErrorTrapWaitIsCutShortByALocalKey) {
  DoorSession& s = Remote();
  h.keys->Type("k");
  int64_t before = h.clock.MonotonicMs();
  EXPECT_EQ(h.Ends([&] { DoorErrorTrap(s, 61, 0); }), 0);
  EXPECT_EQ(h.clock.MonotonicMs(), before);
}

}  // namespace
}  // namespace tw::test
