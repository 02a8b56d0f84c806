// DoorInput: editing, word wrap, limits, time-outs and the sysop's keys.
#include <gtest/gtest.h>

#include "door/door.h"
#include "support/harness.h"

namespace tw::test {
namespace {

const InputRequest kOneKey{.max_length = 1, .auto_enter = 1, .row = 17, .col = 51};

TEST(Input, OneKeyEndsAtOnceAndEnterAloneIsEmpty) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("v");
  DoorInput(s, kOneKey);
  EXPECT_EQ(s.InputResult, "v");
  h.line->Receive("\r");
  DoorInput(s, kOneKey);
  EXPECT_EQ(s.InputResult, "");
}

TEST(Input, LimitRefusesWithABell) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("abcd\r");
  DoorInput(s, {.max_length = 3, .auto_enter = 0, .row = 4, .col = 1});
  EXPECT_EQ(s.InputResult, "abc");
  // The refused key is answered by an empty text with the bell at the cursor.
  EXPECT_NE(h.line->Sent().find(E("[4;4f") + E("[1;37;40m") + E("[0m") + "\a"), std::string::npos);
  EXPECT_EQ(h.Text(4, 1, 4), "abc ");
}

TEST(Input, CallerBytesAreNeverInterpreted) {
  Harness h;
  DoorSession& s = h.Remote();
  // A cursor key from the caller loses its ESC; line feeds, NULs and bytes
  // above 127 are dropped; 127 itself is accepted.
  h.line->Receive(std::string("\x1b[A\n\0\xff\x7f\r\n", 9));
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.InputResult, std::string("[A\x7f"));
  EXPECT_EQ(s.TimeAdjust, 0);
}

TEST(Input, FossilLineCannotSendAStar) {
  Harness h;
  DoorSession& s = h.Remote();
  s.UseFossil = 1;
  h.line->Receive("a*b\r");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.InputResult, "ab");
}

TEST(Input, LocalKeyWinsWhenBothSidesTypeInOnePass) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("r\r");
  h.keys->Type("L");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.InputResult, "L");
}

TEST(Input, WordWrapMovesTheLastWordAndBackspaceReopensTheLine) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("aaa bbb");
  h.line->Receive("\b\b\b");  // empties the continuation line and reopens the first
  h.line->Receive("\bx\r");   // the reopened line's trailing space goes, then x
  DoorInput(s, {.fg = 10, .row = 5, .col = 75});
  EXPECT_EQ(s.InputResult, "aaax");
  EXPECT_EQ(h.Text(5, 75, 6), "aaax  ");
  EXPECT_EQ(h.Text(6, 1, 3), "   ");
}

TEST(Input, WrappedLineIsReturnedWhole) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("aaa bbb\r");
  DoorInput(s, {.fg = 10, .row = 5, .col = 75});
  EXPECT_EQ(s.InputResult, "aaa bbb");
  EXPECT_EQ(h.Text(5, 75, 6), "aaa   ");
  EXPECT_EQ(h.Text(6, 1, 4), "bbb ");
  EXPECT_EQ(h.Attr(6, 1), pf::PackAttribute(10, 0));
  EXPECT_EQ(s.CursorRow, 7);  // Enter's line feed
}

TEST(Input, BackspaceOnAnEmptyFirstLineDoesNothing) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("\b\bok\r");
  DoorInput(s, {.row = 3, .col = 10});
  EXPECT_EQ(s.InputResult, "ok");
  EXPECT_EQ(h.line->Sent().find("\b \b"), std::string::npos);
}

TEST(Input, ATwentyFirstWrapEndsTheInput) {
  Harness h;
  DoorSession& s = h.Remote();
  std::string words;
  while (words.size() < 80 * 22) words += "word ";
  h.line->Receive(words);
  DoorInput(s, {.row = 1, .col = 1});
  // Twenty wrapped pieces and the word that would have wrapped again.
  EXPECT_GT(s.InputResult.size(), 20u * 75);
  EXPECT_LT(s.InputResult.size(), 21u * 80);
  EXPECT_EQ(words.substr(0, s.InputResult.size()), s.InputResult);
  // Exactly: each line wraps when its 79th character is typed, the fifteen
  // words before the last blank going up as a piece of 75; the line that
  // would wrap a twenty-first time ends the input with its 79 characters.
  EXPECT_EQ(s.InputResult.size(), 20u * 75 + 79);
}

TEST(Input, TimeoutUsesTheAbsoluteValueAndSpansMidnight) {
  for (auto [start, timeout] : {std::pair{pf::TimeOfDay{12, 0, 0}, -30}, {pf::TimeOfDay{23, 59, 50}, 20}}) {
    Harness h({5, 17, 1996}, start);
    DoorSession& s = h.Remote();
    s.MinutesLeft = 999;
    int64_t began = h.clock.MonotonicMs();
    DoorInput(s, {.timeout = timeout, .row = 2, .col = 1});
    EXPECT_EQ(s.InputResult, "-1");
    int64_t waited = (h.clock.MonotonicMs() - began) / 1000;
    EXPECT_EQ(waited, std::abs(timeout) + 1);
  }
}

TEST(Input, SysopTimeAndLevelKeysLeaveTheLineAlone) {
  Harness h;
  DoorSession& s = h.Remote();
  s.SecurityLevel = 10;
  h.line->Receive("ab");
  h.keys->Wait(1).Press(pf::key::kUp).Press(pf::key::kUp).Press(pf::key::kDown).Press(pf::key::kRight);
  h.keys->Press(pf::key::kLeft).Press(pf::key::kLeft).Type("c\r");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.InputResult, "abc");
  EXPECT_EQ(s.TimeAdjust, -5);
  EXPECT_EQ(s.SecurityLevel, 9);
  EXPECT_EQ(h.Text(25, 71, 3), " 65");  // 60 minutes left, 5 more
}

TEST(Input, HalfMinuteRefreshRedrawsTheStatusRows) {
  Harness h({5, 17, 1996}, {14, 5, 20});
  DoorSession& s = h.Remote();
  h.keys->Press(pf::key::kHome);
  h.keys->Wait(15).Type("\r");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.HelpShown, 0);  // the refresh at 14:05:30 put the status rows back
  EXPECT_EQ(h.Text(25, 60, 9), "HOME=Help");
}

}  // namespace
}  // namespace tw::test
