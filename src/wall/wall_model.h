// The wall as the tools read it: both files taken at one moment under the
// store's lock, cut into their records. A board's number in the tools is its
// position in the board file, the number the door gives it after every
// compaction.
#pragma once

#include <map>
#include <string>
#include <string_view>
#include <vector>

#include "board/net_cache.h"
#include "board/store.h"
#include "board/store_wall.h"

namespace tw::wall {

struct Board {
  int number = 0;      // position in the file, from 1
  std::string bytes;   // the record as stored
  BoardRecord record;  // its fields, padding included
};

// A board from the network, numbered after the wall's own: the BBS it came
// from and that BBS's address.
struct NetWallBoard {
  Board board;
  std::string origin, address;
};

struct Caller {
  int record = 0;  // position in the file, from 1
  std::string bytes;
  CallerRecord fields;
};

struct Wall {
  std::vector<Board> boards;
  std::vector<Caller> callers;
  int board_tail = 0, caller_tail = 0;  // bytes of a partial last record
  std::map<std::string, int> owned;     // boards on the wall per NameKey
  // Whole records in each file: more than the records above only for a
  // file longer than the store reads, of which those are the first.
  int64_t board_count = 0, caller_count = 0;
  // The network's boards after the wall's own, when TACKNET.CFG turns the
  // network on (network true).
  bool network = false;
  std::vector<NetWallBoard> net;
};

// The network's boards (TACKNET.DAT's) as boards of the wall, numbered on
// from the wall's own.
std::vector<NetWallBoard> NetBoards(const std::vector<NetCacheBoard>& boards, int first_number);

Wall CutWall(const WallFiles& files);
// The whole wall; a file longer than the store reads is refused.
Wall ReadWall(const BoardAppState& a);
// As much of the wall as the store reads, for the check to say what it can
// of files too long for the door.
Wall ReadWallToCheck(const BoardAppState& a);

// The first line of the board that is not blank, without its blanks at
// either end; empty when all seven are blank.
std::string FirstLine(const BoardRecord& b);
// The board's owner belongs to nobody: a deleted record.
bool IsDeletedRecord(const Board& b);

}  // namespace tw::wall
