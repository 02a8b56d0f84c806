// export: the whole wall on standard output, as JSON for scripts, as an
// ANSI file a BBS shows as a bulletin, or as an HTML page (wall_html.cpp).
#include "wall/wall_export.h"

#include <cstdio>

#include "board/frame.h"
#include "board/net_wall.h"
#include "door/text.h"
#include "platform/console/cp437.h"
#include "wall/wall_commands.h"
#include "wall/wall_model.h"
#include "wall/wall_picture.h"

namespace tw::wall {

namespace {

// A JSON string of code page 437 text, as UTF-8.
void JsonString(std::string& out, std::string_view cp437) {
  out += '"';
  for (char c : pf::Cp437ToUtf8(cp437)) {
    if (c == '"' || c == '\\') {
      out += '\\';
      out += c;
    } else if (static_cast<unsigned char>(c) < 0x20) {
      char esc[8];
      std::snprintf(esc, sizeof esc, "\\u%04x", static_cast<unsigned>(c));
      out += esc;
    } else {
      out += c;
    }
  }
  out += '"';
}

}  // namespace

// One board a line: its number, its owner (trimmed) and its seven lines
// (the blanks that pad each to 50 characters left out); with the network
// on, its boards after them, each with its BBS and that BBS's address.
namespace {

void JsonBoard(std::string& out, const Board& b, const NetWallBoard* from = nullptr) {
  out += "{\"number\": " + Num(b.number) + ", \"owner\": ";
  JsonString(out, Trim(b.record.Owner));
  if (from) {
    out += ", \"bbs\": ";
    JsonString(out, from->origin);
    out += ", \"address\": ";
    JsonString(out, from->address);
  }
  out += ", \"lines\": [";
  for (size_t i = 0; i < b.record.Lines.size(); ++i) {
    if (i > 0) out += ", ";
    JsonString(out, TrimRight(b.record.Lines[i]));
  }
  out += "]}";
}

void JsonList(std::string& out, const std::vector<Board>& boards) {
  for (size_t i = 0; i < boards.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    JsonBoard(out, boards[i]);
  }
  out += boards.empty() ? "]" : "\n]";
}

void JsonList(std::string& out, const std::vector<NetWallBoard>& boards) {
  for (size_t i = 0; i < boards.size(); ++i) {
    out += i == 0 ? "\n  " : ",\n  ";
    JsonBoard(out, boards[i].board, &boards[i]);
  }
  out += boards.empty() ? "]" : "\n]";
}

}  // namespace

std::vector<NetWallBoard> AllBoards(const Wall& w) {
  std::vector<NetWallBoard> all;
  for (const Board& b : w.boards) all.push_back({b, {}, {}});
  all.insert(all.end(), w.net.begin(), w.net.end());
  return all;
}

std::string WallJson(const Wall& w) {
  std::string out = "{\"boards\": [";
  JsonList(out, w.boards);
  if (w.network) {
    out += ", \"network\": [";
    JsonList(out, w.net);
  }
  return out + "}\n";
}

// Each board's picture, row by row from column 1 as the door draws it, CR LF
// line ends and a blank line between boards; the blanks after the last
// drawn cell of a row are left out.
void WallAnsi(const Wall& w, bool show_owner, Out& out) {
  const std::string reset = "\x1b[0m";
  out.Raw(reset);
  if (w.boards.empty() && w.net.empty()) out.Raw("The wall is empty.\r\n");
  Painter painter;
  const int count = static_cast<int>(w.boards.size() + w.net.size());
  for (const NetWallBoard& n : AllBoards(w)) {
    const Board& b = n.board;
    if (b.number > 1) out.Raw("\r\n");
    painter.Draw(b, count, show_owner, n.origin, !w.net.empty());
    for (int row = kPictureTop; row <= kPictureBottom; ++row) {
      int last = kPictureRight;
      for (; last >= 1; --last) {
        const pf::Cell cell = painter.At(row, last);
        if (cell.ch != ' ' || (cell.attr & 0x70) != 0) break;
      }
      int attr = -1;
      for (int col = 1; col <= last; ++col) {
        const pf::Cell cell = painter.At(row, col);
        if (cell.attr != attr) out.Raw(painter.Colour(cell.attr));
        attr = cell.attr;
        out.Text(std::string_view(reinterpret_cast<const char*>(&cell.ch), 1));
      }
      out.Raw(reset + "\r\n");
    }
  }
}

// The clock's date and time of day as one moment: a date read as the day
// turns is read again, after the time that belongs to it.
Moment Now(pf::Clock& clock) {
  const pf::TimeOfDay before = clock.Time();
  Moment m{clock.Today(), clock.Time()};
  if (pf::SecondOf(m.time) < pf::SecondOf(before)) m.date = clock.Today();
  return m;
}

int Export(Context& c) {
  Wall w = ReadWall(c.a);
  RefreshNet(c);
  if (c.a.Net) {
    w.network = true;
    w.net = NetBoards(ReadNetFiles(c.a).cache.boards, static_cast<int>(w.boards.size()) + 1);
  }
  switch (c.args.format) {
    case Format::kJson:
      c.out.Raw(WallJson(w));
      break;
    case Format::kHtml:
      c.out.Raw(WallHtml(w, ShowsOwnerName(c.a), Now(c.clock)));
      break;
    case Format::kAnsi:
      WallAnsi(w, ShowsOwnerName(c.a), c.out);
      break;
  }
  return 0;
}

}  // namespace tw::wall
