// A board as the viewer shows it: the door's own frame and board drawing
// run on an emulated screen, then read back cell by cell (a character and
// its colours) for the pictures of the HTML and ANSI exports.
#pragma once

#include <cstdint>
#include <memory>
#include <string>

#include "platform/console/screen.h"
#include "wall/wall_model.h"

namespace tw::wall {

// The rows and columns of the screen the frame takes.
constexpr int kPictureTop = 4, kPictureBottom = 20, kPictureLeft = 4, kPictureRight = 77;

class Painter {
 public:
  Painter();
  ~Painter();
  Painter(const Painter&) = delete;
  Painter& operator=(const Painter&) = delete;

  // Draws the board numbered b.number of `count` on a cleared screen, in the
  // viewer's frame without its command prompt (nobody answers it in a
  // picture). The bytes a screen acts on instead of drawing them (CR, LF,
  // BS, BEL, TAB, ESC) never reach it: a board can never move the picture.
  // The text area gets every byte of the lines as its character; in the
  // owner's name such a byte is drawn as '?'. A board from the network
  // (origin: its BBS) names its BBS on the owner row, as the viewer shows it; `network`: the
  // pictures include network boards, whose rows the viewer wipes wider.
  void Draw(const Board& b, int count, bool show_owner, std::string_view origin = {}, bool network = false);
  pf::Cell At(int row, int col) const;
  // The SGR sequence of an attribute, as the door sends its colours.
  std::string Colour(uint8_t attr) const;

 private:
  struct Screen;
  std::unique_ptr<Screen> screen_;
};

// The PC text colours 0-15 as CSS colours.
extern const char* const kPcColours[16];

}  // namespace tw::wall
