// Pieces the store's source files share: the lock, whole-file reads of the
// record files, and the one way the board file is replaced. Not for the
// rest of the application, which goes through store.h.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

#include "board/state.h"
#include "board/store.h"
#include "platform/files/files.h"

namespace tw::store_detail {

constexpr size_t kOwnerAt = kNumberWidth;
constexpr size_t kLinesAt = kOwnerAt + kNameWidth;
constexpr size_t kLastReadAt = kNameWidth;
constexpr size_t kDateAt = kLastReadAt + kNumberWidth;
constexpr size_t kOwnBoardsAt = kDateAt + kDateWidth;
static_assert(kLinesAt + 7 * kLineWidth == kBoardRecordLength);
static_assert(kOwnBoardsAt + kNumberWidth == kCallerRecordLength);

// The store's lock: TACKWALL.LCK in DataPath, held exclusively for the life
// of the object. A REORG.DBF found once it is held was left by a compaction
// cut short (the board file is then still the old one) and is removed.
class StoreLock {
 public:
  explicit StoreLock(const BoardAppState& a);

 private:
  pf::RecordFile file_;
};

// The whole records of a record file in one read (a missing file is created
// empty), refused when there are more than most_records; count := how many.
// Only called under the lock.
std::string ReadRecords(const std::string& name, int length, int most_records, int& count);
// The most bytes a record file of at most `records` whole records has, a
// partial record after them included.
constexpr int64_t MostBytes(int records, int length) { return int64_t{records} * length + length - 1; }
// Record k (from 1) of bytes read by ReadRecords.
std::string_view RecordAt(const std::string& bytes, int length, int k);

// The name field matches a name key (NameKey).
bool SameName(std::string_view field, const std::string& key);
// The board belongs to the name key; a blank key owns nothing.
bool Owns(const std::string& caller_key, std::string_view board);
// A record whose owner field is all blanks.
bool IsDeleted(std::string_view record);
// How many of the first `count` boards the name key owns.
int CountOwned(const std::string& boards, int count, const std::string& key);

// The board file's live records, renumbered 1, 2, ... in order, leaving out
// the records at the positions in `skip` (ascending; empty leaves out none).
std::string LiveRecords(const std::string& source, int count, const std::vector<int>& skip = {});
// Replaces the board file by `live` in one step: the records go to the work
// file, which is flushed to disk and renamed over the board file, so at every
// instant the board file is whole, either the old one or the new one.
void ReplaceBoards(BoardAppState& a, const std::string& live);

void SetProbe(CompactionProbe probe);  // SetCompactionProbe

}  // namespace tw::store_detail
