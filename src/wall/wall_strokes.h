// The line and block characters of code page 437 as shapes in their cell.
// A font's box characters meet those of the rows above and below only when
// the page's line height is the font's own, at a size that lands on whole
// pixels; a page that scales to its reader's screen cannot promise either,
// so the HTML picture draws these cells itself, with shapes that reach the
// cell's edges exactly and so join from cell to cell.
#pragma once

#include <compare>
#include <cstdint>
#include <vector>

namespace tw::wall {

// A character cell in units: 0.6 x 1.25 em at 80 units to the em.
constexpr int kCellWidth = 48, kCellHeight = 100;

struct Rect {
  int x0, y0, x1, y1;  // x1 and y1 just past the rect
  auto operator<=>(const Rect&) const = default;
};

// A line along the middle of a stroke, across or down (x0 == x1 or y0 ==
// y1). The page draws it with a pen of its own width, square at the ends: a
// line that stops in the cell covers the corner where it meets the line
// across, and one that reaches the cell's edge runs on into the next cell's.
struct Segment {
  int x0, y0, x1, y1;
  auto operator<=>(const Segment&) const = default;
};

struct CellShape {
  std::vector<Segment> lines;  // the single and double lines
  std::vector<Rect> blocks;    // the blocks and shades, on the cell's edges and halves
  int percent = 100;           // how much of the foreground covers the background: less for the shades
  bool empty() const { return lines.empty() && blocks.empty(); }
};

// The shape of a byte's character: the single and double lines (B3-DA), the
// blocks (DB-DF) and the shades (B0-B2); nothing for a character the font
// draws. Units from the cell's top left corner.
CellShape ShapeOf(uint8_t ch);
// The byte's character is drawn (its shape is not empty).
constexpr bool Drawn(uint8_t ch) { return ch >= 0xB0 && ch <= 0xDF; }

// The same area in fewer rects: neighbours in a row of the same height
// joined, then neighbours in a column of the same width.
std::vector<Rect> Merged(std::vector<Rect> rects);
// The same lines in fewer segments: those that meet or overlap on one line
// joined.
std::vector<Segment> Merged(std::vector<Segment> lines);

}  // namespace tw::wall
