// check: every record of both files read and what is wrong said; with
// --repair, what can be mended is mended under the store's lock.
#include <algorithm>
#include <cstdint>
#include <cstdio>

#include "board/net_wall.h"
#include "board/store_wall.h"
#include "door/text.h"
#include "wall/wall_commands.h"
#include "wall/wall_model.h"

namespace tw::wall {

namespace {

// A finding made from its text alone counts as not mendable; code that adds one must set the flag
// where --repair can put the matter right.
struct Finding {
  std::string text;
  bool mendable = false;
};

std::string Hex(uint8_t b) {
  char s[8];
  std::snprintf(s, sizeof s, "0x%02X", b);
  return s;
}

// Bytes no screen draws (below 0x20, which a terminal acts on instead) in
// a field: where the first is and how many there are.
void Unreadable(std::vector<Finding>& found, const std::string& where, std::string_view field) {
  int n = 0, first = 0;
  uint8_t byte = 0;
  for (size_t i = 0; i < field.size(); ++i) {
    // Where char is signed, bytes from 0x80 up are negative and would pass for control bytes
    // without this cast.
    const auto b = static_cast<uint8_t>(field[i]);
    if (b >= 0x20) continue;
    // Both assignments hang on the if, so only the first bad byte is kept while n counts them all.
    // For the bytes "ab", 0x07, "c", 0x07 the finding tells of 2 characters, the first (0x07) at
    // column 3, counted from 1.
    if (n++ == 0) first = static_cast<int>(i) + 1, byte = b;
  }
  if (n == 0) return;
  found.push_back(
      {where + ": " + Count(n, "unreadable character") + ", the first (" + Hex(byte) + ") at column " + Num(first)});
}

// A board file over the limit gets no finding marked mendable: too_many clears the flag on each
// one that would otherwise have it.
void CheckBoards(const Wall& w, const BoardAppState& a, std::vector<Finding>& found) {
  const int64_t count = w.board_count;
  const bool too_many = count > kMaxBoards;
  if (w.board_tail > 0)
    found.push_back({a.BoardFilePath + " ends in a partial record (" + Count(w.board_tail, "byte") + ")", !too_many});
  if (too_many) {
    found.push_back({a.BoardFilePath + " holds " +
                     Count(static_cast<int>(std::min<int64_t>(count, INT32_MAX)), "board") + ", more than the " +
                     Num(kMaxBoards) + " its number field can hold"});
    // The door and the other tools refuse such a file; what can be said of
    // it is said of the boards the door would read.
    found.push_back(
        {"the door refuses a board file this long; only its first " + Num(kMaxBoards) + " boards were checked"});
  }
  for (const Board& b : w.boards) {
    const std::string board = "board " + Num(b.number);
    // Tested before the number, so a deleted record is reported once as deleted and not again for
    // a number that does not match.
    if (IsDeletedRecord(b)) {
      found.push_back({board + " is a deleted record (its owner is blank)", !too_many});
    } else if (Trim(b.record.Number) != Num(b.number)) {
      // The numbers are compared as text after trimming: a field holding "7" in board 8 is
      // reported, and so is "008".
      found.push_back({board + " carries the number \"" + Trim(b.record.Number) + "\"", !too_many});
    }
    Unreadable(found, board + ", its number", b.record.Number);
    Unreadable(found, board + ", its owner", b.record.Owner);
    for (size_t i = 0; i < b.record.Lines.size(); ++i)
      Unreadable(found, board + ", line " + Num(static_cast<int64_t>(i) + 1), b.record.Lines[i]);
  }
}

void CheckCallers(const Wall& w, const BoardAppState& a, std::vector<Finding>& found) {
  // The limit on caller records is separate from the one on boards; the count check below depends
  // on both.
  const bool too_many = w.caller_count > kMostCallers;
  if (w.caller_tail > 0)
    found.push_back({a.CallerFilePath + " ends in a partial record (" + Count(w.caller_tail, "byte") + ")", !too_many});
  if (too_many)
    found.push_back({a.CallerFilePath + " holds " +
                     Count(static_cast<int>(std::min<int64_t>(w.caller_count, INT32_MAX)), "caller record") +
                     ", more than the " + Num(kMostCallers) + " the door reads; only the first " + Num(kMostCallers) +
                     " were checked"});
  for (const Caller& c : w.callers) {
    const std::string caller = "caller record " + Num(c.record);
    Unreadable(found, caller + ", the name", c.fields.Name);
    Unreadable(found, caller + ", the last board read", c.fields.LastRead);
    Unreadable(found, caller + ", the date", c.fields.Date);
    Unreadable(found, caller + ", the board count", c.fields.OwnBoards);
    const std::string key = NameKey(c.fields.Name);
    // Without a key there is no owner to look up, so the count is left unjudged; the bytes of the
    // fields have been checked by now.
    if (key.empty()) continue;
    auto it = w.owned.find(key);
    // An owner missing from the map has no boards on the wall, so a record that counts 2 for such
    // a caller is reported against 0.
    const int on_wall = it == w.owned.end() ? 0 : it->second;
    const int counted = IntValue(c.fields.OwnBoards);
    // A difference either way is reported. The count rests on both files, so it is called mendable
    // only when neither is over its limit.
    if (counted != on_wall)
      found.push_back({caller + " (" + Trim(c.fields.Name) + ") counts " + Count(counted, "board") + ", the wall has " +
                           Num(on_wall),
                       !too_many && w.board_count <= kMaxBoards});
  }
}

// Reads the wall afresh on each call, which lets Check use it after a repair to see what remains.
std::vector<Finding> Findings(const BoardAppState& a) {
  const Wall w = ReadWallToCheck(a);
  std::vector<Finding> found;
  CheckBoards(w, a, found);
  CheckCallers(w, a, found);
  return found;
}

// Says only what was done: a repair that changed nothing prints nothing. File and caller names go
// through Text, the program's own words through Raw.
void SayRepairs(const WallRepair& r, Out& out) {
  for (const WallRepair::Tail& t : r.tails)
    out.Raw("Kept a copy of ")
        .Text(t.file)
        .Raw(" as ")
        .Text(t.copy)
        .Raw(" and dropped its partial last record (" + Count(t.bytes, "byte") + ").\n");
  if (r.dropped_deleted > 0) out.Raw("Dropped " + Count(r.dropped_deleted, "deleted record") + ".\n");
  if (r.renumbered > 0) out.Raw("Renumbered " + Count(r.renumbered, "board") + ".\n");
  for (const WallRepair::Recount& c : r.recounted)
    out.Raw("Caller record " + Num(c.record) + " (")
        .Text(c.name)
        .Raw("): board count " + Num(c.was) + " set to " + Num(c.now) + ".\n");
}

}  // namespace

int Check(Context& c) {
  // The repair must come before the findings are gathered, so that the lines below and the exit
  // status speak of the files as they are now.
  if (c.args.repair) SayRepairs(RepairWall(c.a), c.out);
  std::vector<Finding> found = Findings(c.a);
  // TACKNET.CFG, read as every node reads it at its start.
  for (const std::string& failure : LoadNet(c.a))
    found.push_back({failure + " (the network is off until it is mended)"});
  for (const Finding& f : found) {
    c.out.Raw(c.args.repair ? "Left as it is: " : "").Text(f.text);
    // The hint is left out after a repair, when offering --repair again would tell the user
    // nothing.
    c.out.Raw(f.mendable && !c.args.repair ? " (check --repair mends it)\n" : "\n");
  }
  // A repair that mends everything returns 0. A failure from LoadNet counts as a finding too, so
  // it alone makes the status 1 even when both wall files are in order.
  return found.empty() ? 0 : 1;
}

}  // namespace tw::wall
