// The sysop's side of the store: the whole wall read at one moment, several
// boards erased in one replacement of the board file, and the two record
// files mended. Every operation holds the store's lock for its whole length,
// as the door's own operations do, so running nodes are never disturbed.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board/state.h"
#include "board/store.h"

namespace tw {

// Both record files, every byte of them (a partial last record included),
// or as much of them as the store reads.
struct WallFiles {
  std::string boards;   // TACKWALL.DAT
  std::string callers;  // PLAYERS.DAT
  // The files' whole sizes: more than the bytes above only for a file
  // longer than the store reads.
  int64_t board_size = 0, caller_size = 0;
};
enum class WallRead {
  kWhole,     // a file longer than the store reads is refused (DosError 75)
  kWhatFits,  // of such a file, the first records the store would read
};
// Reads both under one hold of the lock. A missing file reads empty and is
// not created.
WallFiles ReadWallFiles(const BoardAppState& a, WallRead read = WallRead::kWhole);

// How many of the whole records of `boards` each owner has, by NameKey
// (deleted records belong to nobody).
std::map<std::string, int> BoardsPerOwner(std::string_view boards);

struct WallErase {
  bool done = false;                // false: nothing was changed
  int count = 0;                    // boards on the wall when the erase began
  int left = 0;                     // and after it
  std::vector<int> missing;         // positions asked for that the wall did not have
  std::vector<ListedBoard> erased;  // the boards erased, in wall order, as they were
};

// Erases the boards at these positions, taken as the wall is when the lock
// is taken, as one replacement of the board file (the live records that are
// left, renumbered 1, 2, ... as every erase does), then writes the caller
// records of their owners with own boards := the owner's boards left on the
// wall; nothing else in a caller record changes. When any position is not on
// the wall, nothing at all is changed and `missing` lists them.
WallErase EraseBoardsAt(BoardAppState& a, std::vector<int> positions);
// The same for every board whose owner matches the name (NameKey); done and
// nothing changed when there is none.
WallErase EraseBoardsOf(BoardAppState& a, std::string_view owner);

struct WallRepair {
  // A file that ended in a partial record: the whole file was copied to
  // `copy`, then the partial record was dropped.
  struct Tail {
    std::string file, copy;
    int bytes = 0;
  };
  std::vector<Tail> tails;
  int dropped_deleted = 0;  // deleted records left out of the board file
  int renumbered = 0;       // live boards given a new number
  // A caller record whose own-board count was set to its boards on the wall.
  struct Recount {
    std::string name;
    int record = 0;
    int was = 0, now = 0;
  };
  std::vector<Recount> recounted;
};

// Under one hold of the lock: a partial last record of either file is
// dropped after the whole file was copied beside it (name + ".bak", or
// ".bak2", ".bak3", ... when something has the name; the copy has the
// file's owner, group and mode); the board file is replaced by its live
// records numbered by position when a record was deleted, misnumbered or
// partial; every caller record gets its boards on the wall as its count.
// A file longer than the store reads is refused and nothing is changed.
WallRepair RepairWall(BoardAppState& a);

}  // namespace tw
