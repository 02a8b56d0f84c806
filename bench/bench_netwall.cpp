// The network wall's cost to a caller, on real files: a view to its first
// board (the sub-menu's B, the frame, board 1, Q) on a wall of 999 boards
// without the network and with 999 network boards in TACKNET.DAT and the
// echo's base, the same view when the base has just brought all 999 (the
// first view after a toss), and what posting adds to a save.
#include <benchmark/benchmark.h>

#include <string>

#include "board/net_wall.h"
#include "board/screens.h"
#include "board/setup.h"
#include "board/store.h"
#include "door/jam/base_disk.h"
#include "door/text.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace tw {
namespace {

class Wall {
 public:
  explicit Wall(bool network) {
    dir_.Write("SETUP.DAT", "\r\n\r\n\r\nY\r\n");
    std::string boards;
    for (int i = 1; i <= kMaxBoards; ++i)
      boards += EncodeBoardRecord(BoardRecord{Num(i), "Caller " + Num(i % 50), {"board " + Num(i), "", "", "x"}});
    dir_.Write("TACKWALL.DAT", boards);
    if (network) {
      dir_.Write("TACKNET.CFG", "address 21:1/100\nbbs The Tack Room\narea TACKWALL\nbase echo\n");
      for (uint32_t i = 1; i <= 999; ++i) Toss(i);
    }
    s = &h.Remote();
    ReadSetup(a);
    FindCaller(a, *s);
    LoadNet(a);
  }
  void Toss(uint32_t serial) {
    NetConfig bob;
    bob.address = *ftn::ParseAddress("21:1/101");
    bob.bbs = "Bob's BBS";
    bob.area = "TACKWALL";
    NetPost p{"Bob " + Num(serial % 50),
              {"network board " + Num(serial), "", "  a line", "", "", "", "-- Bob"},
              {12, 25, 2026},
              {1, 0, 0},
              serial};
    OutgoingMessage m = ComposeBoardMessage(bob, p);
    if (!jam::AppendToBase("echo", m.header, m.text, 0x6B000000, h.clock, 0, jam::Layout::kSevenBit)) std::abort();
  }
  // B, board 1 shown, Q: the view to its first board and out.
  void View() {
    h.line->ClearSent();
    h.line->Receive("bq\r");
    if (!ViewBoards(*s, a)) std::abort();
  }
  void Forget() {
    dir_.Write("TACKNET.DAT", "");
    dir_.Write("TACKNET.STA", "");
  }

  BoardAppState a;
  DoorSession* s = nullptr;

 private:
  test::TempDir dir_;
  test::Harness h;
};

void BM_FirstBoardWithoutTheNetwork(benchmark::State& state) {
  Wall wall(false);
  for (auto _ : state) wall.View();
}
BENCHMARK(BM_FirstBoardWithoutTheNetwork)->Unit(benchmark::kMicrosecond);

void BM_FirstBoardWith999NetworkBoards(benchmark::State& state) {
  Wall wall(true);
  wall.View();  // TACKNET.DAT catches up with the base once
  if (wall.a.NetCount != 999) state.SkipWithError("network boards missing");
  for (auto _ : state) wall.View();
}
BENCHMARK(BM_FirstBoardWith999NetworkBoards)->Unit(benchmark::kMicrosecond);

void BM_FirstBoardAfter999Tossed(benchmark::State& state) {
  Wall wall(true);
  for (auto _ : state) {
    state.PauseTiming();
    wall.Forget();
    state.ResumeTiming();
    wall.View();
  }
  if (wall.a.NetCount != 999) state.SkipWithError("network boards missing");
}
BENCHMARK(BM_FirstBoardAfter999Tossed)->Unit(benchmark::kMicrosecond);

// The look for news in the base that finds none, alone.
void BM_RefreshWithNothingNew(benchmark::State& state) {
  Wall wall(true);
  wall.View();
  pf::FakeClock clock;
  NetNotes notes;
  for (auto _ : state) NetRefresh(wall.a, clock, notes);
}
BENCHMARK(BM_RefreshWithNothingNew)->Unit(benchmark::kMicrosecond);

// What posting adds to a save: the post alone, into a base of 999 boards.
void BM_PostASavedBoard(benchmark::State& state) {
  Wall wall(true);
  pf::FakeClock clock({12, 26, 2026}, {5, 13, 0});
  wall.a.CallerBoardName = PadRight("Jane Caller", kNameWidth);
  wall.a.BoardLines = {"hello from the Tack Room", "", "", "", "", "", "-- Jane"};
  NetNotes notes;
  for (auto _ : state) NetPostBoard(wall.a, clock, notes);
  if (!notes.empty()) state.SkipWithError(notes[0].c_str());
}
BENCHMARK(BM_PostASavedBoard)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
