// Program entry: the real machine, the board application, its exit code.
#include <string_view>

#include "board/app.h"
#include "platform/attach_command.h"
#include "platform/real_machine.h"
#include "wall/wall.h"

int main(int argc, char** argv) {
  if (tw::WallAsked(argc, argv)) return tw::WallMain(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == "--attach") return pf::AttachCommand(argc, argv);
  if (argc > 1 && std::string_view(argv[1]) == "--nodes") return pf::NodesCommand(argc, argv);
  auto machine = pf::MakeRealMachine(argc, argv);
  return tw::RunBoardProgram(*machine);
}
