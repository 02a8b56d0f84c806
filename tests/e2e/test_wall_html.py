#!/usr/bin/env python3
"""The wall's HTML page in a real headless browser (Debian's chromium) at
360, 800 and 1600 pixels wide, as a reader of the BBS's web site meets it:
nothing to scroll sideways, every board scaled to its place, every line
visible and no glyph standing out of its row, the frame's rails joined from
row to row (in the layout and in the photograph of the page), no command
prompt, a title and the time the page was made. The photographs stay in
tests/wall_html beside the program, to look at."""
import datetime
import json
import math
import os
import re
import shutil
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from headless import Browser, Png  # noqa: E402
from wallfixture import BOARDS, glyphs, make_wall, run_wall  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
SHOTS = os.path.join(os.path.dirname(BINARY), "tests", "wall_html")
WIDTHS = (360, 800, 1600)

# The PC colours of the rails, by their number (the page's class fN) and as
# the photograph shows them.
COLOURS = {9: (85, 85, 255), 6: (170, 85, 0), 15: (255, 255, 255)}
BLUE, BROWN, WHITE = 9, 6, 15
# The lines that run down the frame, as screen column, first and last row
# and colour: the outer frame's sides, the inner frame's block sides down to
# its bottom edge; and on board 2 the double lines of the box its caller drew
# over two rows.
FRAME_RAILS = [(4, 4, 20, BLUE), (77, 4, 20, BLUE), (9, 7, 18, BROWN), (72, 7, 18, BROWN)]
BOX_RAILS = [(16, 8, 9, WHITE), (19, 8, 9, WHITE)]

# What the page laid out, read by a script run in it (the page has none of
# its own). The glyphs' ink is measured on a canvas in the page's own fonts.
MEASURE = r"""
(function (expected, rails) {
  function box(r) { return {left: r.left, top: r.top, right: r.right, bottom: r.bottom}; }
  // Characters made to meet the rows above and below: the line and block
  // characters (drawn over the text) and the two halves of the integral sign.
  function joins(c) { return (c >= "\u2500" && c <= "\u259f") || c === "\u2320" || c === "\u2321"; }
  var canvas = document.createElement("canvas").getContext("2d"), inks = {};
  function ink(family, c) {
    var key = family + c;
    if (!(key in inks)) {
      canvas.font = "100px " + family;
      var m = canvas.measureText(c);
      inks[key] = [m.actualBoundingBoxAscent / 100, m.actualBoundingBoxDescent / 100];
    }
    return inks[key];
  }
  var time = document.querySelector("header time");
  var out = {title: document.title, text: document.body.innerText, boards: [],
             made: time ? {datetime: time.dateTime, text: time.textContent} : null};
  document.querySelectorAll("section.board").forEach(function (board, i) {
    var pre = board.querySelector("pre"), svg = board.querySelector("svg"), p = pre.getBoundingClientRect();
    var pitch = p.height / 17, cell = p.width / 74;
    var r = {id: board.id, board: box(board.getBoundingClientRect()), pre: box(p),
             svg: svg && box(svg.getBoundingClientRect()), shown: [], outside: [], rails: []};
    // Each expected line: in a text node of the picture, on the screen, and
    // the element drawn at the middle of its text the one holding it, in a
    // colour other than its background's.
    (expected[i] || []).forEach(function (line) {
      var walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT), shown = false;
      for (var node = walker.nextNode(); node && !shown; node = walker.nextNode()) {
        var at = node.data.indexOf(line);
        if (at < 0) continue;
        var range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + line.length);
        var t = range.getBoundingClientRect(), style = getComputedStyle(node.parentElement);
        shown = t.width > 0 && t.left >= 0 && t.right <= innerWidth &&
                document.elementFromPoint(t.left + t.width / 2, t.top + t.height / 2) === node.parentElement &&
                style.color !== style.backgroundColor && style.visibility === "visible";
      }
      r.shown.push(shown);
    });
    // Every run's text box, and the ink of each of its glyphs above and
    // below its baseline (found by marks put there for the moment, all at
    // once), inside the row the run is on: the rows below would paint over
    // what stands out.
    var spans = Array.prototype.slice.call(pre.querySelectorAll("span"));
    var marks = spans.map(function (span) {
      var mark = document.createElement("i");
      mark.style.cssText = "display:inline-block;width:0;height:0;vertical-align:baseline";
      return span.appendChild(mark);
    });
    var baselines = marks.map(function (mark) { return mark.getBoundingClientRect().bottom; });
    marks.forEach(function (mark) { mark.remove(); });
    spans.forEach(function (span, n) {
      var text = span.textContent, style = getComputedStyle(span), size = parseFloat(style.fontSize);
      var range = document.createRange();
      range.selectNodeContents(span);
      var t = range.getBoundingClientRect(), baseline = baselines[n];
      var row = Math.floor((t.top + t.height / 2 - p.top) / pitch), top = p.top + row * pitch, bottom = top + pitch;
      var up = 0, down = 0;
      for (var k = 0; k < text.length; ++k) {
        if (text[k] === " " || joins(text[k])) continue;
        var m = ink(style.fontFamily, text[k]);
        up = Math.max(up, m[0] * size);
        down = Math.max(down, m[1] * size);
      }
      // The browser puts the baseline a whole number of pixels below the
      // top of the text's box (it rounds the font's ascent), so a glyph as
      // high as the font may stand less than half a pixel above it.
      var box_over = Math.max(top - t.top, t.bottom - bottom);
      var ink_over = Math.max(top - (baseline - up) - 0.5, baseline + down - bottom);
      if (box_over > 0.01 || ink_over > 0.01) r.outside.push({row: row + 4, text: text, box: box_over, ink: ink_over});
    });
    // Each rail, hit-tested with the drawing taking the pointer: across its
    // cell a quarter into its second row for the lines in its colour, then
    // down each of them from three quarters into its first row to a quarter
    // into its last, a pixel at a time and an eighth of one about each
    // boundary between two rows.
    if (svg) svg.style.pointerEvents = "visiblePainted";
    (i === 1 ? rails.frame.concat(rails.box) : rails.frame).forEach(function (rail) {
      var colour = "f" + rail[3];
      var on = function (x, y) {
        var hit = document.elementFromPoint(x, y);
        return hit !== null && hit.classList.contains(colour);
      };
      var left = p.left + (rail[0] - 4) * cell, top = p.top + (rail[1] - 4) * pitch;
      var bottom = p.top + (rail[2] - 3) * pitch, scan = top + 1.25 * pitch, xs = [], start = null;
      for (var x = left; x <= left + cell; x += 0.125) {
        if (on(x, scan)) {
          if (start === null) start = x;
        } else if (start !== null) {
          xs.push((start + x - 0.125) / 2);
          start = null;
        }
      }
      if (start !== null) xs.push((start + left + cell) / 2);
      var y0 = top + 0.75 * pitch, y1 = bottom - 0.75 * pitch, ys = [];
      for (var y = y0; y <= y1; y += 1) ys.push(y);
      for (var edge = top + pitch; edge < bottom - pitch / 2; edge += pitch)
        for (var d = -2; d <= 2; d += 0.125) ys.push(edge + d);
      r.rails.push({rail: rail, lines: xs.map(function (x) {
        return {x: x, y0: y0, y1: y1, gaps: ys.filter(function (y) { return !on(x, y); })};
      })});
    });
    if (svg) svg.style.pointerEvents = "";
    out.boards.push(r);
  });
  return JSON.stringify(out);
})
"""


def on(pixel, colour):
    """The pixel shows the colour, at least 40% of it over black (a line
    thinner than a pixel is smoothed)."""
    k = max(pixel) / max(colour)
    return k >= 0.4 and all(abs(p - k * c) <= 24 for p, c in zip(pixel, colour))


def check_photo(png, board, width):
    """Down every rail the photograph shows its colour, pixel after pixel."""
    for rail in board["rails"]:
        colour = COLOURS[rail["rail"][3]]
        for line in rail["lines"]:
            # The pixel column the line is drawn on: of the three about
            # where the layout puts it, the one with the fewest pixels off.
            ys = range(int(line["y0"]) + 1, int(line["y1"]) + 1)
            column = min(range(int(line["x"]) - 1, int(line["x"]) + 2),
                         key=lambda x: sum(not on(png.at(x, y), colour) for y in ys))
            off = [y for y in ys if not on(png.at(column, y), colour)]
            assert not off, (width, board["id"], rail["rail"], column, off[:5], [png.at(column, y) for y in off[:5]])


def check_band(png, board, width):
    """The inner frame's bottom edge (row 18, columns 9 to 72), blocks and
    the owner's bar in it, is one brown band from end to end along its top
    and bottom pixel rows, but for the middle of the bar, where the names
    are (here in columns 35 to 44): the blocks drawn over the text and the
    bar's own background meet without a seam."""
    pre = board["pre"]
    pitch, cell = (pre["bottom"] - pre["top"]) / 17, (pre["right"] - pre["left"]) / 74
    top = pre["top"] + 14 * pitch

    def x_range(first, last):  # the pixels wholly inside those columns
        return range(math.ceil(pre["left"] + (first - 4) * cell), math.floor(pre["left"] + (last - 3) * cell))

    xs = list(x_range(9, 30)) + list(x_range(49, 72))
    for y in (math.ceil(top), math.floor(top + pitch) - 1):
        off = [x for x in xs if png.at(x, y) != COLOURS[BROWN]]
        assert not off, (width, board["id"], y, off[:5], [png.at(x, y) for x in off[:5]])


def check_layout(page, width, expected):
    for board, lines in zip(page["boards"], expected):
        where = (width, board["id"])
        pre, svg, b = board["pre"], board["svg"], board["board"]
        # Scaled to its board, not past it; the drawing lies on the text.
        assert b["left"] >= 0 and b["right"] <= width, (where, b)
        assert 0.9 * (b["right"] - b["left"]) <= pre["right"] - pre["left"] <= b["right"] - b["left"], (where, pre, b)
        assert svg and all(abs(svg[k] - pre[k]) < 0.5 for k in pre), (where, svg, pre)
        assert board["shown"] == [True] * len(lines), (where, board["shown"], lines)
        assert board["outside"] == [], (where, board["outside"][:5])
        for rail in board["rails"]:
            weight = 2 if rail["rail"][3] == WHITE else 1
            assert len(rail["lines"]) == weight, (where, rail)
            for line in rail["lines"]:
                assert line["gaps"] == [], (where, rail["rail"], line["x"], line["gaps"][:5])
    # One column of boards, or on a wide screen two side by side.
    first, second = page["boards"][0]["board"], page["boards"][1]["board"]
    if width >= 1600:
        assert abs(first["top"] - second["top"]) < 1 and second["left"] > first["right"], (width, first, second)
    else:
        assert abs(first["left"] - second["left"]) < 1 and second["top"] > first["bottom"], (width, first, second)


def main():
    node = make_wall()
    work = tempfile.mkdtemp(prefix="tackwall-html-")
    shutil.rmtree(SHOTS, ignore_errors=True)
    os.makedirs(SHOTS)
    browser = Browser(os.path.join(work, "profile"))
    try:
        r = run_wall(BINARY, node, ["export", "--format", "html"])
        assert r.returncode == 0, r
        page_file = os.path.join(work, "wall.html")
        with open(page_file, "wb") as f:
            f.write(r.stdout)
        # Every non-blank line of every board, as the PC drew its bytes.
        expected = [[glyphs(line).strip(" ") for line in lines if line.strip(b" ")] for _, lines in BOARDS]
        assert expected[1][0] == "\u2554\u2550\u2550\u2557 caf\u00e9 \u00ab<&>\u00bb"
        rails = json.dumps({"frame": FRAME_RAILS, "box": BOX_RAILS})
        for width in WIDTHS:
            # In a window of ordinary height, scroll bar and all: nothing to
            # scroll sideways.
            browser.load("file://" + page_file, width)
            seen = browser.evaluate("[innerWidth, document.documentElement.clientWidth, "
                                    "document.documentElement.scrollWidth, document.documentElement.scrollHeight]")
            assert seen[0] == width and seen[2] <= seen[1] <= width, (width, seen)
            # Then all of it at once, photographed and measured.
            height = seen[3]
            shot = os.path.join(SHOTS, "wall-%d.png" % width)
            browser.screenshot(shot, width, height)
            assert browser.evaluate("document.documentElement.scrollWidth") <= width
            page = json.loads(browser.evaluate(MEASURE + "(%s, %s)" % (json.dumps(expected), rails)))
            assert [b["id"] for b in page["boards"]] == ["board-%d" % (i + 1) for i in range(len(BOARDS))], page
            check_layout(page, width, expected)
            png = Png(shot)
            assert (png.width, png.height) == (width, height), (png.width, png.height)
            for board in page["boards"]:
                check_photo(png, board, width)
                check_band(png, board, width)
            # The title, the time the page was made (the machine's clock,
            # to the minute on the page and to the second for machines), and
            # no prompt for a command nobody can give here.
            assert page["title"] == "Tackwall: 4 boards", page["title"]
            made = page["made"]
            assert made and re.fullmatch(r"\d{4}-\d\d-\d\dT\d\d:\d\d:\d\d", made["datetime"]), made
            assert made["text"] == made["datetime"][:10] + " " + made["datetime"][11:16], made
            when = datetime.datetime.strptime(made["datetime"], "%Y-%m-%dT%H:%M:%S")
            assert abs((datetime.datetime.now() - when).total_seconds()) < 300, made
            assert "Made " + made["text"] in page["text"], page["text"][:200]
            assert "Command" not in page["text"]
            # The browser read the page as UTF-8: the characters are the PC's.
            assert "\u2554\u2550\u2550\u2557 caf\u00e9 \u00ab<&>\u00bb" in page["text"]
    finally:
        browser.close()
        shutil.rmtree(os.path.dirname(node), ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    print("ok; the photographs are in " + SHOTS)


if __name__ == "__main__":
    main()
