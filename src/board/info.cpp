// The information screens: the instructions (I) and the sysop's message (M).
#include "board/screens.h"
#include "door/door.h"
#include "door/text.h"

namespace tw {

namespace {

struct TextRow {
  int row, col, fg;
  const char* text;
};

void ShowPage(DoorSession& s, std::initializer_list<TextRow> rows, int last_row_no_lf) {
  DoorClearScreen(s, 0);
  for (const TextRow& r : rows)
    DoorDisplay(s, r.text, {.fg = r.fg, .bg = 0, .row = r.row, .col = r.col, .lf = r.row == last_row_no_lf ? 0 : 1});
}

}  // namespace

void ShowInstructions(DoorSession& s) {
  ShowPage(s,
           {
               {1, 27, 13, "I n s t r u c t i o n s"},
               {3, 1, 14, "What is Tackwall?:"},
               {4, 1, 7, "     Tackwall is a program that lets you advertise or say anything you want "},
               {5, 1, 7, "using a door.  Other users will access the door and view your messages.  This  "},
               {6, 1, 7, "can be used as an open forum or just for advertising.  The sysop will have to  "},
               {7, 1, 7, "determine how this door program will be used."},
               {9, 1, 14, "View Tackwall:"},
               {10, 1, 7, "     This allows you to view other users boards.  You will see another menu    "},
               {11, 1, 7, "come up.  You have three options:  You can view the boards from the beginning, "},
               {12, 1, 7, "starting from board one, you can view the boards from the last board you read, "},
               {13, 1, 7, "or you can quit back to the Main Menu.   Once viewing the boards you will see a"},
               {14, 1, 7, "command line, by entering N for Next you move forward through the boards, by   "},
               {15, 1, 7, "entering P for Prior you more backward through the boards and by entering Q,   "},
               {16, 1, 7, "sends you back to the Main Menu.                                            "},
               {18, 1, 14, "Write on Tackwall:"},
               {19, 1, 7, "    This allow you to write your message on the board.  To save your message   "},
               {20, 1, 7, "your must enter S at the command line.  If you want to abort the message enter "},
               {21, 1, 7, "the letter A.  If you make a mistake, you must start over."},
           },
           21);
  if (Upper(DoorPauseOrExit(s).text) == "E") return;
  ShowPage(s,
           {
               {1, 27, 13, "I n s t r u c t i o n s"},
               {3, 1, 14, "Erase your Board:"},
               {4, 1, 7, "     This will display the number(s) of the boards you saved.  Just enter the  "},
               {5, 1, 7, "board number you wish to delete.  If you do not wish to delete a board just    "},
               {6, 1, 7, "enter Q for Quit.  A user can only have 10 boards saved at one time, before you"},
               {7, 1, 7, "add another you must delete an existing board."},
           },
           0);
  DoorPause(s);
}

void ShowSysopMessage(DoorSession& s) {
  DoorClearScreen(s, 0);
  std::string name = "SYSOPMES.DOC";
  DoorShowFile(s, name, 0, 0);
  DoorPause(s);
}

}  // namespace tw
