// The wall as one HTML page that needs nothing else: every board's picture
// in the door's colours, its characters as the PC drew them.
#include <cstdio>

#include "door/text.h"
#include "platform/cp437.h"
#include "wall/wall_commands.h"
#include "wall/wall_export.h"
#include "wall/wall_picture.h"

namespace tw::wall {

namespace {

std::string Style() {
  std::string css =
      "body{background:#000;color:#aaa;margin:1em;"
      "font-family:\"DejaVu Sans Mono\",\"Liberation Mono\",Consolas,monospace}\n"
      "h1{font-size:1.2em;color:#fff;font-weight:normal;margin-bottom:.25em}\n"
      ".made{margin:0 0 1em}\n"
      ".board{margin:0 0 1em 0}\n"
      ".board pre{margin:0;font-family:inherit;font-size:16px;line-height:1}\n";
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
void AppendPicture(std::string& out, const Painter& painter) {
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
  const int count = static_cast<int>(w.boards.size());
  const std::string title = "Tackwall: " + (count == 0 ? std::string("the wall is empty") : Count(count, "board"));
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>" +
      title + "</title>\n<style>\n" + Style() + "</style>\n</head>\n<body>\n";
  out += "<header>\n<h1>" + title + "</h1>\n" + MadeLine(made) + "</header>\n";
  Painter painter;
  for (const Board& b : w.boards) {
    painter.Draw(b, count, show_owner);
    out += "<section class=\"board\" id=\"board-" + Num(b.number) + "\"><pre>";
    AppendPicture(out, painter);
    out += "</pre></section>\n";
  }
  return out + "</body>\n</html>\n";
}

}  // namespace tw::wall
