// The whole program, a local session at the sysop's keyboard, over any
// TACKWALL.DAT and PLAYERS.DAT and any keys: the first two bytes say how many
// board and caller records the input holds, then come those records, then
// the keys (one a byte). Whatever the session does, every live board of
// another owner is there afterwards, unchanged and in the same order: the
// sysop can only write and erase the sysop's own.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>
#include <vector>

#include "board/app.h"
#include "board/store.h"
#include "door/text.h"
#include "scratch_in_memory.h"
#include "support/harness.h"
#include "support/tempdir.h"

namespace {

// The live boards of owners other than the sysop, without their numbers
// (a compaction renumbers them).
std::vector<std::string> OthersBoards(const std::string& wall) {
  std::vector<std::string> out;
  const std::string sysop = tw::NameKey("SysOp");
  for (size_t at = 0; at + tw::kBoardRecordLength <= wall.size(); at += tw::kBoardRecordLength) {
    const tw::BoardRecord b = tw::DecodeBoardRecord(std::string_view(wall).substr(at, tw::kBoardRecordLength));
    if (tw::Trim(b.Owner).empty() || tw::NameKey(b.Owner) == sysop) continue;
    std::string kept = b.Owner;
    for (const std::string& l : b.Lines) kept += l;
    out.push_back(kept);
  }
  return out;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 2) return 0;
  const size_t wall_len =
      std::min<size_t>(size - 2, static_cast<size_t>(data[0] % 12) * tw::kBoardRecordLength + data[1] % 3);
  const size_t callers_len =
      std::min<size_t>(size - 2 - wall_len, static_cast<size_t>(data[1] % 8) * tw::kCallerRecordLength);
  const char* p = reinterpret_cast<const char*>(data + 2);
  const std::string wall(p, wall_len), callers(p + wall_len, callers_len);
  const std::string keys(p + wall_len + callers_len, size - 2 - wall_len - callers_len);

  tw::test::TempDir dir;
  dir.Write("SETUP.DAT", "\r\nfuzz\r\n\r\nY\r\n");
  dir.Write("TACKWALL.DAT", wall);
  dir.Write("PLAYERS.DAT", callers);
  tw::test::Harness h;
  h.keys->Type(keys);
  h.machine.command_tail = "LOCAL";
  tw::RunBoardProgram(h.machine);
  if (OthersBoards(dir.Read("TACKWALL.DAT")) != OthersBoards(wall)) __builtin_trap();
  return 0;
}
