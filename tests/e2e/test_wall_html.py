#!/usr/bin/env python3
"""The wall's HTML page opened in a real headless browser (Debian's
chromium): every board's lines are laid out, visible and uncovered on the
page, its characters as the PC drew them. A copy of the page gets a small
script that measures what the browser laid out; the page itself has none."""
import json
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from wallfixture import BOARDS, glyphs, make_wall, run_wall  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])

# For each board: each expected line is searched in the text nodes of the
# board's picture, scrolled into view, and the element drawn at the middle
# of its text must be the one holding it, its colour not its background's.
MEASURE = r"""
<script>
(function () {
  var expected = %s;
  var results = [];
  document.querySelectorAll("section.board").forEach(function (board, i) {
    var pre = board.querySelector("pre");
    var box = pre.getBoundingClientRect();
    var lines = expected[i] || [];
    var shown = lines.map(function (line) {
      var walker = document.createTreeWalker(pre, NodeFilter.SHOW_TEXT);
      for (var node = walker.nextNode(); node; node = walker.nextNode()) {
        var at = node.data.indexOf(line);
        if (at < 0) continue;
        var range = document.createRange();
        range.setStart(node, at);
        range.setEnd(node, at + line.length);
        node.parentElement.scrollIntoView({block: "center"});
        var r = range.getBoundingClientRect();
        var hit = document.elementFromPoint(r.left + r.width / 2, r.top + r.height / 2);
        var style = getComputedStyle(node.parentElement);
        return r.width > 0 && r.height > 0 && r.right <= window.innerWidth && hit === node.parentElement &&
               style.color !== style.backgroundColor && style.visibility === "visible";
      }
      return false;
    });
    results.push({id: board.id, width: box.width, height: box.height, shown: shown,
                  text: pre.innerText.indexOf(lines[0] || "") >= 0});
  });
  var out = document.createElement("pre");
  out.id = "measured";
  out.textContent = JSON.stringify(results);
  document.body.appendChild(out);
})();
</script>
"""


def browser_dom(page, profile):
    chromium = shutil.which("chromium") or shutil.which("chromium-browser")
    assert chromium, "chromium is not on PATH"
    args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
            "--disable-background-networking", "--disable-component-update", "--disable-sync",
            "--user-data-dir=" + profile, "--window-size=1024,768", "--dump-dom", "file://" + page]
    if os.geteuid() == 0:
        args.insert(1, "--no-sandbox")
    r = subprocess.run(args, capture_output=True, timeout=90)
    assert r.returncode == 0, r.stderr.decode(errors="replace")
    return r.stdout.decode("utf-8")


def main():
    node = make_wall()
    work = tempfile.mkdtemp(prefix="tackwall-html-")
    try:
        r = run_wall(BINARY, node, ["export", "--format", "html"])
        assert r.returncode == 0, r
        page = r.stdout.decode("utf-8")
        # Every non-blank line of every board, as the PC drew its bytes.
        expected = [[glyphs(l).strip(" ") for l in lines if l.strip(b" ")] for _, lines in BOARDS]
        first_lines = [e[0] for e in expected]
        assert first_lines[1] == "\u2554\u2550\u2550\u2557 caf\u00e9 \u00ab<&>\u00bb"
        measured_page = os.path.join(work, "wall.html")
        with open(measured_page, "w", encoding="utf-8") as f:
            f.write(page.replace("</body>", MEASURE % json.dumps(expected) + "</body>"))
        dom = browser_dom(measured_page, os.path.join(work, "profile"))
        found = re.search(r'<pre id="measured">(.*?)</pre>', dom, re.S)
        assert found, dom[-2000:]
        results = json.loads(found.group(1).replace("&quot;", '"').replace("&amp;", "&"))
        assert [b["id"] for b in results] == ["board-%d" % (i + 1) for i in range(len(BOARDS))], results
        for board, lines in zip(results, expected):
            assert board["width"] > 500 and board["height"] > 200, board
            assert board["text"], board
            assert board["shown"] == [True] * len(lines), (board, lines)
        # The browser read the page as UTF-8: the characters are the PC's.
        assert "\u2554\u2550\u2550\u2557 caf\u00e9 \u00ab&lt;&amp;&gt;\u00bb" in dom
    finally:
        shutil.rmtree(os.path.dirname(node), ignore_errors=True)
        shutil.rmtree(work, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
