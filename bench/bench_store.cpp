// The board store on a full wall: counting, the caller lookup among 10,000
// callers, the viewer's lookup of the last board and a compaction of 999
// boards, each on real files in a temporary data directory.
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
  s.UserName = "caller 10000";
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

void BM_CompactBoards999(benchmark::State& state) {
  Wall wall;
  for (auto _ : state) CompactBoards(wall.a);  // every board live: the whole file is rewritten each time
}
BENCHMARK(BM_CompactBoards999)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
