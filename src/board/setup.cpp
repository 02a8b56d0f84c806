#include "board/setup.h"

#include <array>
#include <string>

#include "door/text.h"
#include "platform/files.h"

namespace tw {

void ReadSetup(BoardAppState& a) {
  std::array<std::string, 4> lines;
  {
    pf::TextReader setup("SETUP.DAT");
    for (std::string& line : lines) line = setup.ReadLineOrFail();
  }
  a.DataPath = Trim(lines[0]);
  std::string show_owner = Trim(lines[3]);
  a.ShowOwnerName = show_owner.empty() ? std::string("Y") : show_owner;
  a.BoardFilePath = a.DataPath + "TACKWALL.DAT";
  a.CallerFilePath = a.DataPath + "PLAYERS.DAT";
  a.ReorgFilePath = a.DataPath + "REORG.DBF";
}

}  // namespace tw
