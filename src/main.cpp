// Program entry: the real machine, the board application, its exit code.
#include "board/app.h"
#include "platform/real_machine.h"
#include "wall/wall.h"

int main(int argc, char** argv) {
  if (tw::WallAsked(argc, argv)) return tw::WallMain(argc, argv);
  auto machine = pf::MakeRealMachine(argc, argv);
  return tw::RunBoardProgram(*machine);
}
