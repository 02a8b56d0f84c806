// The wall as one HTML page that needs nothing else: every board's picture
// in the door's colours, its characters as the PC drew them, scaled to the
// reader's screen.
//
// A picture is a block of text, seventeen rows of 74 cells, and over it a
// drawing of the cells that hold line and block characters (wall_strokes.h):
// each such cell is painted over in its background colour and its shape
// drawn in its foreground colour, so that the frame's rails join from row to
// row whatever the font and the size. The text stays whole underneath, to
// select, copy and search.
#include <cstdio>
#include <map>
#include <tuple>

#include "door/text.h"
#include "platform/console/cp437.h"
#include "wall/wall_commands.h"
#include "wall/wall_export.h"
#include "wall/wall_picture.h"
#include "wall/wall_strokes.h"

namespace tw::wall {

namespace {

constexpr int kColumns = kPictureRight - kPictureLeft + 1, kRows = kPictureBottom - kPictureTop + 1;

// The cell is 0.6 x 1.25 em (wall_strokes.h): a row is 1.25 em high, which
// keeps every glyph of the fonts named here inside its row, and the picture
// is 74 cells of the font's advance wide, about 44.6 em; 45.2 em of the
// board's width leaves room for a font a little wider. The picture never
// grows past 20 px characters, and where the browser cannot size it by its
// board, by the window less the page's margins.
std::string Style() {
  std::string css =
      "body{background:#000;color:#aaa;margin:1rem clamp(.5rem,2vw,2rem);"
      "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Menlo,Consolas,monospace}\n"
      "h1{font-size:1.25rem;color:#fff;font-weight:normal;margin:0 0 .25rem}\n"
      ".made{margin:0 0 1.5rem}\n"
      ".wall{display:grid;grid-template-columns:repeat(auto-fill,minmax(min(100%,40rem),1fr));gap:1.5rem 2rem}\n"
      ".board{container-type:inline-size;overflow-x:auto}\n"
      ".pic{position:relative;width:max-content;margin:0 auto;background:#000;"
      "font-size:min(20px,calc((100vw - 5rem) / 45.2));font-size:min(20px,calc(100cqw / 45.2))}\n"
      ".pic pre{margin:0;font:inherit;line-height:1.25em;font-variant-ligatures:none;font-kerning:none}\n"
      ".pic pre span{display:inline-block;height:1.25em;vertical-align:top}\n"
      ".pic svg{position:absolute;left:0;top:0;width:100%;height:100%;pointer-events:none}\n"
      ".pic path{fill:currentColor}\n"
      ".pic .l{fill:none;stroke:currentColor;stroke-width:max(1px,.075em);stroke-linecap:square;"
      "vector-effect:non-scaling-stroke}\n"
      // On a board narrower than 602 px the characters are under 13.3 px and
      // the pen a pixel wide: its lines are drawn on whole pixels, as
      // smoothed a line that wide is two half-bright ones.
      "@container (max-width:602px){.pic .l{shape-rendering:crispEdges}}\n";
  for (int i = 0; i < 16; ++i) css += ".f" + Num(i) + "{color:" + kPcColours[i] + "}";
  css += "\n";
  for (int i = 0; i < 8; ++i) css += ".b" + Num(i) + "{background:" + kPcColours[i] + "}";
  return css + "\n";
}

void AppendCell(std::string& out, uint8_t ch) {
  const char32_t c = pf::Cp437ToUnicode(ch);
  if (c == '&') {
    out += "&amp;";
  } else if (c == '<') {
    out += "&lt;";
  } else if (c == '>') {
    out += "&gt;";
  } else {
    pf::AppendUtf8(out, c);
  }
}

// The picture's rows, each a run of spans of one attribute.
void AppendText(std::string& out, const Painter& painter) {
  for (int row = kPictureTop; row <= kPictureBottom; ++row) {
    int attr = -1;
    for (int col = kPictureLeft; col <= kPictureRight; ++col) {
      const pf::Cell cell = painter.At(row, col);
      if (cell.attr != attr) {
        if (attr >= 0) out += "</span>";
        int fg = 0, bg = 0;
        pf::UnpackAttribute(cell.attr, fg, bg);
        out += "<span class=\"f" + Num(fg & 15) + " b" + Num(bg) + "\">";
        attr = cell.attr;
      }
      AppendCell(out, cell.ch);
    }
    out += "</span>\n";
  }
}

// One path of blocks in a colour, at a share of it over the background.
void AppendBlocks(std::string& out, int colour, int percent, const std::vector<Rect>& rects) {
  out += "<path class=\"f" + Num(colour) + "\"";
  if (percent < 100) out += " fill-opacity=\"." + Num(percent) + "\"";
  out += " shape-rendering=\"crispEdges\" d=\"";
  for (const Rect& r : Merged(rects)) {
    const int w = r.x1 - r.x0;
    out += "M" + Num(r.x0) + " " + Num(r.y0) + "h" + Num(w) + "v" + Num(r.y1 - r.y0) + "h-" + Num(w) + "z";
  }
  out += "\"/>";
}

// One path of lines in a colour, drawn with the pen of class "l".
void AppendLines(std::string& out, int colour, const std::vector<Segment>& lines) {
  out += "<path class=\"f" + Num(colour) + " l\" d=\"";
  for (const Segment& s : Merged(lines)) {
    out += "M" + Num(s.x0) + " " + Num(s.y0);
    out += s.y0 == s.y1 ? "H" + Num(s.x1) : "V" + Num(s.y1);
  }
  out += "\"/>";
}

// What is drawn of a cell in a colour reaches a little into a neighbour
// whose background is that colour and that shows nothing of its own there:
// a cell's background into a blank or a drawn cell, a block into a blank.
// The browser puts the text and its backgrounds on whole pixels and the
// drawing on its own, so the two may miss each other by a pixel at a cell's
// edge; and the font's glyph under a drawn cell may stand a fraction of a
// pixel past it. Reaching over, the drawing leaves no seam and none of the
// font's version showing.
constexpr int kReach = 8;

bool OpenBeside(const Painter& painter, int row, int col, int colour, bool drawn_too) {
  if (row < kPictureTop || row > kPictureBottom || col < kPictureLeft || col > kPictureRight) return false;
  const pf::Cell cell = painter.At(row, col);
  int fg = 0, bg = 0;
  pf::UnpackAttribute(cell.attr, fg, bg);
  const bool blank = cell.ch == ' ' || cell.ch == 0 || cell.ch == 0xFF;
  return bg == colour && (blank || (drawn_too && Drawn(cell.ch)));
}

// A rect of the cell at (row, col), in the cell's units, reaching over each
// edge it lies on into an open neighbour, and over each corner it lies on
// into an open neighbour on the diagonal: each reach is a rect of its own
// inside the cell it reaches into.
void AddReaching(std::vector<Rect>& out, const Painter& painter, int row, int col, int colour, bool drawn_too,
                 const Rect& r) {
  const int x = (col - kPictureLeft) * kCellWidth, y = (row - kPictureTop) * kCellHeight;
  const Rect at{x + r.x0, y + r.y0, x + r.x1, y + r.y1};
  out.push_back(at);
  const bool edge[3][3] = {
      {r.y0 == 0 && r.x0 == 0, r.y0 == 0, r.y0 == 0 && r.x1 == kCellWidth},
      {r.x0 == 0, false, r.x1 == kCellWidth},
      {r.y1 == kCellHeight && r.x0 == 0, r.y1 == kCellHeight, r.y1 == kCellHeight && r.x1 == kCellWidth}};
  for (int dr = -1; dr <= 1; ++dr) {
    for (int dc = -1; dc <= 1; ++dc) {
      if (!edge[dr + 1][dc + 1] || !OpenBeside(painter, row + dr, col + dc, colour, drawn_too)) continue;
      const int x0 = dc < 0 ? at.x0 - kReach : dc > 0 ? at.x1 : at.x0;
      const int x1 = dc < 0 ? at.x0 : dc > 0 ? at.x1 + kReach : at.x1;
      const int y0 = dr < 0 ? at.y0 - kReach : dr > 0 ? at.y1 : at.y0;
      const int y1 = dr < 0 ? at.y0 : dr > 0 ? at.y1 + kReach : at.y1;
      out.push_back({x0, y0, x1, y1});
    }
  }
}

// The drawing over the text: each drawn cell in its background colour, then
// the lines, then the blocks (over the ends of lines that run into them),
// one path for each colour (and each shade), in the units of
// wall_strokes.h. Backgrounds and blocks are drawn to whole pixels, as the
// text's backgrounds are.
void AppendDrawing(std::string& out, const Painter& painter) {
  std::map<int, std::vector<Rect>> covers;
  std::map<int, std::vector<Segment>> lines;
  std::map<std::pair<int, int>, std::vector<Rect>> blocks;  // colour, percent
  for (int row = kPictureTop; row <= kPictureBottom; ++row) {
    for (int col = kPictureLeft; col <= kPictureRight; ++col) {
      const pf::Cell cell = painter.At(row, col);
      if (!Drawn(cell.ch)) continue;
      const CellShape shape = ShapeOf(cell.ch);
      int fg = 0, bg = 0;
      pf::UnpackAttribute(cell.attr, fg, bg);
      fg &= 15;
      AddReaching(covers[bg], painter, row, col, bg, true, {0, 0, kCellWidth, kCellHeight});
      const int x = (col - kPictureLeft) * kCellWidth, y = (row - kPictureTop) * kCellHeight;
      for (const Segment& s : shape.lines) lines[fg].push_back({x + s.x0, y + s.y0, x + s.x1, y + s.y1});
      // A shade lets its background through: it reaches nowhere.
      for (const Rect& r : shape.blocks) {
        if (shape.percent < 100) {
          blocks[{fg, shape.percent}].push_back({x + r.x0, y + r.y0, x + r.x1, y + r.y1});
        } else {
          AddReaching(blocks[{fg, 100}], painter, row, col, fg, false, r);
        }
      }
    }
  }
  if (covers.empty()) return;
  out += "<svg viewBox=\"0 0 " + Num(kColumns * kCellWidth) + " " + Num(kRows * kCellHeight) +
         "\" preserveAspectRatio=\"none\" aria-hidden=\"true\">";
  for (const auto& [colour, rects] : covers) AppendBlocks(out, colour, 100, rects);
  for (const auto& [colour, segments] : lines) AppendLines(out, colour, segments);
  for (const auto& [key, rects] : blocks) AppendBlocks(out, key.first, key.second, rects);
  out += "</svg>";
}

std::string Padded(int n, int width) {
  char buf[16];
  std::snprintf(buf, sizeof buf, "%0*d", width, n);
  return buf;
}

// "2026-03-07T14:05:09" for the machine, "2026-03-07 14:05" for the reader.
std::string MadeLine(const Moment& m) {
  const std::string day = Padded(m.date.year, 4) + "-" + Padded(m.date.month, 2) + "-" + Padded(m.date.day, 2);
  const std::string time = Padded(m.time.hour, 2) + ":" + Padded(m.time.minute, 2);
  return "<p class=\"made\">Made <time datetime=\"" + day + "T" + time + ":" + Padded(m.time.second, 2) + "\">" + day +
         " " + time + "</time></p>\n";
}

}  // namespace

std::string WallHtml(const Wall& w, bool show_owner, const Moment& made) {
  const int count = static_cast<int>(w.boards.size() + w.net.size());
  const std::string title = "Tackwall: " + (count == 0 ? std::string("the wall is empty") : Count(count, "board"));
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      title + "</title>\n<style>\n" + Style() + "</style>\n</head>\n<body>\n";
  out += "<header>\n<h1>" + title + "</h1>\n" + MadeLine(made) + "</header>\n<main class=\"wall\">\n";
  Painter painter;
  for (const NetWallBoard& n : AllBoards(w)) {
    const Board& b = n.board;
    painter.Draw(b, count, show_owner, n.origin, !w.net.empty());
    out += "<section class=\"board\" id=\"board-" + Num(b.number) + "\"><div class=\"pic\"><pre>";
    AppendText(out, painter);
    out += "</pre>";
    AppendDrawing(out, painter);
    out += "</div></section>\n";
  }
  return out + "</main>\n</body>\n</html>\n";
}

}  // namespace tw::wall
