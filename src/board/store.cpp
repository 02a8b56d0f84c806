#include "board/store.h"

#include <algorithm>
#include <cstdint>
#include <string>

#include "board/store_internal.h"
#include "door/text.h"
#include "platform/files/files.h"

namespace tw {

namespace store_detail {

namespace {

CompactionProbe g_probe = nullptr;

void Probe(int& step) {
  ++step;
  if (g_probe) g_probe(step);
}

}  // namespace

StoreLock::StoreLock(const BoardAppState& a) : file_(a.DataPath + kLockFileName, 1) {
  file_.Lock(a.StoreWait, kStoreLockWaitMs);
  // A work file outside a compaction was left by one that was cut short
  // (the board file is then still the old one): it is thrown away by the
  // first operation after it, whichever node runs it.
  if (!a.ReorgFilePath.empty() && pf::FileExists(a.ReorgFilePath)) pf::DeleteFile(a.ReorgFilePath);
}

// Only called under the lock, so the file does not change between the count
// and the read.
std::string ReadRecords(const std::string& name, int length, int most_records, int& count) {
  std::string bytes = pf::RecordFile(name, length).ReadRecords(most_records);
  count = static_cast<int>(bytes.size() / static_cast<size_t>(length));
  return bytes;
}

std::string_view RecordAt(const std::string& bytes, int length, int k) {
  return std::string_view(bytes).substr(static_cast<size_t>(k - 1) * static_cast<size_t>(length),
                                        static_cast<size_t>(length));
}

// Compared without building the field's own key, for the long scans of the
// caller file.
bool SameName(std::string_view field, const std::string& key) {
  field = field.substr(0, kNameWidth);
  if (HasControls(field)) return NameKey(field) == key;  // written before names lost them
  size_t b = field.find_first_not_of(' ');
  if (b == std::string_view::npos) return key.empty();
  field = field.substr(b, field.find_last_not_of(' ') - b + 1);
  if (field.size() != key.size()) return false;
  for (size_t i = 0; i < key.size(); ++i) {
    char c = field[i];
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
    if (c != key[i]) return false;
  }
  return true;
}

// A blank name owns nothing, so a deleted record is nobody's.
bool Owns(const std::string& caller_key, std::string_view board) {
  return !caller_key.empty() && SameName(board.substr(kOwnerAt, kNameWidth), caller_key);
}

bool IsDeleted(std::string_view record) { return Trim(record.substr(kOwnerAt, kNameWidth)).empty(); }

std::string LiveRecords(const std::string& source, int count, const std::vector<int>& skip) {
  std::string live;
  live.reserve(source.size());
  int k = 0;
  auto skipped = skip.begin();
  for (int r = 1; r <= count; ++r) {
    while (skipped != skip.end() && *skipped < r) ++skipped;
    std::string_view record = RecordAt(source, kBoardRecordLength, r);
    if ((skipped != skip.end() && *skipped == r) || IsDeleted(record)) continue;
    live += PadRight(Num(++k), kNumberWidth);
    live += record.substr(kNumberWidth);
  }
  return live;
}

void ReplaceBoards(BoardAppState& a, const std::string& live) {
  int step = 0;
  // The work file starts empty: whatever an interrupted compaction left in
  // it is thrown away, never carried into the board file.
  if (pf::FileExists(a.ReorgFilePath)) pf::DeleteFile(a.ReorgFilePath);
  Probe(step);
  {
    // The live records go out in one write: a work file of one record as
    // long as all of them is the same bytes as k board records.
    pf::RecordFile target(a.ReorgFilePath, live.empty() ? kBoardRecordLength : static_cast<int>(live.size()));
    Probe(step);
    if (!live.empty()) target.Write(1, live);
    Probe(step);
    target.Sync();
    Probe(step);
  }
  Probe(step);
  pf::RenameFile(a.ReorgFilePath, a.BoardFilePath);
  Probe(step);
}

int CountOwned(const std::string& boards, int count, const std::string& key) {
  int own = 0;
  for (int r = 1; r <= count; ++r)
    if (Owns(key, RecordAt(boards, kBoardRecordLength, r))) ++own;
  return own;
}

void SetProbe(CompactionProbe probe) { g_probe = probe; }

}  // namespace store_detail

using namespace store_detail;

namespace {

std::string NumberOf(std::string_view board) { return std::string(board.substr(0, kNumberWidth)); }

// The position of the first caller record carrying the name, 0 for none.
int FindCallerRecord(const std::string& bytes, int count, const std::string& key) {
  for (int r = 1; r <= count; ++r)
    if (SameName(RecordAt(bytes, kCallerRecordLength, r), key)) return r;
  return 0;
}

void SaveCallerLocked(BoardAppState& a, DoorSession& s) {
  const std::string key = NameKey(a.CallerBoardName);
  int count = 0;
  std::string callers = ReadRecords(a.CallerFilePath, kCallerRecordLength, kMostCallers, count);
  int r = a.CallerRecordNumber;
  if (r < 1 || r > count || !SameName(RecordAt(callers, kCallerRecordLength, r), key)) {
    int found = FindCallerRecord(callers, count, key);
    r = found != 0 ? found : count + 1;
  }
  CallerRecord record{a.CallerBoardName, Trim(a.LastReadText), pf::MmDdYyyy(s.m.clock->Today()), Num(a.OwnBoardCount)};
  pf::RecordFile(a.CallerFilePath, kCallerRecordLength).Write(r, EncodeCallerRecord(record));
  a.CallerRecordNumber = Int16Saturated(r);
}

AppendResult AppendLocked(BoardAppState& a) {
  pf::RecordFile boards(a.BoardFilePath, kBoardRecordLength);
  int number = boards.Count() + 1;
  if (number > kMaxBoards) return AppendResult::kWallFull;
  BoardRecord record{Num(number), a.CallerBoardName, a.BoardLines};
  boards.Write(number, EncodeBoardRecord(record));
  a.BoardCount = Int16Saturated(number);
  return AppendResult::kSaved;
}

// The record at `position` is still the one listed there, and carries that
// number: the board file was compacted when it was listed, and no other node
// has erased or renumbered a board before it since.
bool StillListed(const std::string& boards, int count, int position, std::string_view listed) {
  return position >= 1 && position <= count && listed.size() == static_cast<size_t>(kBoardRecordLength) &&
         RecordAt(boards, kBoardRecordLength, position) == listed && Trim(NumberOf(listed)) == Num(position);
}

}  // namespace

std::string EncodeBoardRecord(const BoardRecord& r) {
  std::string bytes = PadRight(r.Number, kNumberWidth) + PadRight(r.Owner, kNameWidth);
  for (const std::string& line : r.Lines) bytes += PadRight(line, kLineWidth);
  return bytes;
}

BoardRecord DecodeBoardRecord(std::string_view bytes) {
  BoardRecord r;
  r.Number = Field(bytes, 0, kNumberWidth, ' ');
  r.Owner = Field(bytes, kOwnerAt, kNameWidth, ' ');
  for (size_t i = 0; i < r.Lines.size(); ++i) r.Lines[i] = Field(bytes, kLinesAt + i * kLineWidth, kLineWidth, ' ');
  return r;
}

std::string EncodeCallerRecord(const CallerRecord& r) {
  return PadRight(r.Name, kNameWidth) + PadRight(r.LastRead, kNumberWidth) + PadRight(r.Date, kDateWidth) +
         PadRight(r.OwnBoards, kNumberWidth);
}

CallerRecord DecodeCallerRecord(std::string_view bytes) {
  return CallerRecord{Field(bytes, 0, kNameWidth, ' '), Field(bytes, kLastReadAt, kNumberWidth, ' '),
                      Field(bytes, kDateAt, kDateWidth, ' '), Field(bytes, kOwnBoardsAt, kNumberWidth, ' ')};
}

std::string NameKey(std::string_view name) {
  return Upper(Trim(std::string_view(WithoutControls(name)).substr(0, kNameWidth)));
}

void CountBoards(BoardAppState& a) {
  StoreLock lock(a);
  pf::RecordFile boards(a.BoardFilePath, kBoardRecordLength);
  a.BoardCount = Int16Saturated(boards.Count());
}

void FindCaller(BoardAppState& a, const DoorSession& s) {
  StoreLock lock(a);
  int count = 0;
  std::string callers = ReadRecords(a.CallerFilePath, kCallerRecordLength, kMostCallers, count);
  int r = FindCallerRecord(callers, count, NameKey(s.caller.UserName));
  if (r == 0) {
    a.LastReadText = "0";
    a.CallerBoardName = WithoutControls(s.caller.UserName);
    a.CallerRecordNumber = Int16Saturated(int64_t{count} + 1);
    return;
  }
  CallerRecord found = DecodeCallerRecord(RecordAt(callers, kCallerRecordLength, r));
  a.LastReadText = found.LastRead;
  // A record written with control bytes in its name is written again
  // without them.
  a.CallerBoardName = HasControls(found.Name) ? PadRight(WithoutControls(found.Name), kNameWidth) : found.Name;
  a.OwnBoardCount = Int16Saturated(IntValue(found.OwnBoards));
  a.CallerRecordNumber = Int16Saturated(r);
}

void SaveCaller(BoardAppState& a, DoorSession& s) {
  StoreLock lock(a);
  SaveCallerLocked(a, s);
}

AppendResult SaveNewBoard(BoardAppState& a, DoorSession& s, int most_own, const std::function<void()>& also) {
  StoreLock lock(a);
  int count = 0;
  const std::string boards = ReadRecords(a.BoardFilePath, kBoardRecordLength, kMaxBoards, count);
  const int own = CountOwned(boards, count, NameKey(a.CallerBoardName));
  if (own >= most_own) return AppendResult::kTooMany;
  const AppendResult saved = AppendLocked(a);
  if (saved != AppendResult::kSaved) return saved;
  a.OwnBoardCount = Int16Saturated(own + 1);
  SaveCallerLocked(a, s);
  if (also) also();
  return saved;
}

namespace {

// Under the lock: the board file without the record at `position`, when that
// is still the one listed; false, and nothing written, when not.
bool EraseListedLocked(BoardAppState& a, const std::string& boards, int count, int position, std::string_view listed) {
  if (!StillListed(boards, count, position, listed)) return false;
  ReplaceBoards(a, LiveRecords(boards, count, {position}));
  return true;
}

}  // namespace

bool EraseOwnBoard(BoardAppState& a, DoorSession& s, int position, std::string_view listed,
                   const std::function<void()>& also) {
  StoreLock lock(a);
  int count = 0;
  const std::string boards = ReadRecords(a.BoardFilePath, kBoardRecordLength, kMaxBoards, count);
  const std::string key = NameKey(a.CallerBoardName);
  if (!Owns(key, listed) || !EraseListedLocked(a, boards, count, position, listed)) return false;
  a.OwnBoardCount = Int16Saturated(CountOwned(boards, count, key) - 1);
  SaveCallerLocked(a, s);
  if (also) also();
  return true;
}

bool LoadBoard(BoardAppState& a, int number) {
  StoreLock lock(a);
  int count = 0;
  std::string boards = ReadRecords(a.BoardFilePath, kBoardRecordLength, kMaxBoards, count);
  const std::string wanted = Num(number);
  for (int r = 1; r <= count; ++r) {
    std::string_view bytes = RecordAt(boards, kBoardRecordLength, r);
    if (Trim(bytes.substr(0, kNumberWidth)) != wanted) continue;
    BoardRecord record = DecodeBoardRecord(bytes);
    a.BoardLines = record.Lines;
    a.BoardOwner = record.Owner;
    return true;
  }
  return false;
}

std::vector<ListedBoard> ListOwnBoardRecords(const BoardAppState& a) {
  StoreLock lock(a);
  int count = 0;
  std::string boards = ReadRecords(a.BoardFilePath, kBoardRecordLength, kMaxBoards, count);
  const std::string key = NameKey(a.CallerBoardName);
  std::vector<ListedBoard> own;
  for (int r = 1; r <= count; ++r) {
    std::string_view record = RecordAt(boards, kBoardRecordLength, r);
    if (Owns(key, record)) own.push_back({r, std::string(record)});
  }
  return own;
}

void SetCompactionProbe(CompactionProbe probe) { store_detail::SetProbe(probe); }

}  // namespace tw
