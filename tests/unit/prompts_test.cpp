// The pause prompts and the text-file display, as the caller receives them.
#include <gtest/gtest.h>

#include "door/door.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {
namespace {

// The text is 27 characters long, and (80 - 27) / 2 rounded down gives column 26. The cursor
// therefore stands at column 53 after it, the position the Pause test expects next.
const std::string kPausePrompt = E("[23;26f") + E("[1;31;40m") + " Press (" + E("[0m") + E("[1;37;40m") +
                                 E("[5;37;40m") + "ENTER" + E("[0m") + E("[1;31;40m") + ") to Continue " + E("[0m");
// Erasing to the end of the row starts at the cursor, so the move to column 1 has to come first.
const std::string kClearRow23 =
    E("[23;1f") + E("[0;30;40m") + E("[0m") + E("[1;37;40m") + E("[0K") + E("[23;1f") + E("[1;37;40m") + E("[0m");

// The expected bytes end with the second clearing of row 23, so the return to row 5, column 7 is
// checked in the session's fields.
TEST(Pause, SendsThePromptAndPutsTheCursorBack) {
  Harness h;
  DoorSession& s = h.Remote();
  s.term.CursorRow = 5, s.term.CursorCol = 7;
  // The keys are queued before the call because DoorPause reads until the CR; that CR is not part
  // of InputTyped.
  h.line->Receive("xyz\r");
  DoorPause(s);
  // Typed keys are not echoed; the prompt row is cleared before and after.
  EXPECT_EQ(h.line->Sent(), kClearRow23 + kPausePrompt + E("[23;53f") + E("[1;36;40m") + E("[0m") + kClearRow23);
  EXPECT_EQ(s.term.InputTyped, "xyz");
  EXPECT_EQ(s.term.CursorRow, 5);
  EXPECT_EQ(s.term.CursorCol, 7);
  EXPECT_FALSE(s.term.NoInputLineFeed);
  EXPECT_EQ(h.Row(23), std::string(80, ' '));
}

// The prompt row gets cleared, so what stands on row 23 has to move up before anything else is
// sent.
TEST(Pause, OnRowTwentyThreeScrollsFirst) {
  Harness h;
  DoorSession& s = h.Remote();
  s.term.CursorRow = 23;
  h.line->Receive("\r");
  DoorPause(s);
  EXPECT_EQ(h.line->Sent().substr(0, 4), "\r\n\r\n");
}

// Of 81 keys the first 80 stay in InputTyped. The last is dropped with a bell, and the CR still
// ends the pause.
TEST(Pause, EightyKeysAreKeptAndTheNextRingsTheBell) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive(std::string(81, 'k') + "\r");
  DoorPause(s);
  EXPECT_EQ(s.term.InputTyped, std::string(80, 'k'));
  EXPECT_NE(h.line->Sent().find("\a"), std::string::npos);
}

// Without ANSI no row is addressed or cleared: 27 blanks do the centring on the next line.
TEST(Pause, WithoutAnsiThePromptIsPlain) {
  Harness h;
  DoorSession& s = h.Remote();
  s.term.AnsiDetected = false;
  s.term.CursorRow = 4;
  h.line->Receive("\r");
  DoorPause(s);
  EXPECT_EQ(h.line->Sent(), "\r\n" + std::string(27, ' ') + " Press (ENTER) to Continue ");
}

// One key ends this wait without a CR, and its case is kept. Enter leaves an empty string, so the
// "e" of the first call does not linger.
TEST(PauseOrExit, ReturnsTheKeyAsTyped) {
  Harness h;
  DoorSession& s = h.Remote();
  h.line->Receive("e");
  DoorPauseOrExit(s);
  EXPECT_EQ(s.term.InputTyped, "e");
  EXPECT_NE(h.line->Sent().find(E("[23;19f")), std::string::npos);  // the 42-character prompt, centred
  h.line->Receive("\r");
  DoorPauseOrExit(s);
  EXPECT_EQ(s.term.InputTyped, "");
}

// The directory is declared before the harness, so it is destroyed after it.
class ShowFile : public testing::Test {
 protected:
  std::string Lines(int n) {
    std::string f;
    for (int i = 1; i <= n; ++i) f += "line " + std::to_string(i) + "\r\n";
    return f;
  }
  TempDir dir;
  Harness h;
};

TEST_F(ShowFile, PlainFilePagesEveryTwentyOneLines) {
  DoorSession& s = h.Remote();
  dir.Write("FIFTY.TXT", Lines(50));
  h.line->Receive("\r\r");
  std::string name = " FIFTY.TXT ";
  DoorShowFile(s, name, 0, 0);
  EXPECT_EQ(name, "FIFTY.TXT");
  const std::string& sent = h.line->Sent();
  EXPECT_NE(sent.find(std::string("line 1\0\r\n", 9)), std::string::npos);
  EXPECT_NE(sent.find(std::string("line 50\0\r\n", 10)), std::string::npos);
  // Two pauses: after line 21 and after line 42.
  size_t first = sent.find("to Exit"), second = sent.find("to Exit", first + 1);
  EXPECT_LT(sent.find(std::string("line 21\0", 8)), first);
  EXPECT_GT(sent.find(std::string("line 22\0", 8)), first);
  EXPECT_LT(sent.find(std::string("line 42\0", 8)), second);
  EXPECT_EQ(sent.find("to Exit", second + 1), std::string::npos);
}

TEST_F(ShowFile, ExitAtTheFirstPauseShowsNothingMore) {
  DoorSession& s = h.Remote();
  dir.Write("FIFTY.TXT", Lines(50));
  h.line->Receive("E");
  std::string name = "fifty.txt";  // found whatever its case
  DoorShowFile(s, name, 0, 0);
  EXPECT_EQ(h.line->Sent().find("line 22"), std::string::npos);
}

// Neither of the file's line ends is sent, and a single NUL closes the whole file instead of one
// per line.
TEST_F(ShowFile, AnsiScreenFileIsSentWholeWithANul) {
  DoorSession& s = h.Remote();
  dir.Write("ART.ANS", "\x1b[2J\x1b[s top\r\n\x1b[5;5Hmid\r\n");
  std::string name = "ART.ANS";
  DoorShowFile(s, name, 0, 0);
  EXPECT_EQ(h.line->Sent(),
            E("[1;1f") + E("[1;37;40m") + E("[0m") + "\x1b[2J\x1b[s top\x1b[5;5Hmid" + std::string(1, '\0'));
  EXPECT_EQ(s.term.CursorRow, 2);
  EXPECT_EQ(h.Text(5, 5, 3), "mid");
}

// Here the NUL before the line end marks the plain-text path: 4 bytes of escape code, 5 of text,
// the NUL and CR LF make 12.
TEST_F(ShowFile, ClearScreenAloneIsPlainText) {
  DoorSession& s = h.Remote();
  dir.Write("CLS.TXT", "\x1b[2Jhello\r\n");
  std::string name = "CLS.TXT";
  DoorShowFile(s, name, 0, 0);
  EXPECT_NE(h.line->Sent().find(std::string("\x1b[2Jhello\0\r\n", 12)), std::string::npos);
}

// The line end moves from row 3 to row 4, and 15 characters centre at column 32. The wait shows on
// the fake clock, so the test itself takes no two seconds.
TEST_F(ShowFile, MissingFileIsAnsweredAndWaitsTwoSeconds) {
  DoorSession& s = h.Remote();
  s.term.CursorRow = 3;
  std::string name = "NOPE.DOC";
  int64_t before = h.clock.MonotonicMs();
  DoorShowFile(s, name, 0, 0);
  EXPECT_EQ(h.line->Sent(), "\r\n" + E("[4;32f") + E("[1;31;40m") + "File not found!" + E("[0m") + "\a" + "\r\n");
  EXPECT_EQ(h.clock.MonotonicMs() - before, pf::TicksToMs(36));
}

}  // namespace
}  // namespace tw::test
