// The network wall's JAM base on real files with 999 network boards in it:
// a save's post (compose, lock, append in the tosser's layout, unlock), a
// read of every board with the wall's parser, and the look for anything
// newer that finds nothing.
#include <benchmark/benchmark.h>

#include <string>

#include "board/net_message.h"
#include "door/jam/base_disk.h"
#include "door/text.h"
#include "platform/machine/fake_clock.h"
#include "support/tempdir.h"

namespace tw {
namespace {

NetConfig Config(const std::string& dir) {
  NetConfig c;
  c.address = *ftn::ParseAddress("21:1/100");
  c.bbs = "The Tack Room";
  c.area = "TACKWALL";
  c.base = dir + "/tackwall";
  return c;
}

NetPost Post(uint32_t serial) {
  NetPost p;
  p.owner = "Caller " + Num(serial % 50);
  p.lines = {"board " + Num(serial), "", "  a line of the board, nearly as wide as one may be", "", "", "", "-- x"};
  p.date = {12, 26, 2026};
  p.time = {5, 13, 0};
  p.serial = serial;
  return p;
}

class Base {
 private:
  test::TempDir dir_;  // first: the configuration names it

 public:
  Base() : config(Config(dir_.path())) {
    for (uint32_t i = 1; i <= 999; ++i) Add(i);
  }
  void Add(uint32_t serial) {
    OutgoingMessage m = ComposeBoardMessage(config, Post(serial));
    if (!jam::AppendToBase(config.base, m.header, m.text, 0, clock, 1000, jam::Layout::kSevenBit)) std::abort();
  }
  NetConfig config;
  pf::FakeClock clock;
};

void BM_PostToABaseOf999(benchmark::State& state) {
  Base base;
  uint32_t serial = 1000;
  for (auto _ : state) base.Add(serial++);
}
BENCHMARK(BM_PostToABaseOf999)->Unit(benchmark::kMicrosecond);

void BM_Read999Boards(benchmark::State& state) {
  Base base;
  for (auto _ : state) {
    auto b = jam::ReadBaseAfter(base.config.base, 0, {}, base.clock, 1000);
    int boards = 0;
    for (const jam::Entry& e : b->entries)
      if (e.message && std::holds_alternative<NetBoard>(ParseNetMessage(*e.message))) ++boards;
    if (boards != 999) state.SkipWithError("boards missing");
  }
}
BENCHMARK(BM_Read999Boards)->Unit(benchmark::kMicrosecond);

void BM_NothingNewAfter999(benchmark::State& state) {
  Base base;
  for (auto _ : state) {
    auto b = jam::ReadBaseAfter(base.config.base, 999, {}, base.clock, 1000);
    if (!b->entries.empty()) state.SkipWithError("something new");
  }
}
BENCHMARK(BM_NothingNewAfter999)->Unit(benchmark::kMicrosecond);

}  // namespace
}  // namespace tw

BENCHMARK_MAIN();
