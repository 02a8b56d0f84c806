// erase: boards taken off the wall by number or by owner, as the door's
// eraser takes them off, and their owners' counts lowered to match.
#include "board/net_wall.h"
#include "board/store_wall.h"
#include "door/text.h"
#include "wall/wall_commands.h"
#include "wall/wall_model.h"

namespace tw::wall {

int Erase(Context& c) {
  // The numbers are those of the wall when the store's lock is taken: all
  // of them are erased in one replacement of the board file, so erasing 3
  // and 5 erases the boards numbered 3 and 5 at that moment.
  const WallErase done = c.args.owner ? EraseBoardsOf(c.a, *c.args.owner) : EraseBoardsAt(c.a, c.args.numbers);
  if (!done.done) throw InputError(NoSuchBoards(done.missing, done.count) + "; nothing was erased");
  if (done.erased.empty()) {
    c.out.Raw("No boards by " + Trim(c.args.owner_typed) + ".\n");
    return 0;
  }
  for (const ListedBoard& b : done.erased) {
    const BoardRecord r = DecodeBoardRecord(b.record);
    if (Trim(r.Owner).empty()) {
      c.out.Raw("Erased board " + Num(b.position) + " (a deleted record)\n");
      continue;
    }
    c.out.Raw("Erased board " + Num(b.position) + " by ").Text(Trim(r.Owner)).Raw(": ").Text(FirstLine(r)).Raw("\n");
  }
  c.out.Raw("The wall now has " + Count(done.left, "board") + ".\n");
  // Boards that went out to the network are erased there too, as their
  // owners' erases would erase them.
  LoadNet(c.a);
  if (c.a.Net) {
    NetNotes notes;
    for (const ListedBoard& b : done.erased) NetPostErase(c.a, b.record, c.clock, notes);
    for (const std::string& note : notes) c.err << "tackwall: network wall: " << note << "\n";
  }
  return 0;
}

}  // namespace tw::wall
