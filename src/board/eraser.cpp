// The eraser (E): the numbers of the caller's boards on row 1, the question
// on row 2, and the chosen board erased and the wall renumbered. The main
// menu stays on screen; the messages go on row 21.
#include <algorithm>

#include "board/frame.h"
#include "board/net_wall.h"
#include "board/screens.h"
#include "board/store.h"
#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

// Row 1 shows as many of the caller's board numbers as fit the row, in file
// order; the list itself keeps all of them, so every listed number can be
// chosen. Ten boards, the most a caller can save, always fit.
constexpr size_t kListWidth = 78;

std::string ShownList(const BoardAppState& a) {
  std::string shown = Trim(a.EraseListText);
  if (shown.size() <= kListWidth) return shown;
  size_t cut = shown.rfind("  ", kListWidth);
  return cut == std::string::npos ? shown.substr(0, kListWidth) : Trim(shown.substr(0, cut));
}

void ClearEraseRows(DoorSession& s, const BoardAppState& a) {
  int row1 = std::max<int>(42, static_cast<int>(ShownList(a).size()));
  DoorDisplay(s, Spaces(row1), {.fg = 13, .row = 1, .lf = 1, .centre = true});
  DoorDisplay(s, Spaces(31), {.fg = 13, .row = 2, .lf = 1, .centre = true});
}

void ListCallersBoards(DoorSession& s, BoardAppState& a) {
  a.EraseListText.clear();
  a.EraseList.clear();
  a.EraseRecords.clear();
  for (const ListedBoard& board : ListOwnBoardRecords(a)) {
    a.EraseList.push_back(Num(board.position));
    a.EraseRecords.push_back(board.record);
    a.EraseListText += Num(board.position) + "  ";
  }
  a.EraseCount = Int16Saturated(static_cast<int64_t>(a.EraseList.size()));
  a.HasBoards = !a.EraseList.empty();
  if (!a.HasBoards) HoldMessage(s, "No boards to erase.", 21, 32, 0, 2);
}

void NoSuchBoard(DoorSession& s, BoardAppState& a) {
  ClearEraseRows(s, a);
  HoldMessage(s, "Board does not exist!", 21, 30, 1, 2);
}

void AskBoardToErase(DoorSession& s, BoardAppState& a) {
  a.DeleteConfirmed = false;
  a.QuitErase = false;
  DoorDisplay(s, ShownList(a), {.fg = 13, .row = 1, .lf = 1, .centre = true});
  DoorDisplay(s, "Enter the number to erase: ", {.fg = 13, .row = 2, .lf = 1, .centre = true});
  const std::string answer = Trim(
      DoorInput(
          s,
          {.max_length = 2, .fg = 15, .bg = 0, .auto_enter = 0, .prompt_fg = 15, .prompt_bg = 0, .row = 2, .col = 53})
          .text);
  if (answer.empty() || Upper(answer) == "Q") {
    a.QuitErase = true;
    ClearEraseRows(s, a);
    return;
  }
  // Compared as texts: the answer must be written as the list shows it.
  for (size_t i = 0; i < a.EraseList.size(); ++i) {
    if (Trim(a.EraseList[i]) == answer) {
      a.DeleteConfirmed = true;
      a.ChosenBoard = static_cast<int16_t>(IntValue(answer));
      a.ChosenRecord = a.EraseRecords[i];
      return;
    }
  }
  NoSuchBoard(s, a);
  a.QuitErase = true;
}

}  // namespace

void EraseBoard(DoorSession& s, BoardAppState& a) {
  a.DeleteConfirmed = false;
  ListCallersBoards(s, a);
  if (a.HasBoards) AskBoardToErase(s, a);
  if (a.QuitErase || !a.DeleteConfirmed) return;
  a.DeleteConfirmed = false;
  DoorDisplay(s, "Deleting board...", {.fg = 13, .row = 21, .col = 33, .lf = 1});
  DoorWait(s, 2);
  // The store checks, under its lock, that the board at that position is
  // still the one listed: another node may have erased or renumbered boards
  // since the list was read, and the same number may now be another of the
  // caller's boards. If it is not, nothing is changed and the caller is told
  // as for a wrong number. The caller's record is written with the same
  // hold of the lock, its count the caller's boards left on the wall.
  // Its erase follows it to every wall that has it, posted under the same
  // hold.
  NetNotes notes;
  const bool erased = EraseOwnBoard(
      a, s, a.ChosenBoard, a.ChosenRecord,
      a.Net ? std::function<void()>([&] { NetPostErase(a, a.ChosenRecord, *s.m.clock, notes, StoreHeld::kYes); })
            : nullptr);
  LogNetNotes(s, notes);
  if (!erased) {
    DoorDisplay(s, Spaces(17), {.fg = 13, .row = 21, .col = 33, .lf = 1});
    NoSuchBoard(s, a);
    return;
  }
  ClearEraseRows(s, a);
  DoorDisplay(s, Spaces(17), {.fg = 13, .row = 21, .col = 33, .lf = 1});
}

}  // namespace tw
