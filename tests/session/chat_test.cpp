// The sysop's chat and shell interrupt an input and give it back whole.
#include <gtest/gtest.h>

#include <cctype>
#include <cstdio>
#include <memory>
#include <sstream>
#include <vector>

#include "door/door.h"
#include "support/harness.h"

namespace tw::test {
namespace {

bool Contains(const std::string& hay, const std::string& needle) { return hay.find(needle) != std::string::npos; }

size_t Count(const std::string& hay, const std::string& needle) {
  size_t n = 0;
  for (size_t at = hay.find(needle); at != std::string::npos; at = hay.find(needle, at + 1)) ++n;
  return n;
}

// What the caller received after the last clear, without its escape sequences.
std::string TextAfterLastClear(const std::string& sent) {
  size_t at = sent.rfind(E("[2J"));
  if (at == std::string::npos) return "no clear";
  std::string text;
  for (size_t i = at + 4; i < sent.size(); ++i) {
    if (sent[i] != '\x1b') {
      text += sent[i];
      continue;
    }
    while (i < sent.size() && !std::isalpha(static_cast<unsigned char>(sent[i]))) ++i;
  }
  return text;
}

struct ChatRun {
  pf::TimeOfDay start;  // F10 comes one second later
  int minutes;          // between F10 and the sysop's Esc
  std::string from, to;
};

// Two letters typed at a prompt, a chat in which each side types a line and
// the caller presses Esc, then the rest of the answer.
TEST(Chat, GivesTheChatMinutesBackAndTheInterruptedAnswer) {
  for (const ChatRun& run : {ChatRun{{10, 57, 59}, 7, "10:58", "11:05"}, ChatRun{{23, 57, 59}, 5, "23:58", "00:03"}}) {
    SCOPED_TRACE(run.from);
    Harness h({5, 17, 1996}, run.start);
    DoorSession& s = h.Remote();
    s.supervision.MinutesLeft = 999;
    h.line->Receive("ab").Wait(2).Receive("\x1byo\r").Wait(run.minutes * 60 + 10).Receive("\r").Receive("c\r");
    // The sysop keeps the line alive (a key every four minutes at the most)
    // and presses F10 once more inside the chat.
    h.keys->Wait(1).Press(pf::key::kF10).Type("hi\r");
    int left = run.minutes * 60;
    while (left > 240) h.keys->Wait(240).Type("x"), left -= 240;
    h.keys->Wait(left - 1).Press(pf::key::kF10).Wait(1).Press(pf::key::kEsc);
    DoorInput(s, {.fg = 10, .row = 5, .col = 1});

    // The caller's Esc did not end the chat: all its minutes are given back.
    EXPECT_EQ(s.supervision.TimeAdjust, -run.minutes);
    EXPECT_FALSE(s.sysop.ChatActive);
    EXPECT_EQ(s.term.InputTyped, "abc");
    const std::string& sent = h.line->Sent();
    EXPECT_EQ(Count(sent, "Sysop CHAT active"), 1u);
    EXPECT_EQ(Count(sent, "Sysop CHAT ended"), 1u);
    EXPECT_TRUE(Contains(sent, E("[1;1f") + E("[1;37;40m") + "Sysop CHAT active at " + run.from + E("[0m") + "\r\n"));
    EXPECT_TRUE(Contains(sent, E("[3;1f") + E("[1;32;40m") + "h" + E("[0m")));  // the sysop's line
    EXPECT_TRUE(Contains(sent, E("[4;1f") + E("[1;32;40m") + "y" + E("[0m")));  // the caller's line
    EXPECT_TRUE(Contains(sent, E("[7;1f") + E("[1;37;40m") + "Sysop CHAT ended at " + run.to + E("[0m") + "\r\n"));
    // The two letters are repainted on both screens, and typing goes on behind them.
    size_t repaint = sent.rfind(E("[2J"));
    EXPECT_NE(sent.find(E("[5;1f") + E("[1;32;40m") + "a" + E("[0m") + E("[5;2f") + E("[1;32;40m") + "b", repaint),
              std::string::npos);
    const std::string tail =
        E("[5;3f") + E("[1;37;40m") + E("[0m") + E("[5;3f") + E("[1;32;40m") + "c" + E("[0m") + "\r\n";
    EXPECT_TRUE(sent.ends_with(tail)) << sent.substr(sent.size() - tail.size());
    EXPECT_EQ(h.Text(5, 1, 4), "abc ");
    EXPECT_EQ(h.Attr(5, 2), pf::PackAttribute(10, 0));
  }
}

// The chat's minutes given back stop at the most time the door can give: a
// sysop who had given almost all of it already does not wrap it round into
// none at all.
TEST(Chat, TheMinutesGivenBackStopAtTheMostTimeThereIs) {
  Harness h({5, 17, 1996}, {10, 57, 59});
  DoorSession& s = h.Remote();
  s.supervision.TimeAdjust = INT16_MIN + 2;
  DoorRecomputeTime(s);
  h.keys->Wait(1).Press(pf::key::kF10).Wait(240).Type("x").Wait(59).Press(pf::key::kEsc);
  h.line->Wait(5 * 60 + 10).Receive("\r").Receive("\r");  // past the pause, then the input
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1}); }), -1);
  EXPECT_EQ(s.supervision.TimeAdjust, INT16_MIN);
  EXPECT_EQ(s.supervision.TimeLeft, INT16_MAX);
}

// F9 before F10 or F5: the chat is still shown locally, and the repaint from
// the blank local copy leaves both screens blank.
TEST(Chat, WithTheLocalDisplayOffBothScreensEndBlank) {
  for (int key : {pf::key::kF10, pf::key::kF5}) {
    SCOPED_TRACE(key);
    Harness h;
    DoorSession& s = h.Remote();
    DoorDisplay(s, "before", {.row = 2, .col = 1});
    h.keys->Press(pf::key::kF9).Press(key);
    if (key == pf::key::kF10) h.keys->Type("yo").Snap("chat").Press(pf::key::kEsc);
    h.keys->Type("\r");  // the pause
    h.keys->Type("\r");  // the interrupted input
    DoorInput(s, {.row = 4, .col = 1});
    EXPECT_FALSE(s.sysop.LocalDisplay);
    if (key == pf::key::kF10) {
      const pf::LocalScreen& chat = h.keys->Snapshot("chat");
      EXPECT_EQ(chat.RowText(1).substr(0, 26), "Sysop CHAT active at 14:05");
      EXPECT_EQ(chat.RowText(3).substr(0, 3), "yo ");
      EXPECT_EQ(chat.At(3, 1).attr, pf::PackAttribute(10, 0));
      EXPECT_EQ(chat.RowText(24).substr(0, 21), "1 (38400) Jane Caller");
    }
    for (int row = 1; row <= 25; ++row) EXPECT_EQ(h.Row(row), std::string(80, ' ')) << row;
    EXPECT_EQ(h.machine.screen.WindowBottom(), 25);
    const std::string repainted = TextAfterLastClear(h.line->Sent());
    EXPECT_EQ(repainted.find_first_not_of(" \r\n"), std::string::npos) << repainted;
  }
}

// A chat turn longer than twenty wrapped rows ends its input where it would
// wrap a twenty-first time; what follows goes on in the next input, on the
// next row, and nothing typed is lost.
TEST(Chat, ATurnThatWouldWrapATwentyFirstTimeGoesOnInTheNextRow) {
  Harness h;
  DoorSession& s = h.Remote();
  std::vector<std::string> words;
  std::string typed;
  for (int i = 1; i <= 320; ++i) {
    char w[8];
    std::snprintf(w, sizeof w, "w%03d", i);
    words.emplace_back(w);
    typed += words.back() + " ";
  }
  h.line->Wait(2).Receive(typed);
  h.keys->Wait(1).Press(pf::key::kF10).Wait(5).Snap("long").Press(pf::key::kEsc).Type("\r\r");
  DoorInput(s, {.row = 5, .col = 1});

  // The chat began on row 3; fifteen words fit a row; twenty wraps and the
  // end of the input scrolled the screen up one row.
  const pf::LocalScreen& screen = h.keys->Snapshot("long");
  EXPECT_EQ(screen.RowText(22).substr(0, 10), "w301 w302 ");
  EXPECT_EQ(screen.RowText(22).substr(75), "w316 ");
  EXPECT_EQ(screen.RowText(23).substr(0, 21), " w317 w318 w319 w320 ");
  std::vector<std::string> shown;
  for (int row = 1; row <= 23; ++row) {
    std::istringstream in(screen.RowText(row));
    for (std::string w; in >> w;) shown.push_back(w);
  }
  EXPECT_EQ(shown, words);
  EXPECT_EQ(Count(h.line->Sent(), "Sysop CHAT ended"), 1u);
}

// With carrier watching off, a hang-up during the chat ends it: every input
// returns at once from then on, and no key would ever end it.
TEST(Chat, HangUpWithCarrierWatchingOffEndsTheChat) {
  Harness h;
  DoorSession& s = h.Remote();
  s.supervision.CarrierWatch = false;
  h.line->Receive("ab").Wait(3).HangUp();
  h.keys->Wait(1).Press(pf::key::kF10);
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1}); }), -1);
  EXPECT_EQ(s.term.InputTyped, "ab");
  EXPECT_FALSE(s.sysop.ChatActive);
  EXPECT_TRUE(s.line.LocalMode);
  EXPECT_EQ(h.Text(5, 1, 3), "ab ");  // repainted after the chat
}

// Rows 1 to 23 come back, the status rows are the sysop's and are not sent.
TEST(Repaint, RowsOneToTwentyThreeComeBackABlinkingNulIncluded) {
  Harness h;
  DoorSession& s = h.Remote();
  h.machine.screen.PutCell(3, 5, {0, 0x8f});
  h.machine.screen.PutCell(23, 80, {'Z', 0x1e});
  pf::ScreenCopy saved;
  DoorScreenSave(s, saved);
  EXPECT_EQ(saved[((3 - 1) * 80 + 4) * 2], 0);
  EXPECT_EQ(saved[((3 - 1) * 80 + 4) * 2 + 1], 0x8f);
  h.line->ClearSent();
  DoorScreenRepaint(s, saved);
  EXPECT_TRUE(Contains(h.line->Sent(), E("[1;37;40m") + E("[5;37;40m") + std::string(1, '\0') + E("[0m")));
  EXPECT_EQ(h.machine.screen.At(3, 5), (pf::Cell{0, 0x8f}));
  EXPECT_EQ(h.machine.screen.At(3, 4), (pf::Cell{' ', 0x07}));
  EXPECT_TRUE(h.line->Sent().ends_with(E("[23;80f") + E("[1;33;44m") + "Z" + E("[0m") + E("[23;80f") + E("[1;33;44m") +
                                       E("[0m")));
  EXPECT_EQ(h.machine.screen.At(23, 80), (pf::Cell{'Z', 0x1e}));
  EXPECT_FALSE(Contains(h.line->Sent(), "Jane Caller"));
}

// Stands in for the command interpreter: keeps what the caller had received
// and what the local screen showed when it started, and takes ten minutes.
struct TenMinuteShell final : pf::Shell {
  explicit TenMinuteShell(Harness& harness) : h(harness) {}
  void Run(pf::Console&) override {
    ++runs;
    sent = h.line->Sent();
    screen = h.machine.screen;
    h.clock.Advance(10 * 60 * 1000);
  }
  Harness& h;
  int runs = 0;
  std::string sent;
  pf::LocalScreen screen;
};

TEST(Shell, RunsWhileTheCallerWaitsAndPutsTheInputBack) {
  Harness h;
  auto owned = std::make_unique<TenMinuteShell>(h);
  TenMinuteShell& shell = *owned;
  h.machine.shell = std::move(owned);
  DoorSession& s = h.Remote();
  h.line->Receive("ab").Wait(605).Receive("\r").Receive("c\r");
  h.keys->Wait(1).Press(pf::key::kF5);
  // Ten minutes in the shell are more than the keyboard time-out, but they
  // are not idle time.
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 5, .col = 1}); }), -1);
  EXPECT_EQ(shell.runs, 1);
  EXPECT_EQ(s.term.InputTyped, "abc");
  EXPECT_EQ(s.supervision.TimeAdjust, 0);  // the shell's minutes count against the caller

  // The caller was told, and then nothing more until the sysop came back.
  const std::string left = "\r\n" + E("[6;1f") + E("[1;31;40m") + "Sysop has exited to DOS ..." + E("[0m") + "\r\n\r\n";
  EXPECT_TRUE(shell.sent.ends_with(left)) << shell.sent;
  const std::string after = h.line->Sent().substr(shell.sent.size());
  const std::string back = E("[1;37;40m") + E("[2J") + E("[H") + "\r\n\r\n" + E("[3;25f") + E("[1;36;40m") +
                           "I'm back. Thanks for waiting!" + E("[0m") + "\r\n";
  EXPECT_TRUE(after.starts_with(back)) << after;
  // The local screen was cleared whole for the shell.
  EXPECT_EQ(shell.screen.WindowBottom(), 25);
  for (int row = 1; row <= 25; ++row) EXPECT_EQ(shell.screen.RowText(row), std::string(80, ' ')) << row;
}

}  // namespace
}  // namespace tw::test
