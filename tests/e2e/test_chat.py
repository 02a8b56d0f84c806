#!/usr/bin/env python3
"""A sysop chat in a remote session of the built door: the sysop's console
is a real 80 x 25 terminal (tmux), the caller's line a real pty read by a
terminal emulator (pyte). The sysop opens the chat at the main menu, each
side types a line, the sysop ends it, and both screens show the menu again
exactly as before."""
import os
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Node, PtyLine  # noqa: E402
from termscreen import cells  # noqa: E402
from tmuxterm import Terminal  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])


def sysop_cells(term):
    """Rows 1 to 23 of the sysop's screen: characters and colours."""
    return cells(term.screen(), 23)


def settled_sysop_cells(term, timeout=5.0):
    """The sysop's rows 1 to 23 once two looks a tenth of a second apart agree."""
    end = time.monotonic() + timeout
    last = sysop_cells(term)
    while time.monotonic() < end:
        time.sleep(0.1)
        now = sysop_cells(term)
        if now == last:
            return now
        last = now
    raise AssertionError("the sysop's screen never settled")


def differences(before, after, rows):
    return [
        (r + 1, c + 1, before[r][c], after[r][c]) for r in rows for c in range(80) if before[r][c] != after[r][c]
    ][:10]


# The interrupted menu prompt, put back where it was: an empty text in
# colour 15 at row 17, column 51.
PROMPT_BACK = b"\x1b[17;51f\x1b[1;37;40m\x1b[0m"


def main():
    node, line = Node(), PtyLine()
    caller = Caller(line.master, line.master, answering=True)
    term = Terminal("sh -c 'TACKWALL_COM1=%s %s DOOR.CFG; echo rc=$? > rc; sleep 30'" % (line.path, BINARY), node.dir)
    try:
        at = caller.wait_bytes(b"Press (")  # the title screen's pause, once the probe was answered
        caller.send(b"\r")
        at = caller.wait_bytes(b"Make your selection:", at)
        at = caller.settle(b"\x1b[17;51f\x1b[1;35;40m\x1b[0m", at)  # the menu's prompt
        term.wait_for("Make your selection: [ ]", row=17)
        menu, menu_cursor = caller.cells()
        assert menu_cursor == (17, 51), menu_cursor
        assert caller.row(17)[28:52] == "Make your selection: [ ]", caller.row(17)
        sysop_menu = settled_sysop_cells(term)

        term.keys("F10")
        at = caller.wait_bytes(b"Sysop CHAT active at ", at)
        term.wait_for("Sysop CHAT active at ", row=1)
        term._tmux("send-keys", "-t", "0", "-l", "Hello from the sysop")
        term.keys("Enter")
        at = caller.wait_bytes(b"p\x1b[0m\r\n", at)
        caller.send(b"\x1bHi from the caller\r")  # the caller's Esc does not end the chat
        at = caller.wait_bytes(b"r\x1b[0m\r\n", at)
        term.wait_for("Hi from the caller", row=4)
        rows, _ = caller.cells()
        assert "".join(c[0] for c in rows[0]).startswith("Sysop CHAT active at "), rows[0]
        for r, text in ((3, "Hello from the sysop"), (4, "Hi from the caller")):
            assert "".join(c[0] for c in rows[r - 1][: len(text)]) == text, (r, rows[r - 1][:20])
            assert rows[r - 1][0][1:4] == ("green", "black", True), rows[r - 1][0]  # colour 10
        scr = term.screen()
        assert scr.buffer[2][0].fg == scr.buffer[3][0].fg == "green", scr.buffer[2][0]

        term.keys("Escape")
        at = caller.wait_bytes(b"Sysop CHAT ended at ", at)
        at = caller.wait_bytes(b"to Continue", at)
        term.wait_for("Sysop CHAT ended at ", row=7)
        caller.send(b"\r")
        at = caller.wait_bytes(b"\x1b[2J", at)  # the repaint
        caller.settle(PROMPT_BACK, at)

        after, cursor = caller.cells()
        assert differences(menu, after, range(25)) == [], differences(menu, after, range(25))
        assert cursor == (17, 51), cursor
        end = time.monotonic() + 5
        while sysop_cells(term) != sysop_menu and time.monotonic() < end:
            time.sleep(0.05)
        assert differences(sysop_menu, sysop_cells(term), range(23)) == []

        term.keys("F8")  # the caller back to the BBS
        rc, end = "", time.monotonic() + 5
        while not rc.endswith("\n") and time.monotonic() < end:
            time.sleep(0.05)
            if node.exists("rc"):
                rc = node.read("rc").decode()
        assert rc == "rc=0\n", rc
    finally:
        term.close()
        caller.stop()
        line.close()
        node.close()
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
