// The board store: TACKWALL.DAT (the boards), PLAYERS.DAT (the callers) and
// REORG.DBF (the work file of a compaction), all in DataPath.
//
// Every operation opens, uses and closes its files within the call. Failures
// of the files throw pf::DosError; the application turns them into the error
// trap.
//
// Several nodes may run the door on one DataPath. Each operation that touches
// the board file or the caller file holds an exclusive advisory lock for its
// whole length, so read-modify-write steps (a new board's number, a new
// caller's record, an erase and the compaction after it) never interleave and
// readers never see half a record. The lock is taken on a file of its own,
// TACKWALL.LCK in DataPath, never on the board file: a compaction replaces
// TACKWALL.DAT by renaming REORG.DBF over it, and a node waiting for a lock
// on the old board file would be granted it on a file no longer in the
// directory. The lock file is created empty on first use and never renamed.
// The lock is released when its holder ends, also when it dies. A REORG.DBF
// found by an operation, under the lock, is what a compaction cut short left
// behind (the board file is then still the old one): it is removed there.
//
// The wait for the lock is BoardAppState::StoreWait's: tried again and again
// on the session's clock for at most kStoreLockWaitMs, and given up at once
// when the door is asked to end (pf::LockWaitEnded), so that no node stuck
// behind a lock holder that never lets go (a stopped process, a hung disk)
// hangs with it. Past the bound the operation fails with DosError 70 naming
// the holder. No file is read further than it can legitimately reach: the
// board file holds at most kMaxBoards records, the caller file at most
// kMostCallers; a longer file is refused (DosError 75) and not read.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "board/setup.h"
#include "board/state.h"
#include "door/session.h"

namespace tw {

constexpr int kBoardRecordLength = 383;
constexpr int kCallerRecordLength = 46;
constexpr int kNameWidth = 30;   // owner and caller name fields
constexpr int kLineWidth = 50;   // each of a board's seven lines
constexpr int kNumberWidth = 3;  // board number, last-read mark, own boards
constexpr int kDateWidth = 10;   // "mm-dd-yyyy"
constexpr int kMaxBoards = 999;  // the most the number field can hold
// The most caller records the store reads: far more callers than a BBS
// has, and the record numbers past 32767 are found by name all the same.
constexpr int kMostCallers = 100000;
// How long an operation waits for the store's lock, which every operation
// holds only for the few milliseconds of its own reads and writes.
constexpr int kStoreLockWaitMs = 20000;
inline constexpr char kLockFileName[] = "TACKWALL.LCK";

// One record of TACKWALL.DAT, fields as text. Encoding pads each field with
// blanks on the right or cuts it to its width; decoding keeps every field at
// its full width, padding included. A record whose owner is all blanks is a
// deleted record; BoardRecord{} encodes as the deleted mark (383 blanks).
struct BoardRecord {
  std::string Number;                // 3
  std::string Owner;                 // 30
  std::array<std::string, 7> Lines;  // 50 each
};
std::string EncodeBoardRecord(const BoardRecord& r);
BoardRecord DecodeBoardRecord(std::string_view bytes);  // bytes past the end read as blanks

// One record of PLAYERS.DAT, fields as text, encoded and decoded as above.
struct CallerRecord {
  std::string Name;       // 30
  std::string LastRead;   // 3
  std::string Date;       // 10, "mm-dd-yyyy"
  std::string OwnBoards;  // 3
};
std::string EncodeCallerRecord(const CallerRecord& r);
CallerRecord DecodeCallerRecord(std::string_view bytes);

// The form in which names are compared: the first 30 characters (the stored
// width), blanks removed at both ends, upper case. A caller whose name is
// longer than the field is thus found again by the part that was stored.
std::string NameKey(std::string_view name);

// BoardCount := the number of whole records in the board file (a missing
// file is created empty and counts 0).
void CountBoards(BoardAppState& a);

// Looks the caller (s.UserName) up in the caller file; the first record whose
// name matches wins: CallerBoardName := its name field (all 30 characters),
// LastReadText := its last-read field (all 3), OwnBoardCount := the value of
// its own-boards field, CallerRecordNumber := its position. A new caller gets
// CallerBoardName := UserName, LastReadText := "0" and the record number one
// past the end; OwnBoardCount is left as it was.
void FindCaller(BoardAppState& a, const DoorSession& s);

// Writes the caller's record: name CallerBoardName, last read LastReadText
// trimmed, today's date as mm-dd-yyyy, own boards OwnBoardCount. The record at
// CallerRecordNumber is used when it carries the caller's name; otherwise
// (a new caller, whose record number may meanwhile have been taken by another
// node) the file is searched for the name again and the record found is used,
// and only when there is none is a record appended. CallerRecordNumber is set
// to the record written.
void SaveCaller(BoardAppState& a, DoorSession& s);

enum class AppendResult { kSaved, kWallFull, kTooMany };

// The eraser's call. Erases the caller's board at `position` (owner
// matching CallerBoardName) and compacts, as one replacement of the board
// file: the live records, in order, numbered 1, 2, ..., the erased one left
// out, are written to REORG.DBF, which is first made empty, flushed to disk
// and renamed over TACKWALL.DAT, so a crash leaves either the old file or
// the new one, never a deleted mark. The record there must still be exactly
// `listed`, the bytes read when the caller's boards were listed; when
// another node has erased or renumbered boards since, the board the caller
// chose has gone or moved, and nothing is changed (false). When erased, the
// caller's record is written with OwnBoardCount := the caller's boards left
// on the wall, under the same hold of the lock; `also`, when given, runs
// last under that hold.
bool EraseOwnBoard(BoardAppState& a, DoorSession& s, int position, std::string_view listed,
                   const std::function<void()>& also = nullptr);

// The writer's call. Counts the caller's boards on the wall under the lock:
// with `most_own` or more there, nothing is written (kTooMany), whatever the
// caller's record says. Otherwise the working board (owner CallerBoardName,
// the seven BoardLines) is appended with the number the board file's record
// count + 1 has at the moment of appending, BoardCount := that number; a
// board beyond the 999th is refused (kWallFull): nothing is written and
// BoardCount is left as it was. When saved, the caller's
// record written with OwnBoardCount := the caller's boards now on the wall,
// under the same hold of the lock, so that no hang-up can come between the
// board and the count. `also`, when given, runs last under that same hold
// once the board is saved (the network's post of it).
AppendResult SaveNewBoard(BoardAppState& a, DoorSession& s, int most_own, const std::function<void()>& also = nullptr);

// The viewer's lookup: the first record whose number field, trimmed, is
// `number` in decimal fills BoardLines (50 characters each, as stored) and
// BoardOwner (30 characters); false, and both left as they were, when no
// record carries that number.
bool LoadBoard(BoardAppState& a, int number);

// The caller's boards, in file order, every one of them: each one's
// position and its record as read.
struct ListedBoard {
  int position;
  std::string record;
};
std::vector<ListedBoard> ListOwnBoardRecords(const BoardAppState& a);

// Called after each step of a compaction with the step's number: 1 the work
// file emptied, 2 created, 3 written, 4 flushed, 5 closed, 6 renamed over the
// board file. Null by default; tests install one that ends the process at
// a chosen step to prove the board file survives a crash there.
using CompactionProbe = void (*)(int step);
void SetCompactionProbe(CompactionProbe probe);

}  // namespace tw
