// The three forms of the whole wall.
#pragma once

#include <string>

#include "platform/machine/clock.h"
#include "wall/wall_model.h"
#include "wall/wall_out.h"

namespace tw::wall {

// The moment the page says it was made: the machine's date and time of day.
struct Moment {
  pf::Date date;
  pf::TimeOfDay time;
};

// The wall's own boards, then the network's, each with its origin (empty
// for the wall's own).
std::vector<NetWallBoard> AllBoards(const Wall& w);

std::string WallJson(const Wall& w);                                       // UTF-8
std::string WallHtml(const Wall& w, bool show_owner, const Moment& made);  // one self-contained UTF-8 page
void WallAnsi(const Wall& w, bool show_owner, Out& out);                   // UTF-8 or code page 437, as `out` is

}  // namespace tw::wall
