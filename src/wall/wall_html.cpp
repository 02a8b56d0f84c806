// The wall as one HTML page that needs nothing else: every board's picture
// in the door's colours, its characters as the PC drew them.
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
      "h1{font-size:1.2em;color:#fff;font-weight:normal}\n"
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

}  // namespace

std::string WallHtml(const Wall& w, bool show_owner) {
  const int count = static_cast<int>(w.boards.size());
  std::string out =
      "<!DOCTYPE html>\n<html lang=\"en\">\n<head>\n<meta charset=\"utf-8\">\n"
      "<meta name=\"viewport\" content=\"width=device-width, initial-scale=1\">\n"
      "<title>Tackwall</title>\n<style>\n" +
      Style() + "</style>\n</head>\n<body>\n";
  out += "<h1>Tackwall: " + (count == 0 ? std::string("the wall is empty") : Count(count, "board")) + "</h1>\n";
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
