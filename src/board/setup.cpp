#include "board/setup.h"

#include <array>
#include <string>

#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

namespace {

// The most the door takes of SETUP.DAT: four short lines; a longer file is
// refused, never read whole.
constexpr int64_t kMostSetupBytes = 64 * 1024;

bool IsSeparator(char c) { return c == '\\' || c == '/'; }

// DataPath as seen from node_dir.
std::string FromNodeDirectory(std::string_view data_path, std::string_view node_dir) {
  if (node_dir.empty()) return std::string(data_path);
  std::string_view rest = data_path;
  if (rest.size() >= 2 && rest[1] == ':') rest.remove_prefix(2);
  if (!rest.empty() && IsSeparator(rest[0])) return std::string(data_path);
  return std::string(node_dir) + std::string(rest);
}

}  // namespace

void ReadSetup(BoardAppState& a) { ReadSetupFile(a, "SETUP.DAT", ""); }

void ReadSetupFile(BoardAppState& a, std::string_view setup_file, std::string_view node_dir) {
  std::array<std::string, 4> lines;
  {
    pf::TextReader setup(setup_file, kMostSetupBytes);
    for (std::string& line : lines) line = setup.ReadLineOrFail();
  }
  a.DataPath = FromNodeDirectory(Trim(lines[0]), node_dir);
  std::string show_owner = Trim(lines[3]);
  a.ShowOwnerName = show_owner.empty() ? std::string("Y") : show_owner;
  a.BoardFilePath = a.DataPath + "TACKWALL.DAT";
  a.CallerFilePath = a.DataPath + "PLAYERS.DAT";
  a.ReorgFilePath = a.DataPath + "REORG.DBF";
}

}  // namespace tw
