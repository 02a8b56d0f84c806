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

// The names the data files take after DataPath.
constexpr std::array<std::string_view, 4> kDataFiles = {"TACKWALL.DAT", "PLAYERS.DAT", "REORG.DBF", "TACKWALL.LCK"};

// A data path that names a directory but does not end in a separator is
// that directory, unless data files already begin with it. What the sysop
// is told of it; empty when the path is taken as written for no reason to
// mention.
std::string AsDirectory(std::string& data_path, std::string_view setup_file) {
  if (data_path.empty() || IsSeparator(data_path.back()) || !pf::DirectoryExists(data_path)) return {};
  const std::string line = pf::FileSubject(setup_file) + " line 1 \"" + data_path + "\"";
  for (std::string_view name : kDataFiles) {
    const std::string prefixed = data_path + std::string(name);
    if (pf::FileExists(prefixed))
      return line + " names a directory, but " + pf::FileSubject(prefixed) +
             " is there: the data files keep names that begin with it (end line 1 with a separator to use the "
             "directory)";
  }
  const bool dos = data_path.find('\\') != std::string::npos && data_path.find('/') == std::string::npos;
  data_path += dos ? '\\' : '/';
  return line + " names a directory: the data files are in it (" + pf::FileSubject(data_path + "TACKWALL.DAT") +
         ", ...)";
}

}  // namespace

std::string ReadSetup(BoardAppState& a) { return ReadSetupFile(a, "SETUP.DAT", ""); }

std::string ReadSetupFile(BoardAppState& a, std::string_view setup_file, std::string_view node_dir) {
  std::array<std::string, 4> lines;
  {
    pf::TextReader setup(setup_file, kMostSetupBytes);
    for (std::string& line : lines) line = setup.ReadLineOrFail();
  }
  std::string data_path = FromNodeDirectory(Trim(lines[0]), node_dir);
  std::string note = AsDirectory(data_path, setup_file);
  a.DataPath = data_path;
  std::string show_owner = Trim(lines[3]);
  a.ShowOwnerName = show_owner.empty() ? std::string("Y") : show_owner;
  a.BoardFilePath = a.DataPath + "TACKWALL.DAT";
  a.CallerFilePath = a.DataPath + "PLAYERS.DAT";
  a.ReorgFilePath = a.DataPath + "REORG.DBF";
  return note;
}

}  // namespace tw
