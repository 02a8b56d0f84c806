#include "wall/wall_model.h"

#include "door/text.h"

namespace tw::wall {

Wall CutWall(const WallFiles& files) {
  Wall w;
  const std::string_view boards = files.boards, callers = files.callers;
  int n = 0;
  for (size_t at = 0; at + kBoardRecordLength <= boards.size(); at += kBoardRecordLength) {
    std::string_view bytes = boards.substr(at, kBoardRecordLength);
    w.boards.push_back({++n, std::string(bytes), DecodeBoardRecord(bytes)});
  }
  w.board_tail = static_cast<int>(files.board_size % kBoardRecordLength);
  w.board_count = files.board_size / kBoardRecordLength;
  n = 0;
  for (size_t at = 0; at + kCallerRecordLength <= callers.size(); at += kCallerRecordLength) {
    std::string_view bytes = callers.substr(at, kCallerRecordLength);
    w.callers.push_back({++n, std::string(bytes), DecodeCallerRecord(bytes)});
  }
  w.caller_tail = static_cast<int>(files.caller_size % kCallerRecordLength);
  w.caller_count = files.caller_size / kCallerRecordLength;
  w.owned = BoardsPerOwner(files.boards);
  return w;
}

Wall ReadWall(const BoardAppState& a) { return CutWall(ReadWallFiles(a)); }

Wall ReadWallToCheck(const BoardAppState& a) { return CutWall(ReadWallFiles(a, WallRead::kWhatFits)); }

std::string FirstLine(const BoardRecord& b) {
  for (const std::string& line : b.Lines) {
    std::string t = Trim(line);
    if (!t.empty()) return t;
  }
  return {};
}

std::vector<NetWallBoard> NetBoards(const std::vector<NetCacheBoard>& boards, int first_number) {
  std::vector<NetWallBoard> out;
  for (const NetCacheBoard& n : boards) {
    BoardRecord r{Num(first_number), n.owner, n.lines};
    auto id = ftn::ParseMsgId(n.key);
    const std::string bytes = EncodeBoardRecord(r);
    out.push_back({{first_number++, bytes, DecodeBoardRecord(bytes)},
                   n.bbs,
                   id ? ftn::FormatAddress(id->address, false) : std::string()});
  }
  return out;
}

bool IsDeletedRecord(const Board& b) { return Trim(b.record.Owner).empty(); }

}  // namespace tw::wall
