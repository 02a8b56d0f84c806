// The wall commands, each on the wall named by the set-up file.
#pragma once

#include <array>
#include <ostream>
#include <string>
#include <vector>

#include "board/state.h"
#include "platform/machine/clock.h"
#include "wall/wall_args.h"
#include "wall/wall_out.h"

namespace tw::wall {

struct Context {
  const Args& args;
  BoardAppState& a;
  Out& out;
  pf::Clock& clock;   // the machine's: when an export was made, and the waits for the echo's base
  std::ostream& err;  // the network's notes
};

// Each returns the exit status (0, or 1 for a check that found something
// wrong); bad input throws InputError, a failed file pf::DosError.
int List(Context& c);
int Show(Context& c);
int Callers(Context& c);
int Erase(Context& c);
int Export(Context& c);
int Check(Context& c);
int Net(Context& c);

// TACKNET.CFG read into c.a.Net; when it turns the network on, the network's
// boards brought up to date from the echo, its notes on c.err.
void RefreshNet(Context& c);

// "1 board", "12 boards".
std::string Count(int n, const std::string& thing);
// Those of numbers that are no board of count (below 1 or above count).
std::vector<int> NumbersNotIn(const std::vector<int>& numbers, int count);
// The message for board numbers the wall does not have.
std::string NoSuchBoards(const std::vector<int>& missing, int count);
// A board's seven lines as the viewer frames its text area: each at its
// full 50 characters between brackets, one a line.
void FramedLines(Out& out, const std::array<std::string, 7>& lines);
// n right-aligned in width characters.
std::string PadNumber(int n, size_t width);

}  // namespace tw::wall
