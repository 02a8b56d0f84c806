// The viewer, the writer and the eraser land with the board-application
// work; until then their menu choices return to the prompt.
#include "board/screens.h"

namespace tw {

bool ViewBoards(DoorSession&, BoardAppState&) { return false; }
void WriteBoard(DoorSession&, BoardAppState&) {}
void EraseBoard(DoorSession&, BoardAppState&) {}

}  // namespace tw
