#include "wall/wall_strokes.h"

#include <algorithm>
#include <tuple>

namespace tw::wall {

namespace {

// The four arms of a line character, each 0 (none), 1 (single) or 2
// (double), as the characters B3 to DA have them: up, down, left, right.
constexpr const char* kArms[] = {
    "1100", "1110", "1120", "2210", "0210", "0120", "2220", "2200", "0220", "2020",  // B3-BC
    "2010", "1020", "0110", "1001", "1011", "0111", "1101", "0011", "1111", "1102",  // BD-C6
    "2201", "2002", "0202", "2022", "0222", "2202", "0022", "2222", "1022", "2011",  // C7-D0
    "0122", "0211", "2001", "1002", "0102", "0201", "2211", "1122", "1010", "0101",  // D1-DA
};

// A single line runs along the cell's middle; the two lines of a double one
// lie kGap units to either side of it.
constexpr int kMidX = kCellWidth / 2, kMidY = kCellHeight / 2, kGap = 8;

int Offset(int weight) { return weight == 2 ? kGap : 0; }

// Where one line of an arm stops, as an offset from the cell's middle along
// the arm, the arm coming from the edge at `from_start` (top or left) or
// from the other one. `before` and `after` are the arms across it on the
// side of smaller and of larger coordinates (left and right for an up or
// down arm), `onward` the arm that carries on past the middle.
//
// A single line runs to the middle when the line carries on, to the near
// line of the arms across when they cross it both ways (a tee), and to
// their far line when one does (a corner). Each line of a double arm stops
// at the near line of the arm across on its own side, or, with none there,
// at the far line of the arm across on the other side: the two lines of a
// double corner nest, and a double line runs on unbroken past a tee on its
// other side.
int StopOffset(int weight, int line, bool from_start, int before, int after, int onward) {
  const int near_line = from_start ? -1 : 1, far_line = -near_line;
  if (weight == 1) {
    if (onward || (!before && !after)) return 0;
    return (before && after ? near_line : far_line) * Offset(std::max(before, after));
  }
  const int own = line < 0 ? before : after, other = line < 0 ? after : before;
  if (own) return near_line * Offset(own);
  if (other) return far_line * Offset(other);
  return 0;
}

// The lines of an arm, from its edge to where each stops; `vertical` for up
// and down.
void AddArm(std::vector<Segment>& out, bool vertical, bool from_start, int weight, int before, int after, int onward) {
  if (weight == 0) return;
  const int mid_along = vertical ? kMidY : kMidX, mid_across = vertical ? kMidX : kMidY;
  const int edge = from_start ? 0 : (vertical ? kCellHeight : kCellWidth);
  const std::vector<int> lines = weight == 1 ? std::vector<int>{0} : std::vector<int>{-kGap, kGap};
  for (int line : lines) {
    const int stop = mid_along + StopOffset(weight, line, from_start, before, after, onward);
    const int a0 = std::min(edge, stop), a1 = std::max(edge, stop), c = mid_across + line;
    out.push_back(vertical ? Segment{c, a0, c, a1} : Segment{a0, c, a1, c});
  }
}

}  // namespace

CellShape ShapeOf(uint8_t ch) {
  constexpr int w = kCellWidth, h = kCellHeight;
  CellShape s;
  switch (ch) {
    case 0xB0:
    case 0xB1:
    case 0xB2:
      s.blocks = {{0, 0, w, h}};
      s.percent = 25 * (ch - 0xB0 + 1);
      return s;
    case 0xDB:
      s.blocks = {{0, 0, w, h}};
      return s;
    case 0xDC:
      s.blocks = {{0, h / 2, w, h}};
      return s;
    case 0xDD:
      s.blocks = {{0, 0, w / 2, h}};
      return s;
    case 0xDE:
      s.blocks = {{w / 2, 0, w, h}};
      return s;
    case 0xDF:
      s.blocks = {{0, 0, w, h / 2}};
      return s;
    default:
      break;
  }
  if (ch < 0xB3 || ch > 0xDA) return s;
  const char* arms = kArms[ch - 0xB3];
  const int up = arms[0] - '0', down = arms[1] - '0', left = arms[2] - '0', right = arms[3] - '0';
  AddArm(s.lines, true, true, up, left, right, down);
  AddArm(s.lines, true, false, down, left, right, up);
  AddArm(s.lines, false, true, left, up, down, right);
  AddArm(s.lines, false, false, right, up, down, left);
  return s;
}

std::vector<Rect> Merged(std::vector<Rect> rects) {
  // Row by row: the same top and bottom, each starting where the last ends
  // (or inside it); then column by column the same way.
  std::sort(rects.begin(), rects.end(), [](const Rect& a, const Rect& b) {
    return std::tie(a.y0, a.y1, a.x0, a.x1) < std::tie(b.y0, b.y1, b.x0, b.x1);
  });
  std::vector<Rect> rows;
  for (const Rect& r : rects) {
    if (!rows.empty() && rows.back().y0 == r.y0 && rows.back().y1 == r.y1 && r.x0 <= rows.back().x1) {
      rows.back().x1 = std::max(rows.back().x1, r.x1);
    } else {
      rows.push_back(r);
    }
  }
  std::sort(rows.begin(), rows.end(), [](const Rect& a, const Rect& b) {
    return std::tie(a.x0, a.x1, a.y0, a.y1) < std::tie(b.x0, b.x1, b.y0, b.y1);
  });
  std::vector<Rect> out;
  for (const Rect& r : rows) {
    if (!out.empty() && out.back().x0 == r.x0 && out.back().x1 == r.x1 && r.y0 <= out.back().y1) {
      out.back().y1 = std::max(out.back().y1, r.y1);
    } else {
      out.push_back(r);
    }
  }
  return out;
}

std::vector<Segment> Merged(std::vector<Segment> lines) {
  // Across lines first (by their row, then from the left), then down lines
  // (by their column, then from the top); a line a point long is both and
  // is taken as across.
  const auto across = [](const Segment& s) { return s.y0 == s.y1; };
  const auto key = [&](const Segment& s) {
    return across(s) ? std::tuple(0, s.y0, s.x0, s.x1) : std::tuple(1, s.x0, s.y0, s.y1);
  };
  std::sort(lines.begin(), lines.end(), [&](const Segment& a, const Segment& b) { return key(a) < key(b); });
  std::vector<Segment> out;
  for (const Segment& s : lines) {
    if (!out.empty() && across(out.back()) == across(s)) {
      Segment& last = out.back();
      if (across(s) && last.y0 == s.y0 && s.x0 <= last.x1) {
        last.x1 = std::max(last.x1, s.x1);
        continue;
      }
      if (!across(s) && last.x0 == s.x0 && s.y0 <= last.y1) {
        last.y1 = std::max(last.y1, s.y1);
        continue;
      }
    }
    out.push_back(s);
  }
  return out;
}

}  // namespace tw::wall
