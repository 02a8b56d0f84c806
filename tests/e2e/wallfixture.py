"""A small wall for the end-to-end tests of the sysop's wall tools: a node
directory whose SETUP.DAT names a data directory beside it, boards built
byte by byte (code page 437), and the characters the PC drew for each byte,
written out here independently of the program's own table."""
import os
import subprocess
import tempfile

# The PC's glyphs for the bytes Python's cp437 codec reads as control codes.
LOW_GLYPHS = ("\u0020\u263a\u263b\u2665\u2666\u2663\u2660\u2022\u25d8\u25cb\u25d9\u2642\u2640\u266a\u266b\u263c"
              "\u25ba\u25c4\u2195\u203c\u00b6\u00a7\u25ac\u21a8\u2191\u2193\u2192\u2190\u221f\u2194\u25b2\u25bc")
DEL_GLYPH = "\u2302"


def glyph(byte):
    if byte < 0x20:
        return LOW_GLYPHS[byte]
    if byte == 0x7F:
        return DEL_GLYPH
    if byte == 0xFF:
        return "\u00a0"
    return bytes([byte]).decode("cp437")


def glyphs(data):
    return "".join(glyph(b) for b in data)


def from_glyphs(text):
    """The bytes that draw the characters (a blank is 0x20)."""
    back = {glyph(b): b for b in range(1, 256)}
    return bytes(back[c] for c in text)


def field(data, width):
    return data[:width] + b" " * (width - len(data[:width]))


def board(number, owner, lines):
    rec = field(str(number).encode(), 3) + field(owner, 30)
    for i in range(7):
        rec += field(lines[i] if i < len(lines) else b"", 50)
    assert len(rec) == 383
    return rec


def caller(name, last, date, own):
    return field(name, 30) + field(last, 3) + field(date, 10) + field(own, 3)


# Every byte from 1 to 255 on one board, 50 to a line, none at the end of a
# line a blank (those are the field's padding).
ALL_BYTES = [bytes(b if b != 0x20 else 0x21 for b in range(start, min(start + 50, 256)))
             for start in range(1, 256, 50)]

BOARDS = [
    (b"Jane Doe", [b"Hello, wall!", b"  indented"]),
    (b"BoB sMiTh  ", [b"\xc9\xcd\xcd\xbb caf\x82 \xae<&>\xaf", b"\xc8\xcd\xcd\xbc"]),
    (b" bob smith", [b"", b"", b"", b"", b"", b"", b"only the last line"]),
    (b"Every Byte", ALL_BYTES),
]


def make_wall(boards=BOARDS):
    """A node directory with the wall in ../data; returns the node directory."""
    root = tempfile.mkdtemp(prefix="tackwall-wall-")
    node, data = os.path.join(root, "node1"), os.path.join(root, "data")
    os.makedirs(node)
    os.makedirs(data)
    with open(os.path.join(node, "SETUP.DAT"), "wb") as f:
        f.write(b"..\\data\\\r\nMy BBS\r\n\r\nY\r\n")
    with open(os.path.join(data, "TACKWALL.DAT"), "wb") as f:
        f.write(b"".join(board(i + 1, owner, lines) for i, (owner, lines) in enumerate(boards)))
    with open(os.path.join(data, "PLAYERS.DAT"), "wb") as f:
        f.write(caller(b"JANE DOE", b"2", b"03-07-2026", b"1") + caller(b"Bob Smith", b"0", b"03-01-2026", b"2"))
    return node


def run_wall(binary, node, words, **kw):
    return subprocess.run([binary, "--wall"] + words, cwd=node, capture_output=True, timeout=30, **kw)
