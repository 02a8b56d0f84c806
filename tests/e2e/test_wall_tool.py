#!/usr/bin/env python3
"""The sysop's wall tools as the built program, as a sysop meets them: on a
real terminal and through a pipe, the JSON export read by a JSON parser, the
ANSI export shown on a terminal, and bad input refused."""
import json
import os
import pty
import shutil
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from termscreen import pyte  # noqa: E402
from wallfixture import BOARDS, from_glyphs, glyphs, make_wall, run_wall  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
BOX_UTF8 = "\u2554\u2550\u2550\u2557 caf\u00e9 \u00ab<&>\u00bb"
BOX_CP437 = b"\xc9\xcd\xcd\xbb caf\x82 \xae<&>\xaf"


def on_terminal(node, words):
    """Standard output and error of the program on a pseudo-terminal."""
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(node)
        os.execv(BINARY, [BINARY, "--wall"] + words)
    out = b""
    while True:
        try:
            chunk = os.read(fd, 65536)
        except OSError:
            break
        if not chunk:
            break
        out += chunk
    _, status = os.waitpid(pid, 0)
    os.close(fd)
    return os.waitstatus_to_exitcode(status), out


def test_text_encodings(node):
    code, out = on_terminal(node, ["list", "--cp437"])
    assert code == 0, out
    assert BOX_UTF8.encode() in out, out
    assert BOX_CP437 not in out
    assert b"--cp437 ignored: standard output is a terminal" in out

    piped = run_wall(BINARY, node, ["list", "--cp437"])
    assert piped.returncode == 0 and piped.stderr == b"", piped
    assert b"2  BoB sMiTh   " + BOX_CP437 + b"\n" in piped.stdout, piped.stdout
    utf8 = run_wall(BINARY, node, ["list"])
    assert ("2  BoB sMiTh   " + BOX_UTF8 + "\n").encode() in utf8.stdout, utf8.stdout
    utf8.stdout.decode("utf-8")  # the whole of it is UTF-8


def test_json_round_trip(node):
    r = run_wall(BINARY, node, ["export", "--format", "json"])
    assert r.returncode == 0, r
    wall = json.loads(r.stdout.decode("utf-8"))
    assert [b["number"] for b in wall["boards"]] == [1, 2, 3, 4]
    for got, (owner, lines) in zip(wall["boards"], BOARDS):
        assert from_glyphs(got["owner"]) == owner.strip(b" "), got["owner"]
        assert len(got["lines"]) == 7
        for i in range(7):
            stored = lines[i] if i < len(lines) else b""
            # Each line's bytes come back through code page 437, the
            # padding blanks of the 50-character field left out.
            assert from_glyphs(got["lines"][i]) == stored.rstrip(b" "), (got["number"], i)
    assert wall["boards"][1]["lines"][0:2] == [BOX_UTF8, "\u255a\u2550\u2550\u255d"]


def test_ansi_bulletin_on_a_terminal(node):
    r = run_wall(BINARY, node, ["export", "--format", "ansi"])
    assert r.returncode == 0, r
    screen = pyte.Screen(80, 17)
    stream = pyte.ByteStream(screen)
    first = r.stdout.split(b"\r\n\r\n")[0]  # the first board's picture
    stream.feed(first)
    rows = screen.display
    assert rows[0][3:5] == "\u250c\u2500" and rows[0][76] == "\u2510", rows[0]
    assert rows[4][13:30] == "[ Hello, wall!   ", rows[4]
    assert rows[4][66] == "]", rows[4]
    assert rows[14].strip("\u2500\u251c\u2524\u2588 ") == "Jane Doe", rows[14]
    text = screen.buffer[4][15]
    assert (text.data, text.fg, text.bold) == ("H", "white", True), text
    frame = screen.buffer[0][3]
    assert (frame.fg, frame.bold) == ("blue", True), frame
    # Bright yellow on brown (pyte names ANSI colour 3 "brown").
    bar = screen.buffer[14][35]
    assert (bar.data, bar.fg, bar.bg, bar.bold) == ("J", "brown", "brown", True), bar


def test_bad_input(node):
    before = snapshot(os.path.dirname(node))
    for words, message in [
        (["bogus"], b"tackwall: unknown command 'bogus'\n"),
        (["erase", "2", "9"], b"tackwall: no board 9 on the wall (it has 4 boards); nothing was erased\n"),
        (["list", "--setup", "/nonexistent/SETUP.DAT"], b"tackwall: cannot read the set-up file"),
    ]:
        r = run_wall(BINARY, node, words)
        assert r.returncode == 2, (words, r)
        assert r.stdout == b"", (words, r.stdout)
        assert r.stderr.startswith(message), (words, r.stderr)
        assert snapshot(os.path.dirname(node)) == before, words
    os.rename(os.path.join(node, "SETUP.DAT"), os.path.join(node, "SETUP.OLD"))
    r = run_wall(BINARY, node, ["list"])
    assert r.returncode == 2 and r.stderr.startswith(b"tackwall: cannot read the set-up file SETUP.DAT"), r
    os.rename(os.path.join(node, "SETUP.OLD"), os.path.join(node, "SETUP.DAT"))


def snapshot(root):
    files = {}
    for d, _, names in os.walk(root):
        for n in names:
            with open(os.path.join(d, n), "rb") as f:
                files[os.path.relpath(os.path.join(d, n), root)] = f.read()
    return files


def main():
    node = make_wall()
    try:
        test_text_encodings(node)
        test_json_round_trip(node)
        test_ansi_bulletin_on_a_terminal(node)
        test_bad_input(node)
    finally:
        shutil.rmtree(os.path.dirname(node), ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
