// The line and block characters drawn for the HTML picture: each line
// character reaches exactly the cell edges its Unicode name says, with one
// line or two, at the places where the next cell's lines arrive; blocks and
// shades fill what their names say; and merging keeps the area.
#include "wall/wall_strokes.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <map>
#include <set>
#include <sstream>
#include <string>
#include <vector>

namespace tw::wall {
namespace {

// The Unicode names of the characters B3-DA, less "BOX DRAWINGS ".
const char* const kNames[] = {
    "LIGHT VERTICAL",
    "LIGHT VERTICAL AND LEFT",
    "VERTICAL SINGLE AND LEFT DOUBLE",
    "VERTICAL DOUBLE AND LEFT SINGLE",
    "DOWN DOUBLE AND LEFT SINGLE",
    "DOWN SINGLE AND LEFT DOUBLE",
    "DOUBLE VERTICAL AND LEFT",
    "DOUBLE VERTICAL",
    "DOUBLE DOWN AND LEFT",
    "DOUBLE UP AND LEFT",
    "UP DOUBLE AND LEFT SINGLE",
    "UP SINGLE AND LEFT DOUBLE",
    "LIGHT DOWN AND LEFT",
    "LIGHT UP AND RIGHT",
    "LIGHT UP AND HORIZONTAL",
    "LIGHT DOWN AND HORIZONTAL",
    "LIGHT VERTICAL AND RIGHT",
    "LIGHT HORIZONTAL",
    "LIGHT VERTICAL AND HORIZONTAL",
    "VERTICAL SINGLE AND RIGHT DOUBLE",
    "VERTICAL DOUBLE AND RIGHT SINGLE",
    "DOUBLE UP AND RIGHT",
    "DOUBLE DOWN AND RIGHT",
    "DOUBLE UP AND HORIZONTAL",
    "DOUBLE DOWN AND HORIZONTAL",
    "DOUBLE VERTICAL AND RIGHT",
    "DOUBLE HORIZONTAL",
    "DOUBLE VERTICAL AND HORIZONTAL",
    "UP SINGLE AND HORIZONTAL DOUBLE",
    "UP DOUBLE AND HORIZONTAL SINGLE",
    "DOWN SINGLE AND HORIZONTAL DOUBLE",
    "DOWN DOUBLE AND HORIZONTAL SINGLE",
    "UP DOUBLE AND RIGHT SINGLE",
    "UP SINGLE AND RIGHT DOUBLE",
    "DOWN SINGLE AND RIGHT DOUBLE",
    "DOWN DOUBLE AND RIGHT SINGLE",
    "VERTICAL DOUBLE AND HORIZONTAL SINGLE",
    "VERTICAL SINGLE AND HORIZONTAL DOUBLE",
    "LIGHT UP AND LEFT",
    "LIGHT DOWN AND RIGHT",
};

enum Edge { kTop, kBottom, kLeft, kRight };

// The lines a name gives each edge: 1 single, 2 double.
std::map<Edge, int> ArmsNamed(const std::string& name) {
  std::vector<std::string> words;
  std::istringstream in(name);
  for (std::string w; in >> w;) words.push_back(w);
  std::map<Edge, int> arms;
  int weight = words[0] == "LIGHT" ? 1 : words[0] == "DOUBLE" ? 2 : 0;
  std::vector<std::string> directions;
  for (size_t i = weight ? 1 : 0; i < words.size(); ++i) {
    const std::string& w = words[i];
    if (w == "AND") continue;
    if (w == "SINGLE" || w == "DOUBLE") {
      for (const std::string& d : directions) {
        if (d == "UP" || d == "VERTICAL") arms[kTop] = w == "SINGLE" ? 1 : 2;
        if (d == "DOWN" || d == "VERTICAL") arms[kBottom] = w == "SINGLE" ? 1 : 2;
        if (d == "LEFT" || d == "HORIZONTAL") arms[kLeft] = w == "SINGLE" ? 1 : 2;
        if (d == "RIGHT" || d == "HORIZONTAL") arms[kRight] = w == "SINGLE" ? 1 : 2;
      }
      directions.clear();
    } else {
      directions.push_back(w);
    }
  }
  for (const std::string& d : directions) {  // after LIGHT or DOUBLE
    if (d == "UP" || d == "VERTICAL") arms[kTop] = weight;
    if (d == "DOWN" || d == "VERTICAL") arms[kBottom] = weight;
    if (d == "LEFT" || d == "HORIZONTAL") arms[kLeft] = weight;
    if (d == "RIGHT" || d == "HORIZONTAL") arms[kRight] = weight;
  }
  return arms;
}

// Where the shape's lines cross each edge: x for the top and bottom, y for
// the sides.
std::map<Edge, std::set<int>> LinesAtEdges(const CellShape& s) {
  std::map<Edge, std::set<int>> at;
  for (const Segment& l : s.lines) {
    if (l.x0 == l.x1 && l.y0 == 0) at[kTop].insert(l.x0);
    if (l.x0 == l.x1 && l.y1 == kCellHeight) at[kBottom].insert(l.x0);
    if (l.y0 == l.y1 && l.x0 == 0) at[kLeft].insert(l.y0);
    if (l.y0 == l.y1 && l.x1 == kCellWidth) at[kRight].insert(l.y0);
  }
  return at;
}

TEST(WallStrokes, EachLineCharacterReachesTheEdgesItsNameSaysWhereTheNextCellsLinesArrive) {
  ASSERT_EQ(std::size(kNames), 0xDAu - 0xB3u + 1);
  // The places a single and a double line cross an edge, as the first
  // character to reach it has them: every other must match (so that
  // neighbours join), and top must match bottom, left right.
  std::map<std::pair<bool, int>, std::set<int>> places;  // (across, weight)
  for (int ch = 0xB3; ch <= 0xDA; ++ch) {
    const std::string name = kNames[ch - 0xB3];
    SCOPED_TRACE(name);
    const CellShape s = ShapeOf(static_cast<uint8_t>(ch));
    EXPECT_TRUE(s.blocks.empty());
    const auto named = ArmsNamed(name);
    const auto at = LinesAtEdges(s);
    for (Edge e : {kTop, kBottom, kLeft, kRight}) {
      const int weight = named.count(e) ? named.at(e) : 0;
      const size_t lines = at.count(e) ? at.at(e).size() : 0;
      EXPECT_EQ(lines, static_cast<size_t>(weight)) << "edge " << e;
      if (weight == 0) continue;
      const auto key = std::make_pair(e == kLeft || e == kRight, weight);
      if (!places.count(key)) places[key] = at.at(e);
      EXPECT_EQ(at.at(e), places[key]) << "edge " << e;
    }
    for (const Segment& l : s.lines) {
      EXPECT_TRUE(l.x0 == l.x1 || l.y0 == l.y1);
      EXPECT_TRUE(l.x0 <= l.x1 && l.y0 <= l.y1 && l.x0 >= 0 && l.y0 >= 0 && l.x1 <= kCellWidth && l.y1 <= kCellHeight);
    }
  }
  // Single lines along the middle; the two of a double line either side of it.
  const std::set<int> down1 = places[{false, 1}], across1 = places[{true, 1}];
  const std::set<int> down2 = places[{false, 2}], across2 = places[{true, 2}];
  EXPECT_EQ(down1, (std::set<int>{kCellWidth / 2}));
  EXPECT_EQ(across1, (std::set<int>{kCellHeight / 2}));
  ASSERT_EQ(down2.size(), 2u);
  ASSERT_EQ(across2.size(), 2u);
  EXPECT_EQ(*down2.begin() + *down2.rbegin(), kCellWidth);
  EXPECT_EQ(*across2.begin() + *across2.rbegin(), kCellHeight);
}

TEST(WallStrokes, BlocksAndShadesFillTheirPartOfTheCellAndOtherCharactersAreTheFonts) {
  constexpr int w = kCellWidth, h = kCellHeight;
  struct Case {
    uint8_t ch;
    Rect block;
    int percent;
  };
  const std::vector<Case> cases = {
      {0xDB, {0, 0, w, h}, 100},     {0xDC, {0, h / 2, w, h}, 100}, {0xDD, {0, 0, w / 2, h}, 100},
      {0xDE, {w / 2, 0, w, h}, 100}, {0xDF, {0, 0, w, h / 2}, 100}, {0xB0, {0, 0, w, h}, 25},
      {0xB1, {0, 0, w, h}, 50},      {0xB2, {0, 0, w, h}, 75},
  };
  for (const Case& c : cases) {
    const CellShape s = ShapeOf(c.ch);
    EXPECT_EQ(s.blocks, std::vector<Rect>{c.block}) << int(c.ch);
    EXPECT_EQ(s.percent, c.percent) << int(c.ch);
    EXPECT_TRUE(s.lines.empty()) << int(c.ch);
  }
  // The square, the letters, the blank and the symbols below 0x20 are the
  // font's; Drawn says which are not, byte for byte.
  for (int ch : {0x00, 0x01, 0x20, 0x41, 0xAF, 0xE0, 0xFE, 0xFF})
    EXPECT_TRUE(ShapeOf(static_cast<uint8_t>(ch)).empty()) << ch;
  for (int ch = 0; ch < 256; ++ch)
    EXPECT_EQ(Drawn(static_cast<uint8_t>(ch)), !ShapeOf(static_cast<uint8_t>(ch)).empty()) << ch;
}

template <typename T>
std::vector<T> Sorted(std::vector<T> v) {
  std::sort(v.begin(), v.end());
  return v;
}

TEST(WallStrokes, MergingKeepsTheAreaInFewerPieces) {
  // Three cells of a row and two stacked below the first: one rect for the
  // row, one for the column under it; overlapping rects become one; a gap
  // stays a gap.
  EXPECT_EQ(Sorted(Merged(
                std::vector<Rect>{{20, 0, 30, 10}, {0, 0, 10, 10}, {10, 0, 20, 10}, {0, 10, 10, 20}, {0, 20, 10, 30}})),
            Sorted(std::vector<Rect>{{0, 0, 30, 10}, {0, 10, 10, 30}}));
  EXPECT_EQ(Merged(std::vector<Rect>{{0, 0, 10, 10}, {5, 0, 15, 10}}), (std::vector<Rect>{{0, 0, 15, 10}}));
  EXPECT_EQ(Sorted(Merged(std::vector<Rect>{{11, 0, 20, 10}, {0, 0, 10, 10}})),
            Sorted(std::vector<Rect>{{0, 0, 10, 10}, {11, 0, 20, 10}}));
  // Lines: a rail down three cells is one line; lines across on two rows
  // stay two, and a line down does not join one across.
  EXPECT_EQ(Merged(std::vector<Segment>{{24, 100, 24, 200}, {24, 50, 24, 100}, {24, 200, 24, 250}}),
            (std::vector<Segment>{{24, 50, 24, 250}}));
  EXPECT_EQ(
      Sorted(Merged(std::vector<Segment>{{0, 50, 48, 50}, {48, 50, 96, 50}, {0, 150, 48, 150}, {24, 50, 24, 100}})),
      Sorted(std::vector<Segment>{{0, 50, 96, 50}, {0, 150, 48, 150}, {24, 50, 24, 100}}));
}

}  // namespace
}  // namespace tw::wall
