#!/usr/bin/env python3
"""A sysop chat in a remote session of the built door: the sysop's console
is a real 80 x 25 terminal (tmux), the caller's line a real pty read by a
terminal emulator (pyte). The sysop opens the chat at the main menu, each
side types a line, the sysop ends it, and both screens show the menu again
exactly as before."""
import os
import select
import shutil
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import Terminal, workdir  # noqa: E402

import pyte  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


class CallerScreen(pyte.Screen):
    """An erase reaches every cell, also those never written, as on a real
    terminal (pyte by itself erases only the cells it holds)."""

    def erase_in_display(self, how=0, *args, **kwargs):
        for y in range(self.lines):
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = line[x]
        super().erase_in_display(how)


class Caller:
    """The caller's end of the line: the pty's master side, everything it
    received kept as bytes and on an 80 x 25 screen. It answers the door's
    cursor-position probe as an ANSI terminal does."""

    def __init__(self):
        self.master, self.slave = os.openpty()
        self.device = os.ttyname(self.slave)
        self.screen = CallerScreen(80, 25)
        self.stream = pyte.Stream(self.screen)
        self.raw = b""
        self.lock = threading.Lock()
        self.reader = threading.Thread(target=self._read, daemon=True)
        self.reader.start()

    def _read(self):
        while True:
            try:
                data = os.read(self.master, 65536)
            except OSError:
                return
            if not data:
                return
            with self.lock:
                probes = (self.raw[-3:] + data).count(b"\x1b[6n")
                self.raw += data
                self.stream.feed(data.decode("cp437"))
            for _ in range(probes):
                self.send(b"\x1b[1;1R")

    def send(self, data):
        os.write(self.master, data)

    def received(self):
        with self.lock:
            return self.raw

    def wait_for(self, piece, since=0, timeout=10.0):
        """Waits until the bytes from offset since hold piece; the offset
        just after it."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            raw = self.received()
            at = raw.find(piece, since)
            if at >= 0:
                return at + len(piece)
            select.select([], [], [], 0.02)
        raise AssertionError("the caller never got %r; got %r" % (piece, self.received()[since:][-400:]))

    def settle(self, ending, since, timeout=10.0):
        """Waits until what came from offset since ends with ending and
        nothing more follows for a tenth of a second."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            raw = self.received()
            if raw.endswith(ending) and len(raw) - len(ending) >= since:
                select.select([], [], [], 0.1)
                if self.received() == raw:
                    return len(raw)
            select.select([], [], [], 0.02)
        raise AssertionError("the caller's screen never settled on %r; got %r" % (ending, self.received()[-400:]))

    def cells(self):
        """Every cell of rows 1 to 25 (character and colours) and the cursor."""
        with self.lock:
            rows = [
                [(c.data, c.fg, c.bg, c.bold, c.reverse) for c in (self.screen.buffer[y][x] for x in range(80))]
                for y in range(25)
            ]
            return rows, (self.screen.cursor.y + 1, self.screen.cursor.x + 1)

    def row(self, r):
        with self.lock:
            return "".join(self.screen.buffer[r - 1][x].data for x in range(80))

    def close(self):
        os.close(self.slave)
        os.close(self.master)
        self.reader.join(5)


def sysop_cells(term):
    """Rows 1 to 23 of the sysop's screen: characters and colours."""
    scr = term.screen()
    return [[(c.data, c.fg, c.bg, c.bold, c.reverse) for c in (scr.buffer[y][x] for x in range(80))] for y in range(23)]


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


def write_node(work):
    """A node directory: the door configuration naming DOOR.SYS beside it,
    and a DOOR.SYS for a caller on COM1 with the local display on."""
    with open(os.path.join(work, "NODE1.CFG"), "wb") as f:
        f.write(b"DOOR.SYS\r\nChat Test BBS\r\nSam\r\nSysop\r\n")
    with open(os.path.join(ROOT, "tests", "testdata", "drop", "doorsys", "full.sys"), "rb") as f:
        lines = f.read().split(b"\r\n")
    lines[0] = b"COM1:"
    with open(os.path.join(work, "DOOR.SYS"), "wb") as f:
        f.write(b"\r\n".join(lines))


# The interrupted menu prompt, put back where it was: an empty text in
# colour 15 at row 17, column 51.
PROMPT_BACK = b"\x1b[17;51f\x1b[1;37;40m\x1b[0m"


def main():
    work = workdir(os.path.join(ROOT, "examples"))
    write_node(work)
    caller = Caller()
    term = Terminal(
        "sh -c 'TACKWALL_COM1=%s %s NODE1.CFG; echo rc=$? > rc; sleep 30'" % (caller.device, BINARY), work
    )
    try:
        at = caller.wait_for(b"Press (")  # the title screen's pause, once the probe was answered
        caller.send(b"\r")
        at = caller.wait_for(b"Make your selection:", at)
        at = caller.settle(b"\x1b[17;51f\x1b[1;35;40m\x1b[0m", at)  # the menu's prompt
        term.wait_for("Make your selection: [ ]", row=17)
        menu, menu_cursor = caller.cells()
        assert menu_cursor == (17, 51), menu_cursor
        assert caller.row(17)[28:52] == "Make your selection: [ ]", caller.row(17)
        sysop_menu = settled_sysop_cells(term)

        term.keys("F10")
        at = caller.wait_for(b"Sysop CHAT active at ", at)
        term.wait_for("Sysop CHAT active at ", row=1)
        term._tmux("send-keys", "-t", "0", "-l", "Hello from the sysop")
        term.keys("Enter")
        at = caller.wait_for(b"p\x1b[0m\r\n", at)
        caller.send(b"\x1bHi from the caller\r")  # the caller's Esc does not end the chat
        at = caller.wait_for(b"r\x1b[0m\r\n", at)
        term.wait_for("Hi from the caller", row=4)
        rows, _ = caller.cells()
        assert "".join(c[0] for c in rows[0]).startswith("Sysop CHAT active at "), rows[0]
        for r, text in ((3, "Hello from the sysop"), (4, "Hi from the caller")):
            assert "".join(c[0] for c in rows[r - 1][: len(text)]) == text, (r, rows[r - 1][:20])
            assert rows[r - 1][0][1:4] == ("green", "black", True), rows[r - 1][0]  # colour 10
        scr = term.screen()
        assert scr.buffer[2][0].fg == scr.buffer[3][0].fg == "green", scr.buffer[2][0]

        term.keys("Escape")
        at = caller.wait_for(b"Sysop CHAT ended at ", at)
        at = caller.wait_for(b"to Continue", at)
        term.wait_for("Sysop CHAT ended at ", row=7)
        caller.send(b"\r")
        at = caller.wait_for(b"\x1b[2J", at)  # the repaint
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
            if os.path.exists(os.path.join(work, "rc")):
                with open(os.path.join(work, "rc")) as f:
                    rc = f.read()
        assert rc == "rc=0\n", rc
    finally:
        term.close()
        caller.close()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
