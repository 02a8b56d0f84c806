// The sysop's chat and shell interrupt an input and give it back whole.
#include <gtest/gtest.h>

#include "door/door.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

struct ChatRun {
  pf::TimeOfDay start;
  int minutes;  // between F10 and the sysop's Esc
};

int ChatAndReturn(const ChatRun& run, std::string* sent = nullptr) {
  Harness h({5, 17, 1996}, run.start);
  DoorSession& s = h.Remote();
  s.MinutesLeft = 999;
  h.line->Receive("ab").Wait(2).Receive("\x1b").Wait(run.minutes * 60 + 80).Receive("\r").Receive("c\r");
  // The sysop keeps the line alive: a key every four minutes at the most.
  h.keys->Wait(1).Press(pf::key::kF10).Type("hi\r");
  int left = run.minutes * 60;
  while (left > 240) h.keys->Wait(240).Type("x"), left -= 240;
  h.keys->Wait(left - 1).Press(pf::key::kF10).Wait(1).Press(pf::key::kEsc);
  DoorInput(s, {.fg = 10, .row = 5, .col = 1});
  EXPECT_EQ(s.InputResult, "abc");
  EXPECT_EQ(s.ChatActive, 0);
  EXPECT_EQ(h.Text(5, 1, 4), "abc ");  // the repaint put the typed letters back
  if (sent) *sent = h.line->Sent();
  return s.TimeAdjust;
}

TEST(Chat, GivesTheChatMinutesBack) {
  std::string sent;
  EXPECT_EQ(ChatAndReturn({{10, 57, 59}, 7}, &sent), -7);
  EXPECT_TRUE(Contains(sent, "Sysop CHAT active at 10:58"));
  EXPECT_TRUE(Contains(sent, "Sysop CHAT ended at 11:05"));
  EXPECT_EQ(Count(sent, "Sysop CHAT active"), 1u);  // F10 inside the chat is ignored
  EXPECT_TRUE(Contains(sent, E("[3;1f") + E("[1;32;40m") + "h"));
  EXPECT_EQ(ChatAndReturn({{23, 57, 59}, 5}), -5);  // 23:58 to 00:03
}

TEST(Chat, WithTheLocalDisplayOffBothScreensEndBlank) {
  Harness h;
  DoorSession& s = h.Remote();
  DoorDisplay(s, "before", {.row = 2, .col = 1});
  h.keys->Press(pf::key::kF9).Press(pf::key::kF10).Type("yo").Press(pf::key::kEsc).Type("\r");
  h.keys->Type("\r");
  DoorInput(s, {.row = 4, .col = 1});
  EXPECT_EQ(s.LocalDisplay, 0);
  for (int row = 1; row <= 23; ++row) EXPECT_EQ(h.Row(row), std::string(80, ' ')) << row;
  // The caller's screen is repainted from the blank local copy.
  const std::string& sent = h.line->Sent();
  size_t repaint = sent.rfind(E("[2J"));
  ASSERT_NE(repaint, std::string::npos);
  EXPECT_EQ(sent.find("before", repaint), std::string::npos);
}

TEST(Repaint, BlinkingNulCellComesBackBlinking) {
  Harness h;
  DoorSession& s = h.Remote();
  h.machine.screen.PutCell(3, 5, {0, 0x8f});
  pf::ScreenCopy saved;
  DoorScreenSave(s, saved);
  EXPECT_EQ(saved[((3 - 1) * 80 + 4) * 2], 0);
  EXPECT_EQ(saved[((3 - 1) * 80 + 4) * 2 + 1], 0x8f);
  h.line->ClearSent();
  DoorScreenRepaint(s, saved);
  EXPECT_TRUE(Contains(h.line->Sent(), E("[1;37;40m") + E("[5;37;40m") + std::string(1, '\0') + E("[0m")));
  EXPECT_EQ(h.machine.screen.At(3, 5), (pf::Cell{0, 0x8f}));
  EXPECT_EQ(h.machine.screen.At(3, 4), (pf::Cell{' ', 0x07}));
}

TEST(Shell, RunsWhileTheCallerWaitsAndPutsTheInputBack) {
  TempDir dir;
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("ab").Wait(100).Receive("\r").Receive("c\r");
  h.keys->Wait(1).Press(pf::key::kF5);
  DoorInput(s, {.row = 5, .col = 1});
  EXPECT_EQ(h.shell->runs, 1);
  EXPECT_EQ(s.InputResult, "abc");
  const std::string& sent = h.line->Sent();
  EXPECT_TRUE(Contains(sent, "Sysop has exited to DOS ..."));
  EXPECT_TRUE(Contains(sent, E("[3;25f") + E("[1;36;40m") + "I'm back. Thanks for waiting!"));
}

}  // namespace
}  // namespace tw::test
