// The writer (W): the empty board frame with the new board's number and the
// caller's name, seven lines typed into it, then S to save or A to abort.
// Files are written only after S, and only for a board that passes every
// check.
#include <algorithm>

#include "board/frame.h"
#include "board/net_wall.h"
#include "board/screens.h"
#include "board/store.h"
#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

constexpr int kMostOwnBoards = 10;

// Reads the seven lines, then the command letter.
void EditBoard(DoorSession& s, BoardAppState& a) {
  for (int i = 0; i < 7; ++i) {
    a.BoardLines[static_cast<size_t>(i)] = DoorInput(s, {.max_length = 50,
                                                         .fg = 15,
                                                         .bg = 0,
                                                         .auto_enter = 0,
                                                         .prompt_fg = 15,
                                                         .prompt_bg = 0,
                                                         .row = 8 + i,
                                                         .col = 16})
                                               .text;
  }
  a.CommandKey = ReadFrameCommand(s, "SA");
}

void CheckBlankBoard(BoardAppState& a) {
  a.IsBlank =
      std::all_of(a.BoardLines.begin(), a.BoardLines.end(), [](const std::string& line) { return Trim(line).empty(); });
}

}  // namespace

void WriteBoard(DoorSession& s, BoardAppState& a) {
  // The number shown comes from this count; the number stored is the
  // store's count at the moment of appending, which other nodes may have
  // raised in between.
  CountBoards(a);
  DoorClearScreen(s, 0);
  DrawBoardFrame(s);
  DoorDisplay(s, "\x1b[61C\x1b[0m[S]ave  [A]bort", {.fg = 4, .bg = 7, .row = 21, .lf = 1});
  DoorDisplay(s, Num(a.BoardCount + 1), {.fg = 15, .row = 16, .col = 54, .lf = 1});
  DoorDisplay(s, Trim(a.CallerBoardName) + "  ", {.fg = 14, .bg = 6, .row = 18, .lf = 1, .centre = true});
  DoorFlushInput(s, 0);
  EditBoard(s, a);
  if (Upper(Trim(a.CommandKey)) != "S") return;

  CheckBlankBoard(a);
  if (a.IsBlank) {
    HoldMessage(s, "Cannot save a blank board!", 21, 29, 1, 2);
    return;
  }
  if (++a.OwnBoardCount > kMostOwnBoards) {
    HoldMessage(s, "You can only save 10 boards at one time, please erase some.", 22, 12, 1, 3);
    --a.OwnBoardCount;
    return;
  }
  ++a.BoardCount;
  DoorDisplay(s, "Saving board...", {.fg = 13, .row = 21, .col = 34, .lf = 1});
  DoorWait(s, 2);
  // The board and the caller's record are written under one hold of the
  // store's lock, after the store has counted the caller's boards on the
  // wall itself: a count in the record that is wrong (lost, edited, or left
  // behind by a session that ended between the two writes) never lets a
  // caller past ten. A wall that is full (999 boards, the width of the number
  // field) leaves both files as they were.
  // A board saved goes out to the network's walls too, when it is on: its
  // post is written under the same hold (into the base, or the outbox when
  // the base is not had within its bound).
  NetNotes notes;
  const AppendResult saved = SaveNewBoard(
      a, s, kMostOwnBoards,
      a.Net ? std::function<void()>([&] { NetPostBoard(a, *s.m.clock, notes, StoreHeld::kYes); }) : nullptr);
  LogNetNotes(s, notes);
  DoorDisplay(s, Spaces(15), {.fg = 13, .row = 21, .col = 34, .lf = 1});
  if (saved == AppendResult::kWallFull) {
    --a.OwnBoardCount;
    --a.BoardCount;
    HoldMessage(s, "The wall is full!  No more boards can be saved.", 22, 18, 1, 3);
  } else if (saved == AppendResult::kTooMany) {
    --a.OwnBoardCount;
    --a.BoardCount;
    HoldMessage(s, "You can only save 10 boards at one time, please erase some.", 22, 12, 1, 3);
  }
}

}  // namespace tw
