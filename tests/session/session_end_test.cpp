// The ends of a session started from a real drop file: each way out writes
// the drop file back (or, through the error trap, leaves it as the BBS wrote
// it), the clocks across midnight, carrier loss before and after start-up,
// the idle line's re-initialisation, the error log, and write-back failures
// on a full and on a read-only disk.
#include <gtest/gtest.h>
#include <sched.h>
#include <sys/mount.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>
#include <set>
#include <sstream>
#include <string>
#include <vector>

#include "board/app.h"
#include "door/door.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

namespace fs = std::filesystem;

const InputRequest kLine{.row = 5, .col = 1};
constexpr char kPassword[] = "RED4TACKS";  // in every fixture

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

std::string Fixture(const std::string& name) { return TestData("roundtrip/" + name); }

std::vector<std::string> Lines(const std::string& bytes) {
  std::vector<std::string> lines;
  for (size_t at = 0; at < bytes.size();) {
    size_t end = bytes.find("\r\n", at);
    if (end == std::string::npos) end = bytes.size();
    lines.push_back(bytes.substr(at, end - at));
    at = end + 2;
  }
  return lines;
}

// A text drop file with one line changed (1-based).
std::string WithLine(const std::string& bytes, size_t line, const std::string& text) {
  std::vector<std::string> l = Lines(bytes);
  l.at(line - 1) = text;
  std::string out;
  for (const std::string& x : l) out += x + "\r\n";
  return out;
}

std::string ScreenText(const Harness& h) {
  std::string all;
  for (int r = 1; r <= 25; ++r) all += h.Row(r) + "\n";
  return all;
}

class EndOfSession : public testing::Test {
 protected:
  // The door configuration naming the drop file, and the drop file.
  void Lay(const std::string& drop_path, const std::string& bytes) {
    dir.Write(drop_path, bytes);
    dir.Write("DOOR.CFG", drop_path + "\r\nTack BBS\r\nPat\r\nSysop\r\n");
  }
  std::string Drop(const std::string& name) const { return dir.Read(name); }

  TempDir dir;
  Harness h;
};

// Every orderly end reached while the door waits for the caller: the drop
// file goes back with the time left at that moment, the goodbye only when
// somebody is there to read it, and the line is closed.
TEST_F(EndOfSession, EveryOrderlyEndWritesTheDropFileBack) {
  struct Path {
    const char* name;
    const char* minutes_left;  // DOOR.SYS line 19 as the BBS wrote it
    std::function<void(Harness&)> script;
    const char* time_left;  // line 19 written back
    bool goodbye;
    std::string sent;  // also sent to the caller
    const char* how;   // in the sysop's log
  };
  const Path paths[] = {
      {"sysop's F8", "45", [](Harness& x) { x.keys->Press(pf::key::kF8); }, "45", true, "", "the sysop ended it (F8)"},
      // 14:07 leaves 1 minute of 3: the next pass says so and the goodbye follows.
      {"time expired", "3", [](Harness&) {}, "1", true,
       "\r\n" + E("[6;23f") + E("[1;31;40m") + "Sorry, but your time has expired!" + E("[0m") + "\a\r\n" + "\r\n" +
           E("[8;26f") + E("[1;33;40m") + "Thank you for using ",
       "time limit"},
      // 301 idle seconds and 3 more for the message: 5 minutes in the door.
      {"keyboard time-out", "45", [](Harness&) {}, "40", true, "Keyboard timeout after 5.0 minutes . . .",
       "keyboard time-out"},
      {"carrier lost", "45", [](Harness& x) { x.line->Wait(20).HangUp(); }, "45", false, "", "carrier lost"},
  };
  for (const Path& p : paths) {
    SCOPED_TRACE(p.name);
    TempDir fresh;
    Harness x;
    fresh.Write("DOOR.SYS", WithLine(Fixture("DOOR.SYS"), 19, p.minutes_left));
    fresh.Write("DOOR.CFG", "DOOR.SYS\r\nTack BBS\r\nPat\r\nSysop\r\n");
    DoorSession& s = x.Start("DOOR.CFG");
    x.line->Wait(1).Receive(E("[24;80R"));
    DoorDetectTerminal(s);
    ASSERT_TRUE(s.term.AnsiDetected);
    p.script(x);
    EXPECT_EQ(x.Ends([&] { DoorInput(s, kLine); }), 0);
    std::vector<std::string> back = Lines(fresh.Read("DOOR.SYS"));
    ASSERT_EQ(back.size(), 52u);
    EXPECT_EQ(back[18], p.time_left);
    const std::string& sent = x.line->Sent();
    EXPECT_EQ(Contains(sent, "Thank you for using "), p.goodbye);
    if (!p.sent.empty()) {
      EXPECT_TRUE(Contains(sent, p.sent)) << sent;
    }
    EXPECT_FALSE(Contains(sent, "Carrier lost"));
    EXPECT_TRUE(x.line->Closed());
    // The sysop's log: the start and how the session ended, node 3 of the
    // drop file, the fake line a line of no descriptor.
    const std::string who = "caller \"ALICE MORROW\", line none";
    EXPECT_EQ(x.log->Lines(), (std::vector<std::string>{"node 3 start: " + who + ", drop file " +
                                                            fs::canonical(fresh.path()).string() + "/DOOR.SYS",
                                                        "node 3 end: " + who + ", " + p.how}));
  }
}

// The sysop's Up and Down stop at the most time the door can give or take,
// Right and Left at the highest and lowest security level: more presses
// change nothing, and the status rows and the drop file show where they
// stopped (the time given beyond what the status rows hold still goes back).
TEST_F(EndOfSession, SysopAdjustmentsStopAtTheirBounds) {
  struct Case {
    const char* name;
    const char* minutes_left;  // DOOR.SYS line 19 as the BBS wrote it
    int16_t time_adjust;
    int32_t level;
    int key;
    int16_t want_adjust;
    int32_t want_level;
    const char* time_left;  // DOOR.SYS line 19 written back
    const char* level_row;  // row 25 from column 15 (a long level runs under "Times On")
    const char* left_row;   // row 25 from column 70
  };
  const Case cases[] = {
      {"Up", "45", -32760, 50, pf::key::kUp, INT16_MIN, 50, "32813", "Sec(0)=50 ", "32767"},
      {"Down", "40000", 32760, 50, pf::key::kDown, INT16_MAX, 50, "7233", "Sec(0)=50 ", "7233 "},
      {"Right", "45", 0, INT32_MAX - 1, pf::key::kRight, 0, INT32_MAX, "45", "Sec(0)=21474Times", "  45 "},
      {"Left", "45", 0, INT32_MIN + 1, pf::key::kLeft, 0, INT32_MIN, "45", "Sec(0)=-2147Times", "  45 "},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.name);
    TempDir fresh;
    Harness x;
    fresh.Write("DOOR.SYS", WithLine(Fixture("DOOR.SYS"), 19, c.minutes_left));
    fresh.Write("DOOR.CFG", "DOOR.SYS\r\nTack BBS\r\nPat\r\nSysop\r\n");
    DoorSession& s = x.Start("DOOR.CFG");
    s.term.AnsiDetected = true;
    s.supervision.TimeAdjust = c.time_adjust;
    s.caller.SecurityLevel = c.level;
    x.keys->Press(c.key).Press(c.key).Press(c.key).Snap("pressed").Press(pf::key::kF8);
    EXPECT_EQ(x.Ends([&] { DoorInput(s, kLine); }), 0);
    EXPECT_EQ(s.supervision.TimeAdjust, c.want_adjust);
    EXPECT_EQ(s.caller.SecurityLevel, c.want_level);
    const pf::LocalScreen& pressed = x.keys->Snapshot("pressed");
    EXPECT_EQ(pressed.RowText(25).substr(14, std::string(c.level_row).size()), c.level_row);
    EXPECT_EQ(pressed.RowText(25).substr(69, 5), c.left_row);
    std::vector<std::string> back = Lines(fresh.Read("DOOR.SYS"));
    ASSERT_EQ(back.size(), 52u);
    EXPECT_EQ(back[18], c.time_left);
    EXPECT_EQ(back[14], std::to_string(c.want_level));
  }
}

// After start-up a lost carrier is told to the sysop only, on a cleared
// screen, with the BBS's name from the configuration.
TEST_F(EndOfSession, LostCarrierIsShownLocallyOnly) {
  Lay("DOOR.SYS", Fixture("DOOR.SYS"));
  DoorSession& s = h.Start("DOOR.CFG");
  h.line->Wait(20).HangUp();
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), 0);
  EXPECT_EQ(h.Text(10, 20, 33), "Carrier lost ... Loading Tack BBS");
  for (int c = 20; c < 36; ++c) EXPECT_EQ(h.Attr(10, c), pf::PackAttribute(12, 0)) << c;
  for (int c = 36; c < 53; ++c) EXPECT_EQ(h.Attr(10, c), pf::PackAttribute(11, 0)) << c;
  for (int r = 1; r <= 23; ++r) {
    if (r == 10) continue;
    EXPECT_EQ(h.Row(r), std::string(80, ' ')) << r;
  }
  EXPECT_FALSE(Contains(h.line->Sent(), "Loading"));
  EXPECT_EQ(Lines(Drop("DOOR.SYS"))[18], "45");
}

// The orphaned door: its caller gone, the BBS failed to end it, and the next
// caller of the node was given a DOOR.SYS of his own meanwhile. When the
// orphan ends (five idle minutes later) it leaves that file alone and says
// so in DFRAME.ERR.
TEST_F(EndOfSession, AnOrphanNeverOverwritesTheNextCallersDropFile) {
  Lay("DOOR.SYS", Fixture("DOOR.SYS"));
  DoorSession& s = h.Start("DOOR.CFG");
  h.clock.Advance(60 * 1000);
  const std::string next_caller = WithLine(WithLine(Fixture("DOOR.SYS"), 10, "NEXT CALLER"), 19, "90");
  dir.Write("DOOR.SYS.new", next_caller);
  fs::rename(dir.path() + "/DOOR.SYS.new", dir.path() + "/DOOR.SYS");
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), 0);
  EXPECT_TRUE(Contains(h.line->Sent(), "Keyboard timeout"));
  EXPECT_EQ(Drop("DOOR.SYS"), next_caller);
  EXPECT_EQ(dir.Read("DFRAME.ERR"), "RovaRiduv: ERROR #  58  AT LINE  30  ON 05-17-1996 AT 14:11:12\r\n");
  // The sysop's log names the node and the file, between the start and the end.
  const std::vector<std::string> logged = h.log->Lines();
  ASSERT_EQ(logged.size(), 3u);
  EXPECT_EQ(logged[1], "node 3 failure: " + fs::canonical(dir.path()).string() +
                           "/DOOR.SYS: replaced since the door read it; nothing was written back (error 58)");
  EXPECT_EQ(logged[2], "node 3 end: caller \"ALICE MORROW\", line none, keyboard time-out");
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir.path())) names.insert(e.path().filename().string());
  EXPECT_EQ(names, (std::set<std::string>{"DOOR.CFG", "DOOR.SYS", "DFRAME.ERR"}));
}

// Before start-up has finished, a lost carrier only turns the session local:
// nothing on either screen, the drop file not yet touched. At the end the
// session goes back as the local one it became.
TEST_F(EndOfSession, CarrierLostDuringStartUpGoesOnLocallyAndSilently) {
  Lay("DORINFO1.DEF", Fixture("DORINFO1.DEF"));
  DoorSession& s = h.Start("DOOR.CFG");
  ASSERT_FALSE(s.line.LocalMode);
  s.supervision.CarrierWatch = false;
  const std::string screen = ScreenText(h);
  h.line->ClearSent();
  h.line->HangUp();
  EXPECT_EQ(h.Ends([&] { DoorCarrierLost(s); }), -1);
  EXPECT_TRUE(s.line.LocalMode);
  EXPECT_TRUE(s.supervision.CarrierLost);
  EXPECT_TRUE(h.line->Closed());
  EXPECT_EQ(ScreenText(h), screen);
  EXPECT_EQ(h.line->Sent(), "");
  EXPECT_EQ(Drop("DORINFO1.DEF"), Fixture("DORINFO1.DEF"));

  s.supervision.CarrierWatch = true;
  h.keys->Press(pf::key::kF8);
  EXPECT_EQ(h.Ends([&] { DoorInput(s, kLine); }), 0);
  EXPECT_EQ(h.line->Sent(), "");
  std::vector<std::string> back = Lines(Drop("DORINFO1.DEF"));
  ASSERT_EQ(back.size(), 13u);
  EXPECT_EQ(back[3], "COM0");  // a local session
  EXPECT_EQ(back[11], " 45");
}

// A session started at 23:50 by a caller who logged on at 23:40: at 00:10
// the door counts 20 minutes in the door and 30 since the logon.
TEST_F(EndOfSession, MinutesAreCountedAcrossMidnight) {
  Harness late({5, 17, 1996}, {23, 50, 0});
  std::string drop = WithLine(WithLine(Fixture("CALLINFO.BBS"), 11, "23:40"), 5, "60");
  Lay("CALLINFO.BBS", drop);
  DoorSession& s = late.Start("DOOR.CFG");
  EXPECT_EQ(s.supervision.MinutesUsed, 10);
  late.clock.AdvanceTo({0, 10, 0});  // into May 18
  DoorStatusLine(s);
  EXPECT_EQ(s.supervision.MinutesInDoor, 20);
  EXPECT_EQ(s.supervision.MinutesUsed, 30);
  EXPECT_EQ(s.supervision.TimeLeft, 40);
  EXPECT_EQ(late.Text(24, 71, 3), " 30");
  late.keys->Press(pf::key::kF8);
  EXPECT_EQ(late.Ends([&] { DoorInput(s, kLine); }), 0);
  std::vector<std::string> back = Lines(Drop("CALLINFO.BBS"));
  ASSERT_EQ(back.size(), 36u);
  EXPECT_EQ(back[4], "40");  // time left
  EXPECT_EQ(back[8], "30");  // minutes used
}

// A caller who logged on at 23:50 starts the door at 00:05: the minutes used
// are counted across midnight from the logon, not from the door's start, and
// CALLINFO.BBS gets them back.
TEST_F(EndOfSession, MinutesUsedSinceALogonBeforeMidnight) {
  Harness early({5, 18, 1996}, {0, 5, 0});
  Lay("CALLINFO.BBS", WithLine(WithLine(Fixture("CALLINFO.BBS"), 11, "23:50"), 5, "60"));
  DoorSession& s = early.Start("DOOR.CFG");
  EXPECT_EQ(s.supervision.MinutesUsed, 15);
  EXPECT_EQ(early.Text(24, 71, 3), " 15");
  early.clock.AdvanceTo({0, 20, 0});
  early.keys->Press(pf::key::kF8);
  EXPECT_EQ(early.Ends([&] { DoorInput(s, kLine); }), 0);
  EXPECT_EQ(s.supervision.MinutesInDoor, 15);
  std::vector<std::string> back = Lines(Drop("CALLINFO.BBS"));
  ASSERT_EQ(back.size(), 36u);
  EXPECT_EQ(back[4], "45");  // time left: 60 less 15 in the door
  EXPECT_EQ(back[8], "30");  // minutes used since the logon
}

// The line is closed and opened again on every pass within 50-55 and
// 110-115 idle seconds, and at no other time; the caller stays connected
// and every byte typed meanwhile arrives.
TEST_F(EndOfSession, IdleReinitialisationKeepsTheCaller) {
  auto reopenings = [](int idle, const std::string& typed) {
    Harness x;
    DoorSession& s = x.Remote();
    s.format = tw::DropFormat::kGtUserBbs;
    x.line->Wait(idle).Receive(typed);
    const size_t before = x.opener->requests.size();
    EXPECT_EQ(x.Ends([&] { DoorInput(s, kLine); }), -1) << idle;
    const int n = static_cast<int>(x.opener->requests.size() - before);
    EXPECT_EQ(s.term.InputTyped, typed.substr(0, typed.size() - 1)) << idle;
    EXPECT_EQ(x.line->closes_, n) << idle;
    EXPECT_FALSE(x.line->Closed()) << idle;
    EXPECT_FALSE(s.line.LocalMode) << idle;
    EXPECT_FALSE(s.supervision.CarrierLost) << idle;
    return n;
  };
  EXPECT_EQ(reopenings(49, "k\r"), 0);
  const int at50 = reopenings(50, "k\r");
  EXPECT_EQ(at50, 1);
  const int first = reopenings(56, "k\r");
  EXPECT_GT(first, at50);
  EXPECT_EQ(reopenings(109, "k\r"), first);
  EXPECT_GT(reopenings(110, "k\r"), first);
  const int both = reopenings(116, "k\r");
  EXPECT_GT(both, first);
  EXPECT_EQ(reopenings(299, "k\r"), both);
  // Exactly: each re-opening waits 2 seconds, so the passes of a window come
  // at 50, 52 and 54 idle seconds (110, 112, 114); a key at 110 meets one.
  EXPECT_EQ(first, 3);
  EXPECT_EQ(reopenings(110, "k\r"), 4);
  EXPECT_EQ(both, 6);

  Harness x;
  DoorSession& s = x.Remote();
  s.format = tw::DropFormat::kGtUserBbs;
  x.line->Wait(51).Receive("a").Wait(1).Receive("b").Wait(60).Receive("c\r");
  EXPECT_EQ(x.Ends([&] { DoorInput(s, kLine); }), -1);
  EXPECT_EQ(s.term.InputTyped, "abc");
  EXPECT_TRUE(Contains(x.line->Sent(), "a" + E("[0m")));
}

// The edges of the re-initialisation windows, second by second: a pass at
// 50 to 55 and at 110 to 115 idle seconds re-opens the line, and none
// outside them. A session that a carrier lost during start-up made local
// still has its line speed and is revived; a session at the sysop's own
// keyboard (speed LOCAL) never is.
TEST_F(EndOfSession, ReinitialisationWindowEdges) {
  struct Row {
    int idle;
    int16_t local_mode;
    const char* speed;
    bool reopens;
  };
  const Row rows[] = {
      {49, 0, "38400", false},  {50, 0, "38400", true},  {55, 0, "38400", true},  {56, 0, "38400", false},
      {109, 0, "38400", false}, {110, 0, "38400", true}, {115, 0, "38400", true}, {116, 0, "38400", false},
      {50, 1, "38400", true},   {115, 1, "38400", true}, {50, 1, "LOCAL", false}, {110, 1, "LOCAL", false},
  };
  for (const Row& r : rows) {
    SCOPED_TRACE(std::to_string(r.idle) + " idle, LocalMode " + std::to_string(r.local_mode) + ", " + r.speed);
    Harness x;
    DoorSession& s = x.Remote();
    s.format = tw::DropFormat::kGtUserBbs;
    s.line.LocalMode = r.local_mode;
    s.line.ConnectSpeed = r.speed;
    s.supervision.LastKeySecond = SteadySecond(s) - r.idle;
    const size_t before = x.opener->requests.size();
    EXPECT_EQ(x.Ends([&] { DoorCheckTime(s, s.supervision.LastKeySecond); }), -1);
    EXPECT_EQ(x.opener->requests.size() - before, r.reopens ? 1u : 0u);
    EXPECT_EQ(x.line->closes_, r.reopens ? 1 : 0);
    EXPECT_EQ(s.line.LocalMode, r.reopens ? 0 : r.local_mode);
  }
}

// A pending run-time error reached by DoorShutdown is logged in its own
// wording; the lines already in the log stay as they were.
TEST_F(EndOfSession, ShutdownLogsAPendingErrorBelowTheEarlierLines) {
  const std::string earlier = "RovaRiduv: ERROR #  53  in Line 30  ON 05-16-1996 AT 09:00:00\r\nnode 2 wrote this";
  for (int32_t location : {70000, -5}) {
    SCOPED_TRACE(location);
    Harness x;
    DoorSession& s = x.Remote();
    s.format = tw::DropFormat::kGtUserBbs;
    dir.Write("DFRAME.ERR", earlier + "\r\n");
    s.PendingError = 61;
    s.PendingErrorLocation = location;
    EXPECT_EQ(x.Ends([&] { DoorShutdown(s, "N"); }), 0);
    const std::string where = location < 0 ? "-5 " : " 70000 ";
    EXPECT_EQ(dir.Read("DFRAME.ERR"),
              earlier + "\r\n" + "RovaRiduv: ERROR #  61  AT LINE " + where + " ON 05-17-1996 AT 14:05:09\r\n");
  }
}

// The whole program for a remote caller: the door configuration names the
// drop file, the caller's terminal answers the ANSI probe.
int RunRemote(Harness& x, const TempDir& d, const std::string& drop_path) {
  d.Write("SETUP.DAT", "\r\n\r\n\r\nY\r\n");
  d.Write("DOOR.CFG", drop_path + "\r\nTack BBS\r\nPat\r\nSysop\r\n");
  x.machine.command_tail = "DOOR.CFG";
  return RunBoardProgram(x.machine);
}

// The probe's answer, then the caller's keys, a few seconds apart (the
// door throws away what was typed ahead of the menu).
void CallerTypes(Harness& x, std::string_view keys) {
  x.line->Wait(1).Receive(E("[24;80R"));
  for (char c : keys) x.line->Wait(3).Receive(std::string(1, c));
}

// The error trap's screen and log line, and nothing of the drop file in
// either or sent to the caller.
void ExpectTrapped(Harness& x, const TempDir& d, int number, const std::string& text, const std::string& log_before) {
  EXPECT_EQ(x.Text(20, 20, static_cast<int>(text.size()) + 17), text + "  Aborting.......");
  EXPECT_EQ(x.Attr(20, 20), pf::PackAttribute(28, 0));
  EXPECT_EQ(x.Attr(20, 20 + static_cast<int>(text.size())), pf::PackAttribute(15, 0));
  EXPECT_EQ(x.Text(8, 20, 1), "#");  // the block letters
  // The log line is the trap's last step: it carries the time the program ended.
  pf::TimeOfDay t = x.clock.Time();
  char when[16];
  std::snprintf(when, sizeof when, "%02d:%02d:%02d", t.hour, t.minute, t.second);
  const std::string log = d.Read("DFRAME.ERR");
  EXPECT_EQ(log, log_before + "RovaRiduv: ERROR #  " + std::to_string(number) + "  in Line 0  ON 05-17-1996 AT " +
                     when + "\r\n");
  const std::string screen = ScreenText(x);
  for (const char* secret : {kPassword, "ALICE", "Dunmore", "DOOR.SYS", "TACKWALL", "PLAYERS"}) {
    EXPECT_FALSE(Contains(screen, secret)) << secret;
    EXPECT_FALSE(Contains(log.substr(log_before.size()), secret)) << secret;
  }
  EXPECT_FALSE(Contains(x.line->Sent(), kPassword));
  EXPECT_TRUE(x.line->Closed());
}

std::set<std::string> Names(const std::string& dir) {
  std::set<std::string> names;
  for (const auto& e : fs::directory_iterator(dir)) names.insert(e.path().filename().string());
  return names;
}

// A store file the door cannot use ends the session through the error trap
// with the file system's error number and no location (the store's steps
// carry none). The log keeps its earlier lines; the drop file stays exactly
// as the BBS wrote it, not even rewritten.
TEST(StoreFailure, EndsThroughTheTrapAndLeavesTheDropFile) {
  struct Broken {
    const char* file;  // made a directory
    const char* keys;
  } cases[] = {
      {"PLAYERS.DAT", "\r"},    // read after the title screen
      {"TACKWALL.DAT", "\rv"},  // counted when the caller views the wall
  };
  const std::string earlier = "RovaRiduv: ERROR #  53  in Line 30  ON 05-16-1996 AT 09:00:00\r\nfrom node 2\r\n";
  for (const Broken& b : cases) {
    SCOPED_TRACE(b.file);
    TempDir d;
    Harness x;
    d.Write("DOOR.SYS", Fixture("DOOR.SYS"));
    d.Write("DFRAME.ERR", earlier);
    fs::create_directory(b.file);
    struct stat before;
    ASSERT_EQ(::stat("DOOR.SYS", &before), 0);
    CallerTypes(x, b.keys);
    EXPECT_EQ(RunRemote(x, d, "DOOR.SYS"), 0);
    ExpectTrapped(x, d, 75, "Path/File access error", earlier);
    EXPECT_EQ(d.Read("DOOR.SYS"), Fixture("DOOR.SYS"));
    struct stat after;
    ASSERT_EQ(::stat("DOOR.SYS", &after), 0);
    EXPECT_EQ(after.st_ino, before.st_ino);
  }
}

// A file system of its own, 64 KB of memory, mounted on a directory in a
// mount namespace of this test process: a full or a read-only disk for a
// test that may run as root, whom permission bits do not stop.
class SmallDisk {
 public:
  explicit SmallDisk(const std::string& dir) : dir_(fs::absolute(dir).string()) {
    fs::create_directories(dir_);
    mounted_ = OwnMounts() && ::mount("tackwall", dir_.c_str(), "tmpfs", 0, "size=64k") == 0;
  }
  ~SmallDisk() {
    if (mounted_) ::umount2(dir_.c_str(), MNT_DETACH);
  }
  SmallDisk(const SmallDisk&) = delete;
  SmallDisk& operator=(const SmallDisk&) = delete;
  bool mounted() const { return mounted_; }
  // Takes every free byte, into FILL.
  void Fill() const {
    FILE* f = std::fopen((dir_ + "/FILL").c_str(), "wb");
    ASSERT_NE(f, nullptr);
    std::setvbuf(f, nullptr, _IONBF, 0);
    const std::string block(4096, 'x');
    while (std::fwrite(block.data(), 1, block.size(), f) == block.size()) {
    }
    while (std::fputc('x', f) != EOF) {
    }
    std::fclose(f);
  }
  bool MakeReadOnly() const { return ::mount(nullptr, dir_.c_str(), nullptr, MS_REMOUNT | MS_RDONLY, "size=64k") == 0; }

 private:
  static bool WriteProc(const char* path, const std::string& text) {
    FILE* f = std::fopen(path, "w");
    if (f == nullptr) return false;
    bool ok = std::fputs(text.c_str(), f) >= 0;
    return std::fclose(f) == 0 && ok;
  }
  // Mounts made from now on stay in this process.
  static bool OwnMounts() {
    static const bool ok = [] {
      if (::unshare(CLONE_NEWNS) != 0) {
        // Not root: first the root of a user namespace of its own.
        const std::string uid = std::to_string(geteuid()), gid = std::to_string(getegid());
        if (::unshare(CLONE_NEWUSER | CLONE_NEWNS) != 0) return false;
        WriteProc("/proc/self/setgroups", "deny");
        if (!WriteProc("/proc/self/uid_map", "0 " + uid + " 1") || !WriteProc("/proc/self/gid_map", "0 " + gid + " 1"))
          return false;
      }
      return ::mount(nullptr, "/", nullptr, MS_REC | MS_PRIVATE, nullptr) == 0;
    }();
    return ok;
  }
  std::string dir_;
  bool mounted_ = false;
};

// The write-back of the session end cannot replace the drop file: the
// session ends through the error trap with the disk's error, and the BBS
// finds its old file whole, with nothing left beside it.
TEST(WriteBackFailure, FullOrReadOnlyDiskEndsThroughTheTrapAndKeepsTheOldFile) {
  struct Disk {
    const char* what;
    bool read_only;
    int number;
    const char* text;
  } cases[] = {
      {"full disk", false, 61, "Disk Full"},
      {"read-only disk", true, 70, "Permission denied"},
  };
  for (const Disk& c : cases) {
    SCOPED_TRACE(c.what);
    TempDir d;
    Harness x;
    SmallDisk disk("BBS");
    if (!disk.mounted()) GTEST_SKIP() << "no file system of its own can be mounted here";
    d.Write("BBS/DOOR.SYS", Fixture("DOOR.SYS"));
    if (c.read_only) {
      ASSERT_TRUE(disk.MakeReadOnly());
    } else {
      disk.Fill();
    }
    const std::set<std::string> names = Names("BBS");
    CallerTypes(x, "");
    x.keys->Press(pf::key::kF8);  // at the title screen
    EXPECT_EQ(RunRemote(x, d, "BBS\\DOOR.SYS"), 0);
    EXPECT_TRUE(Contains(x.line->Sent(), "Thank you for using "));  // the goodbye went before
    ExpectTrapped(x, d, c.number, c.text, "");
    EXPECT_EQ(d.Read("BBS/DOOR.SYS"), Fixture("DOOR.SYS"));
    EXPECT_EQ(Names("BBS"), names);
  }
}

}  // namespace
}  // namespace tw::test
