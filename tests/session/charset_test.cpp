// A caller whose terminal takes UTF-8: TACKWALL_CHARSET and the question
// that tells the terminals apart, the screens sent in UTF-8 while the local
// screen and the files stay code page 437, and UTF-8 typed in the writer.
#include "door/charset.h"

#include "board/art.h"
#include "board/screens.h"
#include "session/board_session.h"

namespace tw::test {
namespace {

const std::string kQuestion = "\r" + E("[6n") + "\xc3\xa9" + E("[6n");
const std::string kErase = "\r  \r";

struct DetectCase {
  const char* what;
  const char* setting;              // TACKWALL_CHARSET
  void (*terminal)(pf::FakeLine&);  // what the caller's terminal sends
  bool utf8;                        // the mode chosen
  std::string sent;                 // all the door sent
  int64_t ms;                       // the time it took
};

const int64_t kProbeMs = pf::TicksToMs(2 * 18);

void AnswersProbe(pf::FakeLine& l) { l.Wait(1).Receive(E("[1;1R")); }

const DetectCase kDetectCases[] = {
    {"unset", "", AnswersProbe, false, E("[6n"), kProbeMs},
    {"cp437", "cp437", AnswersProbe, false, E("[6n"), kProbeMs},
    {"an unknown value is cp437", "ebcdic", AnswersProbe, false, E("[6n"), kProbeMs},
    {"utf-8, asked nothing more", "utf-8", AnswersProbe, true, E("[6n"), kProbeMs},
    {"UTF8", "UTF8", AnswersProbe, true, E("[6n"), kProbeMs},
    {"auto, a UTF-8 terminal", "auto",
     [](pf::FakeLine& l) { AnswersProbe(l), l.WaitMs(20).Receive(E("[1;1R") + E("[1;2R")); }, true,
     E("[6n") + kQuestion + kErase, kProbeMs + 20},
    {"auto, a terminal drawing each byte", "auto",
     [](pf::FakeLine& l) { AnswersProbe(l), l.WaitMs(20).Receive(E("[7;1R") + E("[7;3R")); }, false,
     E("[6n") + kQuestion + kErase, kProbeMs + 20},
    {"auto, the answers split and among typed keys", "auto",
     [](pf::FakeLine& l) {
       AnswersProbe(l);
       l.WaitMs(10).Receive("x" + E("[24;")).WaitMs(30).Receive("1Ry" + E("[24;2")).WaitMs(30).Receive("R");
     },
     true, E("[6n") + kQuestion + kErase, kProbeMs + 70},
    {"auto, a late rest of the probe's answer is no report", "auto",
     [](pf::FakeLine& l) { AnswersProbe(l), l.WaitMs(5).Receive("1;1R").WaitMs(5).Receive(E("[3;1R") + E("[3;2R")); },
     true, E("[6n") + kQuestion + kErase, kProbeMs + 10},
    {"auto, only one answer", "auto", [](pf::FakeLine& l) { AnswersProbe(l), l.WaitMs(20).Receive(E("[1;1R")); }, false,
     E("[6n") + kQuestion + kErase, kProbeMs + 2000},
    {"auto, no answer to the question", "auto", AnswersProbe, false, E("[6n") + kQuestion + kErase, kProbeMs + 2000},
    {"auto, no answer to the probe: not asked", "auto", [](pf::FakeLine&) {}, false, E("[6n") + E("[6n"), 2 * kProbeMs},
};

// The probe runs as it always did; only then, and only with "auto" and a
// terminal that answered it, the character-set question.
TEST(Charset, DetectTerminal) {
  for (const DetectCase& c : kDetectCases) {
    SCOPED_TRACE(c.what);
    Harness h;
    h.env["TACKWALL_CHARSET"] = c.setting;
    DoorSession& s = h.Remote();
    s.term.AnsiDetected = false;
    c.terminal(*h.line);
    const int64_t t0 = h.clock.MonotonicMs();
    DoorDetectTerminal(s);
    EXPECT_EQ(s.term.CallerUtf8, c.utf8);
    EXPECT_EQ(h.line->Sent(), c.sent);
    EXPECT_EQ(h.clock.MonotonicMs() - t0, c.ms);
    EXPECT_FALSE(h.line->DataWaiting());
  }
}

TEST(Charset, NothingIsAskedInALocalSession) {
  Harness h;
  h.env["TACKWALL_CHARSET"] = "auto";
  DoorSession& s = h.Remote();
  s.line.LocalMode = true;
  DoorDetectTerminal(s);
  EXPECT_FALSE(s.term.CallerUtf8);
  EXPECT_EQ(h.line->Sent(), "");
}

TEST(Charset, CarrierLostWhileTheTerminalIsAsked) {
  TempDir dir;
  Harness h;
  h.env["TACKWALL_CHARSET"] = "auto";
  DoorSession& s = h.Remote();
  AnswersProbe(*h.line);
  h.line->WaitMs(50).HangUp();
  EXPECT_EQ(h.Ends([&] { DoorDetectTerminal(s); }), 0);
  EXPECT_EQ(h.line->Sent(), E("[6n") + kQuestion);
  EXPECT_TRUE(h.line->Closed());
}

// The title and a board of box characters, viewed, for a caller of either
// kind: what was sent, what the sysop saw, what the files hold.
struct Viewed {
  std::string sent;
  std::array<std::string, 25> rows;
  std::string wall, callers;
};

// (Control bytes in a stored line never reach a caller, whatever the
// character set: the glyphs below 0x20 are the pictures' and the prompts'.)
const std::string kBoxBoard = Board(1, "Ann Other", {"\xc9\xcd\xcd\xbb caf\x82 \xae\xaf", "\xc8\xcd\xcd\xbc \x9b\xfe"});

// A remote caller of the board screens, the caller's terminal of either
// kind, in a scratch directory holding the given wall.
struct BoardCaller {
  BoardCaller(bool utf8, const std::string& wall) : s(h.Remote()) {
    dir.Write("SETUP.DAT", "\r\n\r\n\r\nY\r\n");
    dir.Write("TACKWALL.DAT", wall);
    s.term.CallerUtf8 = utf8;
    ReadSetup(a);
    FindCaller(a, s);
  }
  TempDir dir;
  Harness h;
  DoorSession& s;
  BoardAppState a;
};

Viewed TitleAndBoard(bool utf8) {
  BoardCaller c(utf8, kBoxBoard);
  DoorClearScreen(c.s, 0);
  DrawTitleArt(c.s);
  c.h.line->Wait(1).Receive("b").Wait(1).Receive("q\r");
  ViewBoards(c.s, c.a);
  Viewed v{c.h.line->Sent(), {}, c.dir.Read("TACKWALL.DAT"), c.dir.Read("PLAYERS.DAT")};
  for (int r = 1; r <= 25; ++r) v.rows[static_cast<size_t>(r - 1)] = c.h.Row(r);
  return v;
}

// With UTF-8 the caller gets exactly the code page 437 bytes converted: the
// same sequences, the same controls, every glyph as its character; the
// local screen and the files are the same byte for byte.
TEST(Charset, ScreensToAUtf8CallerDifferOnlyInTheirGlyphs) {
  const Viewed cp437 = TitleAndBoard(false);
  const Viewed utf8 = TitleAndBoard(true);
  ASSERT_NE(cp437.sent.find("\xc9\xcd\xcd\xbb caf\x82"), std::string::npos);  // the board was shown
  EXPECT_EQ(utf8.sent, Cp437ToTerminalUtf8(cp437.sent));
  EXPECT_NE(utf8.sent, cp437.sent);
  EXPECT_NE(utf8.sent.find("\u2554\u2550\u2550\u2557 caf\u00e9 \u00ab\u00bb"), std::string::npos);
  EXPECT_NE(utf8.sent.find("\u255a\u2550\u2550\u255d \u00a2\u25a0"), std::string::npos);
  EXPECT_NE(utf8.sent.find("\u2588"), std::string::npos);  // the title's blocks
  EXPECT_EQ(utf8.rows, cp437.rows);
  EXPECT_EQ(utf8.wall, kBoxBoard);
  EXPECT_EQ(utf8.callers, cp437.callers);
}

// A board written by a UTF-8 caller: what was sent, and the wall after it.
std::pair<std::string, std::string> Written(void (*typing)(pf::FakeLine&)) {
  BoardCaller c(true, "");
  typing(*c.h.line);
  WriteBoard(c.s, c.a);
  return {c.h.line->Sent(), c.dir.Read("TACKWALL.DAT")};
}

// What a UTF-8 terminal sends for typed accents and symbols is dropped
// whole, even when it comes in pieces: nothing of it is stored, and the
// caller sees exactly what typing without it shows.
TEST(Charset, Utf8TypedIntoABoardIsNeverStored) {
  const auto with = Written([](pf::FakeLine& l) {
    l.Wait(1)
        .Receive("caf\xc3\xa9 \xe2\x82")
        .WaitMs(30)
        .Receive(
            "\xac"
            "5\r\xf0\x9f\x98\x80ok\r\r\r\r\r\rs\r");
  });
  const auto without = Written([](pf::FakeLine& l) { l.Wait(1).Receive("caf 5\rok\r\r\r\r\r\rs\r"); });
  EXPECT_EQ(with.second, Board(1, "Jane Caller", {"caf 5", "ok"}));
  EXPECT_EQ(with.second, without.second);
  EXPECT_EQ(with.first, without.first);
}

}  // namespace
}  // namespace tw::test
