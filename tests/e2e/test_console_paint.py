#!/usr/bin/env python3
"""The sysop console on a real pty: what ncurses paints, read back through a
terminal emulator (pyte), cell by cell with its colours; the keys a terminal
sends, decoded; and the terminal handed back on suspend, close and SIGTERM.

The console is driven by build/tests/tools/console_paint (found beside the
built door given as the first argument), with TACKWALL_CONSOLE naming the
pty's slave side."""
import os
import select
import signal
import subprocess
import sys
import termios

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Reader, sized_pty  # noqa: E402
from termscreen import RepeatingScreen, Stream, pc_colour  # noqa: E402

DRIVER = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "tests", "tools", "console_paint")


class Console(Reader):
    """The driver with its console on a fresh pty of the given size, read
    through a terminal emulator."""

    def __init__(self, term, rows=25, cols=80):
        self.master, self.slave = sized_pty(rows, cols)
        screen = RepeatingScreen(cols, rows)
        env = {k: v for k, v in os.environ.items() if not k.startswith("LC_")}
        env.update(TERM=term, LANG="C", TACKWALL_CONSOLE=os.ttyname(self.slave))
        self.proc = subprocess.Popen([DRIVER], stdin=subprocess.PIPE, stdout=subprocess.PIPE, env=env)
        super().__init__(self.master, screen, Stream(screen), lambda b: b)

    def cmd(self, line):
        """Run one driver command; return its answer once everything it drew
        has come through (the driver marks the end with a title sequence)."""
        start = self.size()
        self.proc.stdin.write((line + "\n").encode())
        self.proc.stdin.flush()
        ready, _, _ = select.select([self.proc.stdout], [], [], 10)
        assert ready, "no answer to %r" % line
        answer = self.proc.stdout.readline().decode().strip()
        self.wait_bytes(b"\x1b]2;" + line.encode() + b"\x07", start)
        return answer

    def send(self, data):
        os.write(self.master, data)

    def text(self, row, col, n):
        return "".join(self.cell(row, col + i).data for i in range(n))

    def modes(self):
        return termios.tcgetattr(self.slave)[3]

    def close(self):
        if self.proc.poll() is None:
            self.proc.stdin.close()
            self.proc.wait(10)
        # With the slave side closed the reader sees the end and stops, before
        # the master's descriptor number can go to the next pty.
        os.close(self.slave)
        self.stop()
        os.close(self.master)


def expect_cells(con, row, col, text, fg, bg, blink=False):
    """text at row, col (1-based) in PC colours fg on bg."""
    assert con.text(row, col, len(text)) == text, (row, col, con.text(row, col, len(text)))
    for i in range(len(text)):
        c = con.cell(row, col + i)
        got = (pc_colour(c.fg, c.bold), pc_colour(c.bg, False), c.strikethrough)
        assert got == (fg, bg, blink), (row, col + i, got, c)


def expect_picture(con):
    expect_cells(con, 1, 2, "ello", 14, 1)
    expect_cells(con, 2, 10, "\u250c\u2500\u2500\u2510", 10, 0)
    expect_cells(con, 3, 10, "\u2502\u2591\u2588\u2502", 10, 0)
    expect_cells(con, 4, 1, "grey", 7, 0)
    expect_cells(con, 5, 5, "Blink", 12, 0, blink=True)
    expect_cells(con, 6, 1, "\u263a\u2191\u00df\u25a0", 0, 7)
    expect_cells(con, 7, 1, "cyan", 3, 6)
    expect_cells(con, 25, 80, "X", 15, 4)
    # Cells never written are blanks in grey on black, as on the PC.
    expect_cells(con, 12, 30, "    ", 7, 0)
    expect_cells(con, 2, 1, "         ", 7, 0)


def test_paint(term):
    con = Console(term)
    try:
        assert con.cmd("paint") == "painted"
        expect_cells(con, 1, 1, "H", 14, 1)
        expect_picture(con)
        assert (con.screen.cursor.y, con.screen.cursor.x) == (9, 19)
        assert not con.screen.cursor.hidden

        # A second paint sends the change only, and hides the cursor.
        before = con.size()
        assert con.cmd("change") == "changed"
        assert con.size() - before < 120, con.since(before)
        expect_cells(con, 1, 1, "Jello", 14, 1)
        assert con.screen.cursor.hidden
    finally:
        con.close()


KEYS = [
    (b"\x1b[A", [18432]),  # Up, normal cursor mode
    (b"\x1bOA", [18432]),  # Up, application mode (what the keypad mode asks for)
    (b"\x1b[B\x1b[D\x1b[C", [20480, 19200, 19712]),
    (b"\x1bOH\x1b[H\x1b[F", [18176, 18176, 20224]),
    (b"\x1b[5~\x1b[6~\x1b[2~\x1b[3~", [18688, 20736, 20992, 21248]),
    (b"\x1bOP\x1bOR\x1bOS", [15104, 15616, 15872]),  # F1, F3, F4
    (b"\x1b[15~\x1b[17~\x1b[18~\x1b[19~\x1b[20~\x1b[21~", [16128, 16384, 16640, 16896, 17152, 17408]),
    (b"\x1b", [27]),  # a lone Esc, once the Esc wait is over
    (b"\x1bx\x1bX\x1bn", [11520, 11520, 12544]),  # Alt-X, Alt-N
    (b"\x1b1", [27, 49]),
    ("é─".encode(), [130, 196]),
    (b"\x03a", [97]),  # Ctrl-C is no key and ends nothing
    (b"A\x7f\x08\r", [65, 8, 8, 13]),
]


def test_keys(term):
    con = Console(term)
    try:
        assert con.cmd("paint") == "painted"
        for data, codes in KEYS:
            con.send(data)
            got = con.cmd("keys %d" % len(codes))
            assert got == "keys " + " ".join(map(str, codes)), (data, got)
        assert con.proc.poll() is None

        con.send(b"abc")
        assert con.cmd("keys 1") == "keys 97"  # b and c are read and waiting
        assert con.cmd("flush") == "flushed 0"
        con.send(b"z")
        assert con.cmd("keys 1") == "keys 122"
    finally:
        con.close()


def test_suspend_resume_close():
    con = Console("xterm")
    try:
        assert con.cmd("paint") == "painted"
        modes = con.modes()
        assert not modes & termios.ICANON and not modes & termios.ECHO

        before = con.size()
        assert con.cmd("suspend") == "suspended"
        modes = con.modes()
        assert modes & termios.ICANON and modes & termios.ECHO, "the shell gets a normal terminal"
        assert b"\x1b[?1049l" in con.since(before), "back from the alternate screen"

        with con.lock:
            con.screen.reset()  # whatever the shell left there
        assert con.cmd("resume") == "resumed"
        assert not con.modes() & termios.ICANON
        expect_cells(con, 1, 1, "H", 14, 1)
        expect_picture(con)
        assert (con.screen.cursor.y, con.screen.cursor.x) == (9, 19)

        assert con.cmd("close") == "closed"  # twice, harmlessly
        modes = con.modes()
        assert modes & termios.ICANON and modes & termios.ECHO
        con.proc.stdin.close()
        assert con.proc.wait(10) == 0
    finally:
        con.close()


def test_sigterm_gives_the_terminal_back():
    con = Console("xterm-256color")
    try:
        assert con.cmd("paint") == "painted"
        before = con.size()
        con.proc.stdin.write(b"term\n")
        con.proc.stdin.flush()
        assert con.proc.wait(10) == -signal.SIGTERM
        con.wait_bytes(b"\x1b[?1049l", before)
        tail = con.since(before)
        modes = con.modes()
        assert modes & termios.ICANON and modes & termios.ECHO
        assert tail.startswith(b"\x1b[0m\x1b[?25h"), tail
        assert b"\x1b[?1049l" in tail, tail
    finally:
        con.close()


def test_24_rows():
    """An 80 x 24 terminal shows rows 2 to 25 while rows 24 and 25 hold
    anything (the status rows), rows 1 to 24 when they are blank."""
    con = Console("xterm", rows=24, cols=80)
    try:
        assert con.cmd("paint") == "painted"
        expect_cells(con, 1, 10, "\u250c\u2500\u2500\u2510", 10, 0)  # row 2
        expect_cells(con, 6, 1, "cyan", 3, 6)  # row 7
        expect_cells(con, 24, 80, "X", 15, 4)  # row 25, the last cell
        assert (con.screen.cursor.y, con.screen.cursor.x) == (8, 19)  # row 10, column 20
        assert not con.screen.cursor.hidden

        # Back from the shell the screen is shown by the same rule.
        assert con.cmd("suspend") == "suspended"
        with con.lock:
            con.screen.reset()
        assert con.cmd("resume") == "resumed"
        expect_cells(con, 1, 10, "\u250c\u2500\u2500\u2510", 10, 0)
        expect_cells(con, 24, 80, "X", 15, 4)

        assert con.cmd("rows-off") == "rows off"
        expect_cells(con, 1, 1, "Hello", 14, 1)
        expect_cells(con, 2, 10, "\u250c\u2500\u2500\u2510", 10, 0)
        expect_cells(con, 7, 1, "cyan", 3, 6)
        expect_cells(con, 24, 70, "           ", 7, 0)  # row 24
        assert (con.screen.cursor.y, con.screen.cursor.x) == (9, 19)
    finally:
        con.close()


def test_small_terminal():
    """Smaller still: the status rows stay at the bottom, the rows that do not
    fit are left out at the top, the columns past the edge at the right."""
    con = Console("xterm", rows=20, cols=60)
    try:
        assert con.cmd("paint") == "painted"
        expect_cells(con, 2, 1, "cyan", 3, 6)  # row 7 on the terminal's row 2
        assert con.cmd("change") == "changed"  # row 1, out of view
        expect_cells(con, 2, 1, "cyan", 3, 6)
        assert con.cmd("rows-off") == "rows off"
        expect_cells(con, 1, 1, "Jello", 14, 1)
        expect_cells(con, 2, 10, "\u250c\u2500\u2500\u2510", 10, 0)
        assert con.proc.poll() is None
    finally:
        con.close()


def test_told_status_rows():
    """The rows kept in view are those the screen was told are the status
    rows: none told, a short terminal shows the screen from row 1 whatever
    rows 24 and 25 hold; told row 25 alone, it keeps that row at its bottom."""
    con = Console("xterm", rows=24, cols=80)
    try:
        assert con.cmd("paint") == "painted"
        expect_cells(con, 24, 80, "X", 15, 4)  # rows 24 and 25 until told: row 25 at the bottom
        assert con.cmd("status-rows 1 0") == "status rows 1 0"
        expect_cells(con, 1, 1, "Hello", 14, 1)
        expect_cells(con, 7, 1, "cyan", 3, 6)
        assert (con.screen.cursor.y, con.screen.cursor.x) == (9, 19)
        assert con.cmd("status-rows 25 1") == "status rows 25 1"
        expect_cells(con, 1, 10, "\u250c\u2500\u2500\u2510", 10, 0)  # row 2
        expect_cells(con, 24, 80, "X", 15, 4)
    finally:
        con.close()


def main():
    assert os.access(DRIVER, os.X_OK), "build the console driver first: %s" % DRIVER
    tests = [
        ("paint xterm", lambda: test_paint("xterm")),
        ("paint xterm-256color", lambda: test_paint("xterm-256color")),
        ("keys xterm", lambda: test_keys("xterm")),
        ("keys xterm-256color", lambda: test_keys("xterm-256color")),
        ("suspend, resume, close", test_suspend_resume_close),
        ("SIGTERM", test_sigterm_gives_the_terminal_back),
        ("80 x 24", test_24_rows),
        ("small terminal", test_small_terminal),
        ("told status rows", test_told_status_rows),
    ]
    failed = 0
    for name, fn in tests:
        try:
            fn()
            print("ok  ", name)
        except Exception as e:  # report every failure, not just the first
            failed += 1
            print("FAIL", name, repr(e))
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
