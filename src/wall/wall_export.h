// The three forms of the whole wall.
#pragma once

#include <string>

#include "wall/wall_model.h"
#include "wall/wall_out.h"

namespace tw::wall {

std::string WallJson(const Wall& w);                      // UTF-8
std::string WallHtml(const Wall& w, bool show_owner);     // one self-contained UTF-8 page
void WallAnsi(const Wall& w, bool show_owner, Out& out);  // UTF-8 or code page 437, as `out` is

}  // namespace tw::wall
