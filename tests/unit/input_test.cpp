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
  EXPECT_EQ(s.term.InputTyped, "v");
  h.line->Receive("\r");
  DoorInput(s, kOneKey);
  EXPECT_EQ(s.term.InputTyped, "");
}

TEST(Input, LimitRefusesWithABell) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("abcd\r");
  DoorInput(s, {.max_length = 3, .auto_enter = 0, .row = 4, .col = 1});
  EXPECT_EQ(s.term.InputTyped, "abc");
  // The refused key is answered by an empty text with the bell at the cursor.
  EXPECT_NE(h.line->Sent().find(E("[4;4f") + E("[1;37;40m") + E("[0m") + "\a"), std::string::npos);
  EXPECT_EQ(h.Text(4, 1, 4), "abc ");
}

// What the caller's terminal sends, read from the line as it comes: the
// keys the input takes of it.
struct CallerBytesCase {
  const char* what;
  void (*send)(pf::FakeLine&);
  std::string result;
};

TEST(Input, CallerKeysAsLinuxTerminalsSendThem) {
  const CallerBytesCase cases[] = {
      {"DEL is Backspace", [](pf::FakeLine& l) { l.Receive("star*socket\x7fZ\r"); }, "star*sockeZ"},
      {"the arrows are swallowed whole", [](pf::FakeLine& l) { l.Receive("a\x1b[A\x1b[D\x1bOB\x1b[15~b\r"); }, "ab"},
      {"line feeds, NULs, other controls and bytes above 127 are dropped",
       [](pf::FakeLine& l) { l.Receive(std::string("\n\0\x01\t\xff\r", 6)); }, ""},
      {"a UTF-8 character is one ignored key",
       [](pf::FakeLine& l) {
         l.Receive(
             "a\xc3\xa9"
             "b\xe2\x95\x94\r");
       },
       "ab"},
      {"a UTF-8 character split across two reads",
       [](pf::FakeLine& l) {
         l.Receive("a\xe2").WaitMs(40).Receive("\x95").WaitMs(40).Receive(
             "\x94"
             "b\r");
       },
       "ab"},
      {"a UTF-8 character whose rest comes after the wait",
       [](pf::FakeLine& l) {
         l.Receive("a\xc3").Wait(1).Receive(
             "\xa9"
             "b\r");
       },
       "ab"},
      {"an escape sequence split across two reads",
       [](pf::FakeLine& l) { l.Receive("a\x1b[").WaitMs(40).Receive("Ab\r"); }, "ab"},
      {"a lone Esc is decided after the wait", [](pf::FakeLine& l) { l.Receive("a\x1b").Wait(1).Receive("Ab\r"); },
       "aAb"},
      {"an Alt key types its letter", [](pf::FakeLine& l) { l.Receive("\x1bx\r"); }, "x"},
  };
  for (const CallerBytesCase& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    DoorSession& s = h.Remote();
    c.send(*h.line);
    DoorInput(s, {.row = 2, .col = 1});
    EXPECT_EQ(s.term.InputTyped, c.result);
    EXPECT_EQ(h.Text(2, 1, static_cast<int>(c.result.size()) + 1), c.result + " ");
    EXPECT_FALSE(h.line->DataWaiting());
    EXPECT_FALSE(s.term.CallerKeys.Holding());
    EXPECT_EQ(s.supervision.TimeAdjust, 0);
    EXPECT_EQ(s.caller.SecurityLevel, 0);
  }
}

// A Linux client's Backspace erases on the caller's screen too.
TEST(Input, DelErasesTheLastCharacter) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("ab\x7f\r");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.term.InputTyped, "a");
  EXPECT_NE(h.line->Sent().find("b" + E("[0m") + "\b \b"), std::string::npos);
}

// An ESC waits a tenth of a second for the rest of its sequence: an "O"
// sooner makes it an SS3 key (which swallows the next byte), an "O" later
// is a key of its own.
TEST(Input, AnEscWaitsOnlyBrieflyForItsSequence) {
  for (auto [delay_ms, result] : {std::pair{40, ""}, {99, ""}, {101, "Ok"}, {1500, "Ok"}}) {
    Harness h;
    DoorSession& s = h.Remote();
    h.line->Receive("\x1b").WaitMs(delay_ms).Receive("Ok\r");
    DoorInput(s, {.row = 2, .col = 1});
    EXPECT_EQ(s.term.InputTyped, result) << delay_ms;
  }
}

TEST(Input, KeysTypedAheadKeepTheirSequencesWhole) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("v\x1b[Aw");
  DoorInput(s, kOneKey);
  EXPECT_EQ(s.term.InputTyped, "v");
  DoorInput(s, kOneKey);
  EXPECT_EQ(s.term.InputTyped, "w");
}

TEST(Input, FlushingTheLineDropsAHeldSequence) {
  Harness h;
  DoorSession& s = h.Remote();
  s.term.CallerKeys.Push(0x1b);
  s.term.CallerKeys.Push('[');
  DoorFlushInput(s, 1);
  EXPECT_FALSE(s.term.CallerKeys.Holding());
  h.line->Receive("A\r");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.term.InputTyped, "A");
}

// The standard-I/O line once dropped every "*" (a DOS driver's quirk); a
// star is an ordinary key on every line.
TEST(Input, AStarIsTypedOnEveryLine) {
  for (int16_t fossil : {0, 1}) {
    Harness h;
    DoorSession& s = h.Remote();
    s.line.UseFossil = fossil;
    h.line->Receive("a*b\r");
    DoorInput(s, {.row = 2, .col = 1});
    EXPECT_EQ(s.term.InputTyped, "a*b") << fossil;
  }
}

TEST(Input, LocalKeyWinsWhenBothSidesTypeInOnePass) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("r\r");
  h.keys->Type("L");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.term.InputTyped, "L");
}

TEST(Input, WordWrapMovesTheLastWordAndBackspaceReopensTheLine) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("aaa bbb");
  h.line->Receive("\b\b\b");  // empties the continuation line and reopens the first
  h.line->Receive("\bx\r");   // the reopened line's trailing space goes, then x
  DoorInput(s, {.fg = 10, .row = 5, .col = 75});
  EXPECT_EQ(s.term.InputTyped, "aaax");
  EXPECT_EQ(h.Text(5, 75, 6), "aaax  ");
  EXPECT_EQ(h.Text(6, 1, 3), "   ");
}

TEST(Input, WrappedLineIsReturnedWhole) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("aaa bbb\r");
  DoorInput(s, {.fg = 10, .row = 5, .col = 75});
  EXPECT_EQ(s.term.InputTyped, "aaa bbb");
  EXPECT_EQ(h.Text(5, 75, 6), "aaa   ");
  EXPECT_EQ(h.Text(6, 1, 4), "bbb ");
  EXPECT_EQ(h.Attr(6, 1), pf::PackAttribute(10, 0));
  EXPECT_EQ(s.term.CursorRow, 7);  // Enter's line feed
}

TEST(Input, BackspaceOnAnEmptyFirstLineDoesNothing) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("\b\bok\r");
  DoorInput(s, {.row = 3, .col = 10});
  EXPECT_EQ(s.term.InputTyped, "ok");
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
  EXPECT_GT(s.term.InputTyped.size(), 20u * 75);
  EXPECT_LT(s.term.InputTyped.size(), 21u * 80);
  EXPECT_EQ(words.substr(0, s.term.InputTyped.size()), s.term.InputTyped);
  // Exactly: each line wraps when its 79th character is typed, the fifteen
  // words before the last blank going up as a piece of 75; the line that
  // would wrap a twenty-first time ends the input with its 79 characters.
  EXPECT_EQ(s.term.InputTyped.size(), 20u * 75 + 79);
}

// Without a limit and without a blank the line never wraps: a caller who
// sends without end still ends the input at 64 KiB, and the rest is the
// next input's.
TEST(Input, AnInputWithoutALimitEndsAtSixtyFourKilobytes) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive(std::string(64 * 1024, 'x') + "yz\r");
  EXPECT_EQ(h.Ends([&] { DoorInput(s, {.row = 1, .col = 1}); }), -1);
  EXPECT_EQ(s.term.InputTyped, std::string(64 * 1024, 'x'));
  DoorInput(s, {.row = 1, .col = 1});
  EXPECT_EQ(s.term.InputTyped, "yz");
}

TEST(Input, TimeoutUsesTheAbsoluteValueAndSpansMidnight) {
  for (auto [start, timeout] : {std::pair{pf::TimeOfDay{12, 0, 0}, -30}, {pf::TimeOfDay{23, 59, 50}, 20}}) {
    Harness h({5, 17, 1996}, start);
    DoorSession& s = h.Remote();
    s.supervision.MinutesLeft = 999;
    int64_t began = h.clock.MonotonicMs();
    DoorInput(s, {.timeout = timeout, .row = 2, .col = 1});
    EXPECT_EQ(s.term.InputTyped, "-1");
    int64_t waited = (h.clock.MonotonicMs() - began) / 1000;
    EXPECT_EQ(waited, std::abs(timeout) + 1);
  }
}

// DoorInput returns what it read and why it ended, and leaves the outer
// input's text alone when it runs nested in one (the sysop's chat).
TEST(Input, ReturnsWhatItReadAndWhyItEnded) {
  struct Case {
    const char* what;
    void (*script)(Harness& h, DoorSession& s);
    InputRequest request;
    const char* text;
    InputEnd end;
  };
  const Case cases[] = {
      {"Enter",
       [](Harness& h, DoorSession&) { h.line->Receive("ab\r"); },
       {.row = 2, .col = 1},
       "ab",
       InputEnd::kEnter},
      {"one key", [](Harness& h, DoorSession&) { h.line->Receive("v"); }, kOneKey, "v", InputEnd::kLimit},
      {"the time-out",
       [](Harness& h, DoorSession&) { h.line->Receive("a"); },
       {.timeout = 5, .row = 2, .col = 1},
       "-1",
       InputEnd::kTimeOut},
      {"a hang-up with carrier watching off",
       [](Harness& h, DoorSession& s) {
         s.supervision.CarrierWatch = false;
         h.line->Receive("ab").Wait(1).HangUp();
       },
       {.row = 2, .col = 1},
       "ab",
       InputEnd::kCarrierLost},
      {"the sysop's Esc in a chat turn",
       [](Harness& h, DoorSession& s) {
         s.sysop.ChatActive = true;
         h.line->Receive("hi");
         h.keys->Wait(1).Press(pf::key::kEsc);
       },
       {.row = 2, .col = 1},
       "\x1b",
       InputEnd::kChatEsc},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.what);
    Harness h;
    DoorSession& s = h.Remote();
    c.script(h, s);
    InputResult read;
    EXPECT_EQ(h.Ends([&] { read = DoorInput(s, c.request); }), -1);
    EXPECT_EQ(read.text, c.text);
    EXPECT_EQ(read.end, c.end);
  }
}

TEST(Input, SysopTimeAndLevelKeysLeaveTheLineAlone) {
  Harness h;
  DoorSession& s = h.Remote();
  s.caller.SecurityLevel = 10;
  h.line->Receive("ab");
  h.keys->Wait(1).Press(pf::key::kUp).Press(pf::key::kUp).Press(pf::key::kDown).Press(pf::key::kRight);
  h.keys->Press(pf::key::kLeft).Press(pf::key::kLeft).Type("c\r");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_EQ(s.term.InputTyped, "abc");
  EXPECT_EQ(s.supervision.TimeAdjust, -5);
  EXPECT_EQ(s.caller.SecurityLevel, 9);
  EXPECT_EQ(h.Text(25, 71, 3), " 65");  // 60 minutes left, 5 more
}

TEST(Input, HalfMinuteRefreshRedrawsTheStatusRows) {
  Harness h({5, 17, 1996}, {14, 5, 20});
  DoorSession& s = h.Remote();
  h.keys->Press(pf::key::kHome);
  h.keys->Wait(15).Type("\r");
  DoorInput(s, {.row = 2, .col = 1});
  EXPECT_FALSE(s.sysop.HelpShown);  // the refresh at 14:05:30 put the status rows back
  EXPECT_EQ(h.Text(25, 60, 9), "HOME=Help");
}

}  // namespace
}  // namespace tw::test
