// The last-read mark step by step: the mark and the highest board shown
// before a step, how the caller came to the board, and the mark after it.
#include "board/readmark.h"

#include <gtest/gtest.h>

namespace tw {
namespace {

struct Row {
  const char* why;
  ReadMark before;
  ViewStep step;
  ReadMark after;
};

TEST(ReadMark, EveryStepOfAView) {
  const Row rows[] = {
      {"the first board of a first view from the beginning", {0, 0}, {1, 10, false, true}, {1, 1}},
      {"forward from the beginning follows the caller", {4, 4}, {5, 10, false, true}, {5, 5}},
      {"the last board sets the mark", {5, 7}, {10, 10, false, false}, {10, 10}},
      {"the last board sets it lower too: the wall shrank below the mark", {20, 0}, {10, 10, false, false}, {10, 10}},
      {"a wall of one board", {0, 0}, {1, 1, false, true}, {1, 1}},
      {"back with P keeps the mark", {6, 6}, {5, 10, true, false}, {6, 6}},
      {"back with P keeps it from the beginning too", {6, 6}, {5, 10, true, true}, {6, 6}},
      {"since the mark: a board past it raises it by one", {5, 5}, {6, 10, false, false}, {6, 6}},
      {"since the mark: the board at the mark does not move it", {5, 0}, {5, 10, false, false}, {5, 5}},
      {"since the mark: a board below it does not move it", {5, 6}, {3, 10, false, false}, {5, 6}},
      {"P then N from the beginning: never above the highest board shown", {3, 3}, {3, 10, false, true}, {3, 3}},
      {"a later view from the beginning leaves an earlier view's mark", {5, 0}, {1, 10, false, true}, {5, 1}},
      {"and rises again only past the highest board shown", {5, 5}, {6, 10, false, true}, {6, 6}},
      {"the highest board shown is kept when going back", {4, 9}, {8, 10, true, false}, {4, 9}},
  };
  for (const Row& r : rows) EXPECT_EQ(AdvanceReadMark(r.before, r.step), r.after) << r.why;
}

}  // namespace
}  // namespace tw
