// Sessions of the board screens on fakes: a data directory with SETUP.DAT
// and the board and caller files written as fixtures, the whole program run
// on the sysop's scripted keys (or one screen called on a remote session
// whose caller types on the fake line), and every painted screen kept with
// the moment it was painted, so that a message's place, colour and hold can
// be checked after it was blanked.
#pragma once

#include <gtest/gtest.h>

#include <functional>
#include <initializer_list>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "board/app.h"
#include "board/state.h"
#include "board/store.h"
#include "door/text.h"
#include "platform/console/console.h"
#include "platform/machine/clock.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw::test {

// A 383-byte board record: number, owner, seven lines of 50.
inline std::string Board(int number, std::string_view owner, std::initializer_list<std::string_view> lines = {}) {
  std::string r = PadRight(Num(number), 3) + PadRight(owner, 30);
  size_t n = 0;
  for (std::string_view l : lines) r += PadRight(l, 50), ++n;
  for (; n < 7; ++n) r += Spaces(50);
  return r;
}

// A 46-byte caller record: name, last-read mark, date, own boards.
inline std::string Caller(std::string_view name, std::string_view mark, int own, std::string_view date = "05-17-1996") {
  return PadRight(name, 30) + PadRight(mark, 3) + PadRight(date, 10) + PadRight(Num(own), 3);
}

// The sysop console in front of the scripted keyboard: every paint is kept
// with the clock's reading, and a test may act on a paint (another node
// changing the files while this one waits).
class PaintLog final : public pf::Console {
 public:
  struct Frame {
    int64_t ms;
    pf::LocalScreen screen;
  };
  PaintLog(std::unique_ptr<pf::Console> inner, pf::Clock& clock) : inner_(std::move(inner)), clock_(clock) {}

  bool Present() const override { return inner_->Present(); }
  void Paint(const pf::LocalScreen& screen) override {
    frames.push_back({clock_.MonotonicMs(), screen});
    if (on_paint) on_paint(screen);
    inner_->Paint(screen);
  }
  std::string ReadKey() override { return inner_->ReadKey(); }
  bool Pending() const override { return inner_->Pending(); }
  int PollFd() const override { return inner_->PollFd(); }
  void FlushKeys() override { inner_->FlushKeys(); }
  void Suspend() override { inner_->Suspend(); }
  void Resume() override { inner_->Resume(); }
  void Close() override { inner_->Close(); }

  std::vector<Frame> frames;
  std::function<void(const pf::LocalScreen&)> on_paint;

 private:
  std::unique_ptr<pf::Console> inner_;
  pf::Clock& clock_;
};

inline std::string Cells(const pf::LocalScreen& scr, int row, int col, int len) {
  return scr.RowText(row).substr(static_cast<size_t>(col - 1), static_cast<size_t>(len));
}

class BoardSession : public testing::Test {
 protected:
  BoardSession() {
    auto log = std::make_unique<PaintLog>(std::move(h.machine.console), h.clock);
    paints = log.get();
    h.machine.console = std::move(log);
  }
  void SetUp() override { dir.Write("SETUP.DAT", "\r\n\r\n\r\nY\r\n"); }

  // Scripted sysop keys: '|' stands where the program throws typed-ahead
  // keys away (the menu prompt, the writer's frame), '#' takes the
  // snapshot "first" there, every other character is one key.
  void Keys(std::string_view script) {
    for (char c : script) {
      if (c == '|') {
        h.keys->Snap("|" + Num(++barriers_));
      } else if (c == '#') {
        h.keys->Snap("first");
      } else {
        h.keys->Type(std::string_view(&c, 1));
      }
    }
  }
  // The whole program as a local session at the sysop's keyboard.
  int Run() {
    h.machine.command_tail = "LOCAL";
    return RunBoardProgram(h.machine);
  }
  // A remote caller ("Jane Caller") on the fake line, the store set up as
  // at start-up, for calling one screen directly.
  DoorSession& Remote() {
    DoorSession& s = h.Remote();
    ReadSetup(a);
    FindCaller(a, s);
    return s;
  }
  const pf::LocalScreen& Snap(const std::string& name) const { return h.keys->Snapshot(name); }

  // The text shown at (row, col) in Foreground 13 on black, on screen for
  // exactly `seconds` (counted in clock ticks) before it went. The console is
  // painted only while the door waits, so when the blanking is followed at
  // once by the next drawing (the menu drawn again, another message), the
  // next paint shows that drawing rather than the blanks.
  testing::AssertionResult Held(std::string_view text, int row, int col, int seconds) {
    h.machine.Paint();
    const int len = static_cast<int>(text.size());
    size_t i = 0;
    while (i < paints->frames.size() && Cells(paints->frames[i].screen, row, col, len) != text) ++i;
    if (i == paints->frames.size()) return testing::AssertionFailure() << "never shown: " << text;
    const pf::LocalScreen& shown = paints->frames[i].screen;
    for (int c = col; c < col + len; ++c)
      if (shown.At(row, c).attr != pf::PackAttribute(13, 0))
        return testing::AssertionFailure() << "colour at column " << c;
    size_t j = i;
    while (j < paints->frames.size() && Cells(paints->frames[j].screen, row, col, len) == text) ++j;
    if (j == paints->frames.size()) return testing::AssertionFailure() << "never blanked: " << text;
    const int64_t held = paints->frames[j].ms - paints->frames[i].ms;
    if (held != pf::TicksToMs(18 * seconds)) return testing::AssertionFailure() << "held " << held << " ms";
    return testing::AssertionSuccess();
  }
  bool EverShown(std::string_view text, int row, int col) const {
    for (const PaintLog::Frame& f : paints->frames)
      if (Cells(f.screen, row, col, static_cast<int>(text.size())) == text) return true;
    return false;
  }

  TempDir dir;
  Harness h;
  PaintLog* paints = nullptr;
  BoardAppState a;

 private:
  int barriers_ = 0;
};

// A message as the caller receives it: positioned, in colour 13 (with the
// bell when it is a refusal), a line end, then as many blanks and a line end.
inline std::string HeldBytes(std::string_view text, int row, int col, bool bell) {
  const std::string at = E("[" + Num(row) + ";" + Num(col) + "f") + E("[1;35;40m");
  return at + std::string(text) + E("[0m") + (bell ? "\a" : "") + "\r\n" + at + Spaces(static_cast<int>(text.size())) +
         E("[0m") + "\r\n";
}

}  // namespace tw::test
