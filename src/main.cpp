// Program entry: the real machine, the board application, its exit code.
#include "board/app.h"
#include "platform/real_machine.h"

int main(int argc, char** argv) {
  auto machine = pf::MakeRealMachine(argc, argv);
  return tw::RunBoardProgram(*machine);
}
