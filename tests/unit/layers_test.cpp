// The layers of the source tree: each folder of src includes only its own
// headers and those of the layers beneath it. The platform knows nothing of
// the attach feature or of the door; the door kit reaches attached consoles
// only through the machine's hooks; no layer reaches up into a command or
// into the program's assembly (the files at the top of src, which may see
// everything).
#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>
#include <iterator>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace {

namespace fs = std::filesystem;

// What each layer may include, by the include's first folder.
const std::map<std::string, std::set<std::string>> kMayInclude = {
    {"platform", {"platform"}},
    {"attach", {"platform", "attach"}},
    {"door", {"platform", "door"}},
    {"board", {"platform", "door", "board"}},
    {"wall", {"platform", "door", "board", "wall"}},
    {"nodes", {"platform", "attach", "nodes"}},
};

// The project's includes in text ("platform/line/line.h") that layer may not
// make, each as its line; an include without a folder is the program's.
std::vector<std::string> Forbidden(const std::string& layer, const std::string& text) {
  std::vector<std::string> out;
  std::istringstream lines(text);
  for (std::string line; std::getline(lines, line);) {
    const size_t hash = line.find_first_not_of(" \t");
    if (hash == std::string::npos || line.compare(hash, 10, "#include \"") != 0) continue;
    const std::string name = line.substr(hash + 10, line.find('"', hash + 10) - hash - 10);
    const size_t slash = name.find('/');
    const std::string folder = slash == std::string::npos ? "" : name.substr(0, slash);
    if (!kMayInclude.at(layer).contains(folder)) out.push_back(line);
  }
  return out;
}

TEST(Layers, AnIncludeFromAboveIsFoundWhereverItStands) {
  struct Case {
    const char* layer;
    const char* text;
    size_t forbidden;
  };
  const Case cases[] = {
      {"platform", "#include \"platform/machine/clock.h\"\n#include <unistd.h>\n", 0},
      {"platform", "#include \"platform/console/screen.h\"\n#include \"attach/attach_server.h\"\n", 1},
      {"platform", "  #include \"door/session.h\"\n", 1},
      {"platform", "#include \"real_machine.h\"\n", 1},
      {"attach", "#include \"attach/attach_wire.h\"\n#include \"platform/line/line_fd.h\"\n", 0},
      {"door", "#include \"attach/shared_console.h\"\n", 1},
      {"board", "#include \"wall/wall.h\"\n", 1},
      {"wall", "#include \"board/store.h\"\n#include \"door/text.h\"\n", 0},
      {"nodes", "#include \"attach/attach_link.h\"\n#include \"board/app.h\"\n", 1},
      {"platform", "// #include \"attach/attach_server.h\" was here\n", 0},
  };
  for (const Case& c : cases) EXPECT_EQ(Forbidden(c.layer, c.text).size(), c.forbidden) << c.layer << ": " << c.text;
}

TEST(Layers, EveryFileOfTheTreeIncludesOnlyWhatLiesBeneathIt) {
  const fs::path src = fs::path(TACKWALL_SOURCE_DIR) / "src";
  std::map<std::string, int> files;
  for (const auto& entry : fs::recursive_directory_iterator(src)) {
    const fs::path rel = entry.path().lexically_relative(src);
    const std::string ext = rel.extension().string();
    if (!entry.is_regular_file() || (ext != ".cpp" && ext != ".h")) continue;
    const std::string layer = rel.begin()->string();
    if (std::distance(rel.begin(), rel.end()) == 1) continue;  // the program's assembly
    ASSERT_TRUE(kMayInclude.contains(layer)) << "a folder of src that is no known layer: " << layer;
    std::ifstream in(entry.path(), std::ios::binary);
    std::stringstream text;
    text << in.rdbuf();
    for (const std::string& line : Forbidden(layer, text.str())) ADD_FAILURE() << rel.string() << ": " << line;
    ++files[layer];
  }
  // Every layer was looked at, the platform in all its rooms.
  for (const auto& [layer, may] : kMayInclude) EXPECT_GT(files[layer], 0) << layer;
  EXPECT_GT(files["platform"], 40);
}

}  // namespace
