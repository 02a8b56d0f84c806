// list, show and callers: the files read, nothing changed.
#include <algorithm>

#include "board/store.h"
#include "door/text.h"
#include "wall/wall_commands.h"
#include "wall/wall_model.h"

namespace tw::wall {

std::string Count(int n, const std::string& thing) { return Num(n) + " " + thing + (n == 1 ? "" : "s"); }

std::string PadNumber(int n, size_t width) {
  std::string s = Num(n);
  return s.size() >= width ? s : std::string(width - s.size(), ' ') + s;
}

void FramedLines(Out& out, const std::array<std::string, 7>& lines) {
  for (const std::string& line : lines) out.Raw("[ ").Text(PadRight(line, kLineWidth)).Raw(" ]\n");
}

std::vector<int> NumbersNotIn(const std::vector<int>& numbers, int count) {
  std::vector<int> out;
  for (int n : numbers)
    if (n < 1 || n > count) out.push_back(n);
  return out;
}

std::string NoSuchBoards(const std::vector<int>& missing, int count) {
  std::string numbers;
  for (size_t i = 0; i < missing.size(); ++i) {
    if (i > 0) numbers += i + 1 == missing.size() ? " and " : ", ";
    numbers += missing[i] >= kPastAnyWall ? std::string("past ") + Num(kMaxBoards) : Num(missing[i]);
  }
  return std::string(missing.size() == 1 ? "no board " : "no boards ") + numbers + " on the wall (it has " +
         Count(count, "board") + ")";
}

int List(Context& c) {
  const Wall w = ReadWall(c.a);
  const std::string key = c.args.owner ? NameKey(*c.args.owner) : std::string();
  std::vector<const Board*> shown;
  for (const Board& b : w.boards)
    if (key.empty() || NameKey(b.record.Owner) == key) shown.push_back(&b);
  if (shown.empty()) {
    if (key.empty()) {
      c.out.Raw("The wall is empty.\n");
    } else {
      c.out.Raw("No boards by " + Trim(c.args.owner_typed) + ".\n");
    }
    return 0;
  }
  const size_t number_width = Num(shown.back()->number).size();
  size_t owner_width = 0;
  for (const Board* b : shown) owner_width = std::max(owner_width, Trim(b->record.Owner).size());
  for (const Board* b : shown) {
    c.out.Raw(PadNumber(b->number, number_width) + "  ");
    if (IsDeletedRecord(*b)) {
      c.out.Raw(PadRight("", owner_width) + "  (deleted record)\n");
      continue;
    }
    c.out.Text(PadRight(Trim(b->record.Owner), owner_width)).Raw("  ").Text(FirstLine(b->record)).Raw("\n");
  }
  return 0;
}

int Show(Context& c) {
  const Wall w = ReadWall(c.a);
  const int count = static_cast<int>(w.boards.size());
  const std::vector<int> missing = NumbersNotIn(c.args.numbers, count);
  if (!missing.empty()) throw InputError(NoSuchBoards(missing, count));
  bool first = true;
  for (int n : c.args.numbers) {
    const Board& b = w.boards[static_cast<size_t>(n - 1)];
    if (!first) c.out.Raw("\n");
    first = false;
    // The text area as the viewer frames it, then the owner's name.
    c.out.Raw("Board " + Num(n) + " of " + Num(count) + "\n");
    FramedLines(c.out, b.record.Lines);
    if (IsDeletedRecord(b)) {
      c.out.Raw("(deleted record)\n");
    } else {
      c.out.Raw("Owner: ").Text(Trim(b.record.Owner)).Raw("\n");
    }
  }
  return 0;
}

int Callers(Context& c) {
  const Wall w = ReadWall(c.a);
  if (w.callers.empty()) {
    c.out.Raw("No caller records.\n");
    return 0;
  }
  c.out.Raw(PadRight("Name", kNameWidth) + "  Last read  Last visit  Boards\n");
  for (const Caller& caller : w.callers) {
    const int own = IntValue(caller.fields.OwnBoards);
    auto it = w.owned.find(NameKey(caller.fields.Name));
    const int on_wall = it == w.owned.end() ? 0 : it->second;
    c.out.Text(PadRight(Trim(caller.fields.Name), kNameWidth)).Raw("  ");
    c.out.Raw(PadNumber(IntValue(caller.fields.LastRead), 9) + "  ").Text(caller.fields.Date).Raw("  ");
    c.out.Raw(PadNumber(own, 6));
    if (own != on_wall) c.out.Raw(" (" + Num(on_wall) + " on the wall)");
    c.out.Raw("\n");
  }
  return 0;
}

}  // namespace tw::wall
