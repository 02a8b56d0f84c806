#include "board/store_wall.h"

#include <algorithm>
#include <set>

#include "board/store_internal.h"
#include "door/text.h"
#include "platform/files.h"

namespace tw {

using namespace store_detail;

namespace {

// A file's bytes, empty when it does not exist (and it is not created).
std::string ReadIfPresent(const std::string& name) {
  try {
    return pf::ReadFileBytes(name);
  } catch (const pf::DosError& e) {
    if (e.number() == pf::dos::kFileNotFound) return {};
    throw;
  }
}

int WholeRecords(const std::string& bytes, int length) { return static_cast<int>(bytes.size() / length); }

// The whole records of the board file (none, and no file made, when it is
// missing); count := how many.
std::string WholeBoards(const BoardAppState& a, int& count) {
  std::string boards = ReadIfPresent(a.BoardFilePath);
  count = WholeRecords(boards, kBoardRecordLength);
  boards.resize(static_cast<size_t>(count) * kBoardRecordLength);
  return boards;
}

std::string OwnerKey(std::string_view board) { return NameKey(board.substr(kOwnerAt, kNameWidth)); }

// The caller record with its own-boards field set to n; every other byte
// stays as it was.
std::string WithOwnBoards(std::string_view record, int n) {
  std::string changed(record);
  changed.replace(kOwnBoardsAt, kNumberWidth, PadRight(Num(n), kNumberWidth));
  return changed;
}

// Writes each caller record of the named owners with their boards on the
// new wall as its count, in place; a missing caller file stays missing.
void RecountOwners(BoardAppState& a, const std::string& live, const std::set<std::string>& keys) {
  if (keys.empty() || !pf::FileExists(a.CallerFilePath)) return;
  const std::map<std::string, int> owned = BoardsPerOwner(live);
  int count = 0;
  const std::string callers = ReadRecords(a.CallerFilePath, kCallerRecordLength, count);
  pf::RecordFile file(a.CallerFilePath, kCallerRecordLength);
  for (int r = 1; r <= count; ++r) {
    std::string_view record = RecordAt(callers, kCallerRecordLength, r);
    const std::string key = NameKey(record.substr(0, kNameWidth));
    if (!keys.contains(key)) continue;
    auto it = owned.find(key);
    const int now = it == owned.end() ? 0 : it->second;
    if (IntValue(record.substr(kOwnBoardsAt, kNumberWidth)) != now) file.Write(r, WithOwnBoards(record, now));
  }
}

WallErase EraseLocked(BoardAppState& a, const std::string& boards, int count, std::vector<int> positions) {
  WallErase result;
  result.count = result.left = count;
  std::sort(positions.begin(), positions.end());
  positions.erase(std::unique(positions.begin(), positions.end()), positions.end());
  for (int p : positions)
    if (p < 1 || p > count) result.missing.push_back(p);
  if (!result.missing.empty()) return result;
  result.done = true;
  if (positions.empty()) return result;
  std::set<std::string> owners;
  for (int p : positions) {
    std::string_view record = RecordAt(boards, kBoardRecordLength, p);
    result.erased.push_back({p, std::string(record)});
    if (!IsDeleted(record)) owners.insert(OwnerKey(record));
  }
  const std::string live = LiveRecords(boards, count, positions);
  ReplaceBoards(a, live);
  result.left = WholeRecords(live, kBoardRecordLength);
  RecountOwners(a, live, owners);
  return result;
}

// A name beside the file that no file has yet: name.bak, name.bak2, ...
std::string FreeCopyName(const std::string& name) {
  for (int n = 1;; ++n) {
    std::string copy = name + ".bak" + (n == 1 ? std::string() : Num(n));
    if (!pf::FileExists(copy)) return copy;
  }
}

// Keeps a copy of a file ending in a partial record and gives back its whole
// records.
std::string DropTail(const std::string& name, const std::string& bytes, int length, WallRepair& r) {
  const int tail = static_cast<int>(bytes.size() % static_cast<size_t>(length));
  if (tail == 0) return bytes;
  const std::string copy = FreeCopyName(name);
  pf::WriteFileBytes(copy, bytes);
  r.tails.push_back({name, copy, tail});
  return bytes.substr(0, bytes.size() - static_cast<size_t>(tail));
}

}  // namespace

WallFiles ReadWallFiles(const BoardAppState& a) {
  StoreLock lock(a);
  return WallFiles{ReadIfPresent(a.BoardFilePath), ReadIfPresent(a.CallerFilePath)};
}

std::map<std::string, int> BoardsPerOwner(std::string_view boards) {
  std::map<std::string, int> owned;
  for (size_t at = 0; at + kBoardRecordLength <= boards.size(); at += kBoardRecordLength) {
    std::string_view record = boards.substr(at, kBoardRecordLength);
    if (!IsDeleted(record)) ++owned[OwnerKey(record)];
  }
  return owned;
}

WallErase EraseBoardsAt(BoardAppState& a, std::vector<int> positions) {
  StoreLock lock(a);
  int count = 0;
  const std::string boards = WholeBoards(a, count);
  return EraseLocked(a, boards, count, std::move(positions));
}

WallErase EraseBoardsOf(BoardAppState& a, std::string_view owner) {
  StoreLock lock(a);
  int count = 0;
  const std::string boards = WholeBoards(a, count);
  const std::string key = NameKey(owner);
  std::vector<int> positions;
  for (int r = 1; r <= count; ++r)
    if (Owns(key, RecordAt(boards, kBoardRecordLength, r))) positions.push_back(r);
  return EraseLocked(a, boards, count, std::move(positions));
}

WallRepair RepairWall(BoardAppState& a) {
  StoreLock lock(a);
  WallRepair r;
  const std::string board_bytes = ReadIfPresent(a.BoardFilePath);
  const std::string boards = DropTail(a.BoardFilePath, board_bytes, kBoardRecordLength, r);
  const int count = WholeRecords(boards, kBoardRecordLength);
  std::string wall = boards;
  int live_count = 0;
  for (int p = 1; p <= count; ++p) {
    std::string_view record = RecordAt(boards, kBoardRecordLength, p);
    if (IsDeleted(record)) {
      ++r.dropped_deleted;
    } else if (Trim(record.substr(0, kNumberWidth)) != Num(++live_count)) {
      ++r.renumbered;
    }
  }
  if (live_count > kMaxBoards) {
    // The number field cannot hold the numbers past 999: only a partial
    // record is dropped.
    r.too_many = true;
    r.dropped_deleted = r.renumbered = 0;
  } else if (r.dropped_deleted > 0 || r.renumbered > 0) {
    wall = LiveRecords(boards, count);
  }
  if (wall.size() != board_bytes.size() || r.renumbered > 0) ReplaceBoards(a, wall);

  const std::string caller_bytes = ReadIfPresent(a.CallerFilePath);
  std::string callers = DropTail(a.CallerFilePath, caller_bytes, kCallerRecordLength, r);
  const std::map<std::string, int> owned = BoardsPerOwner(wall);
  for (int c = 1; c <= WholeRecords(callers, kCallerRecordLength); ++c) {
    std::string_view record = RecordAt(callers, kCallerRecordLength, c);
    const std::string key = NameKey(record.substr(0, kNameWidth));
    if (key.empty()) continue;
    auto it = owned.find(key);
    const int now = it == owned.end() ? 0 : it->second;
    const int was = IntValue(record.substr(kOwnBoardsAt, kNumberWidth));
    if (was == now) continue;
    r.recounted.push_back({Trim(record.substr(0, kNameWidth)), c, was, now});
    callers.replace(static_cast<size_t>(c - 1) * kCallerRecordLength, kCallerRecordLength, WithOwnBoards(record, now));
  }
  if (callers != caller_bytes) pf::WriteFileBytes(a.CallerFilePath, callers);
  return r;
}

}  // namespace tw
