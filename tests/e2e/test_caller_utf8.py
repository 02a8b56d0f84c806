#!/usr/bin/env python3
"""Callers on UTF-8 terminals: the caller's terminal (pyte) decodes UTF-8
while the sysop's console shows the same screens in a terminal of its own.
With TACKWALL_CHARSET=utf-8 the title's box and block characters and a
board of code page 437 box characters reach the caller as the characters
the console shows, and what the caller types in UTF-8 is never stored. With
"auto" the terminal itself answers the door's questions, and the door
chooses UTF-8 for a UTF-8 terminal and code page 437 for one that is not."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, SysopConsole, run  # noqa: E402
from wallfixture import board  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])

BOX_BOARD = board(1, b"Ann Other", [b"\xc9\xcd\xcd\xbb caf\x82 \xae\xaf", b"\xc8\xcd\xcd\xbc \xb0\xb1\xb2\xdb"])
QUESTION = b"\r\x1b[6n\xc3\xa9\x1b[6n"
ERASE = b"\r  \r"


def same_rows(caller, console, rows, timeout=5.0):
    """Waits until the caller's rows show what the console's rows show."""
    end = time.monotonic() + timeout
    while True:
        diff = [(r, caller.row(r), console.row(r)) for r in rows if caller.row(r) != console.row(r)]
        if not diff:
            return
        if time.monotonic() > end:
            raise AssertionError("rows differ: %r" % diff[:3])
        time.sleep(0.05)


class Session:
    def __init__(self, charset, caller_charset, reports):
        self.node, self.line, self.console = Node(), PtyLine(), SysopConsole()
        self.node.write("data/TACKWALL.DAT", BOX_BOARD)
        self.door = Door(BINARY, self.node, ["DOOR.CFG"], {"TACKWALL_COM1": self.line.path, "TACKWALL_CHARSET": charset},
                         self.console.slave, self.console.slave)
        self.caller = Caller(self.line.master, self.line.master, answering=not reports, charset=caller_charset,
                             reports=reports)

    def title_and_board(self):
        """The title screen and the board, each compared with the console."""
        caller, console = self.caller, self.console
        caller.wait_for("Press (ENTER) to Continue", row=23)
        console.wait_for("Press (ENTER) to Continue", row=23)
        same_rows(caller, console, range(1, 24))
        assert "\u2554" in caller.row(6) and "\u2588" in caller.row(3), caller.display()
        caller.send(b"\r")
        caller.wait_menu()
        caller.send(b"v")
        caller.wait_for("Selection: [ ]", row=13)
        caller.send(b"b")
        caller.wait_for("[N]ext  [P]rior  [Q]uit", row=21)
        caller.wait_for("caf\u00e9", row=8)
        console.wait_for("caf\u00e9", row=8)
        same_rows(caller, console, range(1, 24))
        assert "\u2554\u2550\u2550\u2557 caf\u00e9 \u00ab\u00bb" in caller.row(8), caller.row(8)
        assert "\u255a\u2550\u2550\u255d \u2591\u2592\u2593\u2588" in caller.row(9), caller.row(9)
        caller.send(b"q\r")
        caller.wait_menu()

    def close(self):
        self.door.close()
        self.caller.stop()
        self.console.close()
        self.line.close()
        self.node.close()


def utf8_setting():
    s = Session("utf-8", "utf-8", reports=False)
    try:
        s.title_and_board()
        assert QUESTION not in s.caller.since(0)  # asked nothing: the sysop chose
        assert b"\xc9\xcd" not in s.caller.since(0)  # no code page 437 byte of a box went out
        # A board typed with accents and symbols, in pieces: only the ASCII
        # stays, on the caller's screen and in the file.
        caller = s.caller
        start = caller.size()
        caller.send(b"w")
        caller.wait_for("[S]ave  [A]bort", row=21)
        caller.wait_bytes(b"\x1b[8;16f", start)
        caller.send(b"caf\xc3\xa9 \xe2\x82")
        time.sleep(0.03)
        caller.send(b"\xac" b"5 \xf0\x9f\x98\x80!")
        caller.wait_for("caf 5 !", row=8)
        caller.send(b"\r" * 7)
        caller.wait_for("[S]ave  [A]bort", row=21)
        caller.send(b"s\r")
        caller.wait_for("Make your selection: [ ]", row=17, timeout=15)
        wall = s.node.read("data/TACKWALL.DAT")
        assert wall == BOX_BOARD + board(2, b"JANE CALLER", [b"caf 5 !"]), wall[383:]
        return "title and board as the console shows them; typed UTF-8 dropped"
    finally:
        s.close()


def auto(caller_charset):
    def test():
        s = Session("auto", caller_charset, reports=True)
        try:
            s.title_and_board()
            caller = s.caller
            asked, erased = caller.arrived(QUESTION), caller.arrived(ERASE)
            sent = caller.since(0)
            assert sent.index(QUESTION) < sent.index(ERASE) < sent.index(b"Have something"), sent[:200]
            box_bytes = b"\xc9\xcd" in sent
            assert box_bytes == (caller_charset == "cp437"), caller_charset
            return "chose %s; question to erase %.1f ms" % ("cp437" if box_bytes else "utf-8", (erased - asked) * 1000)
        finally:
            s.close()
    return test


if __name__ == "__main__":
    sys.exit(run([("TACKWALL_CHARSET=utf-8", utf8_setting), ("auto, a UTF-8 terminal", auto("utf-8")),
                  ("auto, a code page 437 terminal", auto("cp437"))]))
