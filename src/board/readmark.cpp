#include "board/readmark.h"

#include <algorithm>

#include "door/text.h"

namespace tw {

ReadMark AdvanceReadMark(ReadMark mark, const ViewStep& step) {
  const int before = mark.board;
  int board = before;
  if (step.board == step.board_count) {
    board = step.board;
  } else if (!step.moved_back && (step.from_beginning || step.board > before)) {
    ++board;
  }
  const int highest = std::max<int>(mark.highest_shown, step.board);
  if (board > before && board > highest) board = std::max(before, highest);
  return {Int16Saturated(board), Int16Saturated(highest)};
}

}  // namespace tw
