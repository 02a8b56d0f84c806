// The board store on a full wall: counting, the caller lookup among 10,000
// callers, the viewer's lookup of the last board and the erase that
// compacts 999 boards, each on real files in a temporary data directory.
#include <benchmark/benchmark.h>

#include <string>

#include "board/store.h"
#include "door/text.h"
#include "platform/machine/fake_clock.h"
#include "support/tempdir.h"

namespace tw {
namespace {

class Wall {
 public:
  Wall() {
    a.DataPath = dir_.path() + "/";
    a.BoardFilePath = a.DataPath + "TACKWALL.DAT";
    a.CallerFilePath = a.DataPath + "PLAYERS.DAT";
    a.ReorgFilePath = a.DataPath + "REORG.DBF";
    std::string boards;
    for (int i = 1; i <= kMaxBoards; ++i)
      boards += EncodeBoardRecord(BoardRecord{Num(i), "Caller " + Num(i % 50), {"board " + Num(i), "", "", "x"}});
    dir_.Write("TACKWALL.DAT", boards);
    std::string callers;
    for (int i = 1; i <= 10000; ++i) callers += EncodeCallerRecord(CallerRecord{"Caller " + Num(i), "5", "", "1"});
    dir_.Write("PLAYERS.DAT", callers);
  }

  BoardAppState a;

 private:
  test::TempDir dir_;
};

void BM_CountBoards(benchmark::State& state) {
  Wall wall;
  for (auto _ : state) {
    CountBoards(wall.a);
    benchmark::DoNotOptimize(wall.a.BoardCount);
  }
}
BENCHMARK(BM_CountBoards)->Unit(benchmark::kMicrosecond);

void BM_FindCallerLastOf10000(benchmark::State& state) {
  Wall wall;
  pf::FakeClock clock;
  pf::Machine machine;
  machine.clock = &clock;
  DoorSession s(machine);
  s.caller.UserName = "caller 10000";
  for (auto _ : state) {
    FindCaller(wall.a, s);
    if (wall.a.CallerRecordNumber != 10000) state.SkipWithError("not found");
  }
}
BENCHMARK(BM_FindCallerLastOf10000)->Unit(benchmark::kMicrosecond);

void BM_LoadBoard999(benchmark::State& state) {
  Wall wall;
  for (auto _ : state)
    if (!LoadBoard(wall.a, 999)) state.SkipWithError("not found");
}
BENCHMARK(BM_LoadBoard999)->Unit(benchmark::kMicrosecond);

// The erase of the last of 999 boards: the other 998 written again into the
// work file and renamed over the board file. The board is saved back, the
// clock stopped, for the next round.
void BM_EraseOwnBoardOf999(benchmark::State& state) {
  Wall wall;
  pf::FakeClock clock;
  pf::Machine machine;
  machine.clock = &clock;
  DoorSession s(machine);
  const BoardRecord last{Num(kMaxBoards), "Caller " + Num(kMaxBoards % 50), {"board " + Num(kMaxBoards), "", "", "x"}};
  const std::string listed = EncodeBoardRecord(last);
  wall.a.CallerBoardName = last.Owner;
  wall.a.BoardLines = last.Lines;
  for (auto _ : state) {
    if (!EraseOwnBoard(wall.a, s, kMaxBoards, listed)) state.SkipWithError("not erased");
    state.PauseTiming();
    if (SaveNewBoard(wall.a, s, kMaxBoards) != AppendResult::kSaved) state.SkipWithError("not saved back");
    state.ResumeTiming();
  }
}
BENCHMARK(BM_EraseOwnBoardOf999)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
