// Program entry: a command word when the command line is one, else the real
// machine, the board application and its exit code. With no word at all
// the door shows why it cannot start, and standard error gets the usage too.
#include "board/app.h"
#include "command_words.h"
#include "real_machine.h"

int main(int argc, char** argv) {
  if (auto code = tw::RunCommandWord(argc, argv)) return *code;
  auto machine = pf::MakeRealMachine(argc, argv);
  if (argc < 2) machine->usage = tw::UsageSynopsis();
  return tw::RunBoardProgram(*machine);
}
