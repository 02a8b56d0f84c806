// The caller's last-read mark as the viewer moves it: a value and a pure
// step, so that every way through the boards can be checked as a table.
#pragma once

#include <cstdint>

namespace tw {

// The mark is the number of the board the caller is taken to have read up
// to (a mark, not a count); highest_shown is the highest board shown in the
// view under way, above which a step never raises the mark.
struct ReadMark {
  int16_t board = 0;
  int16_t highest_shown = 0;
  bool operator==(const ReadMark&) const = default;
};

// How the caller comes to the board about to be shown.
struct ViewStep {
  int board = 0;                // the board about to be shown
  int board_count = 0;          // the boards on the wall
  bool moved_back = false;      // the caller went back to it with P
  bool from_beginning = false;  // the view began at board 1 ([B]eginning), not [S]ince the mark
};

// The mark once that board is shown. The last board sets the mark to it; a
// step back keeps it; a step forward raises it by one, in a view since the
// mark only for a board past the mark; and no step raises it above the
// highest board shown in the view (going back with P and forward again
// would otherwise leave it one above the board on screen).
ReadMark AdvanceReadMark(ReadMark mark, const ViewStep& step);

}  // namespace tw
