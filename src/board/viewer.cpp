// The viewer (V): a sub-menu for the starting point, then the boards one at
// a time inside the board frame, forward with N, back with P, until Q. The
// caller's last-read mark follows the caller and is stored after Q only.
#include <algorithm>

#include "board/frame.h"
#include "board/net_wall.h"
#include "board/screens.h"
#include "board/store.h"
#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

int Total(const BoardAppState& a) { return a.BoardCount + a.NetCount; }

// Moves the mark for the board about to be shown, then loads that board.
// The network's boards follow the wall's own and leave the mark alone: it
// counts this BBS's boards, as PLAYERS.DAT keeps it.
void MoveMarkAndLoad(BoardAppState& a) {
  if (a.CurrentBoard > a.BoardCount) {
    LoadNetBoard(a, a.CurrentBoard - a.BoardCount);
    return;
  }
  a.BoardOrigin.clear();
  a.LastRead = AdvanceReadMark(a.LastRead, {.board = a.CurrentBoard,
                                            .board_count = a.BoardCount,
                                            .moved_back = a.MovedBack,
                                            .from_beginning = a.FromBeginning});
  a.LastReadText = Num(a.LastRead.board);
  // A number no record carries (another node compacted the file) keeps
  // what the board lines held.
  LoadBoard(a, a.CurrentBoard);
}

// Shows the loaded board and takes commands until one moves or ends the view.
void ShowBoard(DoorSession& s, BoardAppState& a) {
  a.MovedBack = false;
  a.QuitViewing = false;
  ShowBoardOnFrame(s, a.BoardLines, a.CurrentBoard, Total(a), a.BoardOwner, ShowsOwnerName(a), a.BoardOrigin,
                   a.NetCount > 0 ? kNetOwnerRowWidth : kNameWidth);
  for (;;) {
    DoorDisplay(s, " ", {.fg = 15, .row = 16, .col = 38, .lf = 1});
    a.CommandKey = ReadFrameCommand(s, "NPQ");
    const std::string key = Upper(a.CommandKey);
    if (key == "Q") {
      a.QuitViewing = true;
      return;
    }
    if (key == "P") {
      if (a.CurrentBoard == 1) {
        HoldMessage(s, "Beginning of Boards!", 21, 31, 1, 2);
        continue;
      }
      if (a.CurrentBoard > 1) {
        a.MovedBack = true;
        --a.CurrentBoard;
      }
      return;
    }
    if (a.CurrentBoard == Total(a)) {
      HoldMessage(s, "End of Boards!", 21, 33, 1, 2);
      continue;
    }
    if (a.CurrentBoard < Total(a)) ++a.CurrentBoard;
    return;
  }
}

// The sub-menu and the viewing loop; false when the sub-menu was quit.
bool StartViewing(DoorSession& s, BoardAppState& a) {
  DrawViewMenu(s);
  std::string key;
  do {
    key = Upper(
        DoorInput(
            s,
            {.max_length = 1, .fg = 9, .bg = 7, .auto_enter = 1, .prompt_fg = 13, .prompt_bg = 0, .row = 13, .col = 15})
            .text);
  } while (key != "B" && key != "S" && key != "Q");
  a.FromBeginning = false;
  if (key == "Q") {
    RestoreMenuBorder(s);
    return false;
  }
  if (key == "B") {
    a.FromBeginning = true;
    a.CurrentBoard = 1;
  } else if (Trim(a.LastReadText) == "0") {
    a.CurrentBoard = 1;
  } else {
    // [S]ince starts one past the mark, on an existing board: a mark beyond
    // the last board (boards were erased since) starts on the last one, and
    // the caller's own board count plays no part. With the wall's own boards
    // all read, the network's come next.
    a.LastRead.board = Int16Saturated(IntValue(a.LastReadText));
    const int next = a.LastRead.board + 1;
    a.CurrentBoard = static_cast<int16_t>(
        a.NetCount > 0 && next > a.BoardCount ? a.BoardCount + 1 : std::clamp<int>(next, 1, a.BoardCount));
  }
  a.LastRead.highest_shown = 0;

  DoorClearScreen(s, 0);
  DrawBoardFrame(s);
  DoorDisplay(s, "[N]ext  [P]rior  [Q]uit", {.fg = 7, .row = 21, .col = 54, .lf = 1});
  do {
    MoveMarkAndLoad(a);
    ShowBoard(s, a);
  } while (!a.QuitViewing);
  SaveCaller(a, s);
  return true;
}

}  // namespace

bool ViewBoards(DoorSession& s, BoardAppState& a) {
  CountBoards(a);
  // The network's boards as TACKNET.DAT has them once it has caught up with
  // the echo, as far as the echo's base lets it within its bound.
  a.NetCount = 0;
  if (a.Net) {
    NetNotes notes;
    NetRefresh(a, *s.m.clock, notes);
    LogNetNotes(s, notes);
  }
  if (Total(a) == 0) {
    HoldMessage(s, "Sorry!  No boards to read.", 22, 28, 0, 2);
    return false;
  }
  return StartViewing(s, a);
}

}  // namespace tw
