#include "board/store_wall.h"

#include <algorithm>
#include <set>

#include "board/store_internal.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

using namespace store_detail;

namespace {

// A file's bytes, empty when it does not exist (and it is not created),
// refused past `most`.
std::string ReadIfPresent(const std::string& name, int64_t most) {
  try {
    return pf::ReadFileBytes(name, most);
  } catch (const pf::DosError& e) {
    if (e.number() == pf::dos::kFileNotFound) return {};
    throw;
  }
}

// The start of a file, at most `most` bytes, and its size; nothing when it
// does not exist.
pf::FileStart StartIfPresent(const std::string& name, int64_t most) {
  try {
    return pf::ReadFileStart(name, most);
  } catch (const pf::DosError& e) {
    if (e.number() == pf::dos::kFileNotFound) return {};
    throw;
  }
}

constexpr int64_t kMostBoardBytes = MostBytes(kMaxBoards, kBoardRecordLength);
constexpr int64_t kMostCallerBytes = MostBytes(kMostCallers, kCallerRecordLength);

int WholeRecords(const std::string& bytes, int length) { return static_cast<int>(bytes.size() / length); }

// The whole records of the board file (none, and no file made, when it is
// missing); count := how many.
std::string WholeBoards(const BoardAppState& a, int& count) {
  std::string boards = ReadIfPresent(a.BoardFilePath, kMostBoardBytes);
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

// The caller file's whole records, read before anything is changed so that
// a caller file the store refuses leaves the board file as it was too; none
// when there is no caller file (it stays missing) or no owner to recount.
std::string CallersToRecount(const BoardAppState& a, const std::set<std::string>& keys, int& count) {
  count = 0;
  if (keys.empty() || !pf::FileExists(a.CallerFilePath)) return {};
  return ReadRecords(a.CallerFilePath, kCallerRecordLength, kMostCallers, count);
}

// Writes each caller record of the named owners with their boards on the
// new wall as its count, in place.
void RecountOwners(BoardAppState& a, const std::string& live, const std::set<std::string>& keys,
                   const std::string& callers, int count) {
  if (count == 0) return;
  const std::map<std::string, int> owned = BoardsPerOwner(live);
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
  int caller_count = 0;
  const std::string callers = CallersToRecount(a, owners, caller_count);
  const std::string live = LiveRecords(boards, count, positions);
  ReplaceBoards(a, live);
  result.left = WholeRecords(live, kBoardRecordLength);
  RecountOwners(a, live, owners, callers, caller_count);
  return result;
}

// The most copies of one file kept beside it: name.bak to name.bak1000.
constexpr int kMostCopies = 1000;

// Keeps a copy of a file ending in a partial record, under a name beside it
// that nothing has yet (name.bak, name.bak2, ...) and with the file's owner,
// group and mode, and gives back its whole records.
std::string DropTail(const std::string& name, const std::string& bytes, int length, WallRepair& r) {
  const int tail = static_cast<int>(bytes.size() % static_cast<size_t>(length));
  if (tail == 0) return bytes;
  std::string copy;
  for (int n = 1;; ++n) {
    if (n > kMostCopies)
      throw pf::DosError(pf::dos::kPathFileAccess, "no free name for a copy of " + name, 0,
                         pf::FileSubject(name + ".bak") + " and " + Num(kMostCopies - 1) + " more are taken");
    copy = name + ".bak" + (n == 1 ? std::string() : Num(n));
    if (pf::WriteNewFileLike(copy, bytes, name)) break;
  }
  r.tails.push_back({name, copy, tail});
  return bytes.substr(0, bytes.size() - static_cast<size_t>(tail));
}

}  // namespace

WallFiles ReadWallFiles(const BoardAppState& a, WallRead read) {
  StoreLock lock(a);
  WallFiles files;
  if (read == WallRead::kWhole) {
    files.boards = ReadIfPresent(a.BoardFilePath, kMostBoardBytes);
    files.callers = ReadIfPresent(a.CallerFilePath, kMostCallerBytes);
    files.board_size = static_cast<int64_t>(files.boards.size());
    files.caller_size = static_cast<int64_t>(files.callers.size());
    return files;
  }
  pf::FileStart boards = StartIfPresent(a.BoardFilePath, kMostBoardBytes);
  pf::FileStart callers = StartIfPresent(a.CallerFilePath, kMostCallerBytes);
  files.boards = std::move(boards.bytes);
  files.callers = std::move(callers.bytes);
  files.board_size = boards.size;
  files.caller_size = callers.size;
  return files;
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
  // Both files read before either is changed: a file the store refuses
  // leaves both as they were.
  const std::string board_bytes = ReadIfPresent(a.BoardFilePath, kMostBoardBytes);
  const std::string caller_bytes = ReadIfPresent(a.CallerFilePath, kMostCallerBytes);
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
  // The board file holds at most 999 records (a longer one was refused
  // above), so every live board can be given its number.
  if (r.dropped_deleted > 0 || r.renumbered > 0) wall = LiveRecords(boards, count);
  if (wall.size() != board_bytes.size() || r.renumbered > 0) ReplaceBoards(a, wall);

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
