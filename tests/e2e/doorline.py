"""Remote sessions of the built door for the end-to-end tests: a BBS node
directory, the caller at the far end of the line with a terminal emulator,
the sysop's console on a pty of its own, and the door process."""
import fcntl
import os
import pty
import select
import shutil
import struct
import subprocess
import tempfile
import termios
import threading
import time

from termscreen import FullEraseScreen, RepeatingScreen, Stream, cells, pc_colour, pyte

PROBE = b"\x1b[6n"
ANSWER = b"\x1b[1;1R"
MINUTES_LEFT = 60
SECURITY = 50
# The door's "wait n seconds" is n x 18 BIOS ticks of 1/18.2065 s.
WAIT_S = 18 / (1193182 / 65536)

# A DOOR.SYS as a Linux BBS writes it (LF line ends); the door writes it back
# with CR LF, from line 33 on only since the directories are given.
DOOR_SYS = [
    "COM1:", "38400", "8", "1", "38400",
    "Y",  # 6: local display
    "N", "N", "N",  # 7-9: printer, page bell, caller alarm
    "JANE CALLER", "SPRINGFIELD", "555-0101", "555-0102", "SECRET",
    str(SECURITY), "7", "12/31/95", "3600", str(MINUTES_LEFT), "GR", "24", "N", "1", "1",
    "12/31/99", "17", "Z", "0", "0", "0", "0", "01/02/70",
    "C:\\BBS\\MAIN", "C:\\BBS\\GEN", "SYSOP", "JANE", "02:00", "Y", "Y", "N", "7", "0",
    "05/16/96", "00:00", "11:15", "99", "3", "512", "1024", "Remote line test", "4", "0",
]
assert len(DOOR_SYS) == 52


def minute_now():
    t = time.localtime()
    return t.tm_hour * 60 + t.tm_min


def door_sys_written_back(lines, minutes_in_door):
    """What the door writes back into DOOR.SYS after a session of the given
    length in which nothing changed: the same lines, the date of line 17 as
    the reader keeps it, the time left recomputed, line 52 as a number."""
    out = list(lines)
    out[16] = "12-31-95"
    out[18] = str(MINUTES_LEFT - minutes_in_door)
    return "".join(x + "\r\n" for x in out).encode()


class Node:
    """A BBS node directory: the door configuration file, the drop file,
    SETUP.DAT naming a data directory, and a "shell" that leaves a mark."""

    def __init__(self, port="COM1:"):
        self.lines = [port] + DOOR_SYS[1:]
        self.dir = tempfile.mkdtemp(prefix="tackwall-line-")
        os.mkdir(self.path("data"))
        self.write("SETUP.DAT", b"data/\r\nRemote lines\r\n\r\nY\r\n")
        self.write("DOOR.CFG", b"door.sys\r\nLine Test BBS\r\nPat\r\nSysop\r\n")
        self.write("DOOR.SYS", "".join(x + "\n" for x in self.lines).encode())
        self.shell = self.path("shell.sh")
        self.write("shell.sh", b"#!/bin/sh\ntouch '%s'\n" % self.path("SHELL-RAN").encode())
        os.chmod(self.shell, 0o755)

    def path(self, name):
        return os.path.join(self.dir, name)

    def write(self, name, data):
        with open(self.path(name), "wb") as f:
            f.write(data)

    def read(self, name):
        with open(self.path(name), "rb") as f:
            return f.read()

    def exists(self, name):
        return os.path.exists(self.path(name))

    def close(self):
        shutil.rmtree(self.dir, ignore_errors=True)


def sized_pty(rows=25, cols=80):
    """A fresh pty whose terminal is rows x cols: (master, slave)."""
    master, slave = pty.openpty()
    fcntl.ioctl(slave, termios.TIOCSWINSZ, struct.pack("HHHH", rows, cols, 0, 0))
    return master, slave


class PtyLine:
    """A pseudo-terminal as the caller's line: the door opens the slave by
    its path, the test holds the master as the caller's modem."""

    def __init__(self):
        self.master, self.slave = pty.openpty()
        self.path = os.ttyname(self.slave)

    def close(self):
        """Closes both ends, once: a second call closes nothing (the numbers
        may belong to another test's descriptors by then)."""
        for fd in (self.master, self.slave):
            if fd >= 0:
                try:
                    os.close(fd)
                except OSError:
                    pass
        self.master = self.slave = -1


class Reader:
    """Reads one descriptor on a thread of its own into a terminal emulator,
    keeping the raw bytes."""

    def __init__(self, fd, screen, stream, decode):
        self.fd = fd
        self.screen, self.stream, self.decode = screen, stream, decode
        self.raw = bytearray()
        self.arrivals = []  # (offset of the first byte of a read, when it came)
        self.lock = threading.Lock()
        self.ended = None  # when the other side closed
        self._stop = False
        self._thread = threading.Thread(target=self._run, daemon=True)
        self._thread.start()

    def _run(self):
        while not self._stop:
            ready, _, _ = select.select([self.fd], [], [], 0.02)
            if not ready:
                continue
            try:
                data = os.read(self.fd, 65536)
            except OSError:  # EIO: the pty's other side is gone
                data = b""
            now = time.monotonic()
            if not data:
                self.ended = now
                return
            with self.lock:
                self.arrivals.append((len(self.raw), now))
                self.raw += data
                self.stream.feed(self.decode(data))
                self.received(now)

    def received(self, now):
        pass

    def stop(self):
        self._stop = True
        self._thread.join(5)

    def size(self):
        with self.lock:
            return len(self.raw)

    def since(self, start):
        with self.lock:
            return bytes(self.raw[start:])

    def wait_bytes(self, piece, start=0, timeout=10.0):
        """Waits until the bytes from offset start on hold piece; the offset
        just after it."""
        end = time.monotonic() + timeout
        while True:
            got = self.since(start)
            at = got.find(piece)
            if at >= 0:
                return start + at + len(piece)
            if time.monotonic() > end:
                raise AssertionError("never received %r; got %r" % (piece, got[-300:]))
            time.sleep(0.002)

    def settle(self, ending, start=0, timeout=10.0):
        """Waits until the bytes from offset start on end with ending and
        nothing more follows for a tenth of a second; the offset of the end."""
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            got = self.since(start)
            if got.endswith(ending):
                time.sleep(0.1)
                if len(self.since(start)) == len(got):
                    return start + len(got)
            time.sleep(0.02)
        raise AssertionError("the screen never settled on %r; got %r" % (ending, self.since(start)[-400:]))

    def arrived(self, piece):
        """When the first byte of piece came."""
        with self.lock:
            at = self.raw.find(piece)
            assert at >= 0, piece
            return [t for offset, t in self.arrivals if offset <= at][-1]

    def row(self, r):
        with self.lock:
            return "".join(self.screen.buffer[r - 1][c].data for c in range(self.screen.columns))

    def cell(self, r, c):
        """The emulator's cell at r, c (1-based)."""
        with self.lock:
            return self.screen.buffer[r - 1][c - 1]

    def colours(self, r, c):
        """The PC colours (foreground, background) of the cell at r, c."""
        cell = self.cell(r, c)
        return pc_colour(cell.fg, cell.bold), pc_colour(cell.bg, False)

    def wait_for(self, text, row=None, timeout=10.0):
        end = time.monotonic() + timeout
        while True:
            rows = range(1, self.screen.lines + 1) if row is None else [row]
            if any(text in self.row(r) for r in rows):
                return
            if time.monotonic() > end:
                raise AssertionError("never saw %r; screen:\n%s" % (text, "\n".join(self.display())))
            time.sleep(0.01)

    def cursor(self):
        """The cursor's row and column (1-based)."""
        with self.lock:
            return self.screen.cursor.y + 1, self.screen.cursor.x + 1

    def wait_cursor(self, row, col, timeout=10.0):
        end = time.monotonic() + timeout
        while self.cursor() != (row, col):
            if time.monotonic() > end:
                raise AssertionError("the cursor never came to %d,%d: %r" % (row, col, self.cursor()))
            time.sleep(0.01)

    def wait_menu(self):
        """Waits until the main menu asks for a choice. The menu throws away
        what was typed while it was being drawn; its cursor at the choice's
        cell (row 17, column 51) comes after that, so what is typed from then
        on is taken."""
        self.wait_for("Make your selection: [ ]", row=17)
        self.wait_cursor(17, 51)

    def cells(self):
        """Every cell of the screen (termscreen.cells) and the cursor's row
        and column."""
        with self.lock:
            return cells(self.screen), (self.screen.cursor.y + 1, self.screen.cursor.x + 1)

    def display(self):
        with self.lock:
            return list(self.screen.display)


class Caller(Reader):
    """The caller's terminal at the far end of the line: 80 x 25, code page
    437 (or UTF-8). It answers the ANSI probe with a fixed answer when
    answering is set; with reports, the emulator itself answers every
    cursor-position question with where its cursor is."""

    def __init__(self, read_fd, write_fd, answering, charset="cp437", reports=False):
        self.write_fd = write_fd
        self.answering = answering
        self.probes = []  # when each probe arrived
        screen = FullEraseScreen(80, 25)
        if reports:
            screen.write_process_input = lambda data: os.write(write_fd, data.encode())
        if charset == "utf-8":
            super().__init__(read_fd, screen, pyte.ByteStream(screen), lambda b: b)
        else:
            super().__init__(read_fd, screen, pyte.Stream(screen), lambda b: b.decode("cp437"))

    def received(self, now):
        while self.raw.count(PROBE) > len(self.probes):
            self.probes.append(now)
            if self.answering:
                os.write(self.write_fd, ANSWER)

    def send(self, data):
        os.write(self.write_fd, data)

    def echo_delay(self, key, echo, timeout=2.0):
        """Seconds from sending key until echo comes back."""
        start = self.size()
        t0 = time.monotonic()
        self.send(key)
        self.wait_bytes(echo, start, timeout)
        return time.monotonic() - t0


class SysopConsole(Reader):
    """The sysop's terminal: a pty of 80 x 25 cells read through a terminal
    emulator. The door takes it as its own terminal (slave as standard input
    and output) or through TACKWALL_CONSOLE (path)."""

    TERM = "xterm"
    HOME = b"\x1bOH"

    def __init__(self):
        self.master, self.slave = sized_pty()
        self.path = os.ttyname(self.slave)
        screen = RepeatingScreen(80, 25)
        super().__init__(self.master, screen, Stream(screen), lambda b: b)

    def press(self, data):
        os.write(self.master, data)

    def close(self):
        self.stop()
        if self.master >= 0:
            os.close(self.slave)
            os.close(self.master)
        self.master = self.slave = -1


class Door:
    """build/tackwall run in a node directory."""

    def __init__(self, binary, node, args, env, stdin, stdout, pass_fds=()):
        full = {k: v for k, v in os.environ.items() if not k.startswith(("TACKWALL_", "LC_"))}
        full.update(TERM=SysopConsole.TERM, LANG="C", COMSPEC=node.shell, SHELL=node.shell)
        # The node's socket in a directory of the node's own, not in the one
        # every door of this user shares: the tests of other runs on this
        # machine neither see it nor take its name.
        full.update(TACKWALL_RUN=node.path("run"))
        full.update(env)
        self.node = node
        self.start_minute = minute_now()
        self.started = time.monotonic()
        self._stderr = open(node.path("stderr.txt"), "wb")
        self.proc = subprocess.Popen(
            [os.path.abspath(binary), *args], cwd=node.dir, env=full, stdin=stdin, stdout=stdout, stderr=self._stderr,
            pass_fds=pass_fds)
        self._pidfd = os.pidfd_open(self.proc.pid)
        self.ended = None

    def running(self):
        return self.proc.poll() is None

    def wait_exit(self, timeout=10.0):
        """The exit code, once the door has ended; the time it ended is in
        ended."""
        ready, _, _ = select.select([self._pidfd], [], [], timeout)
        self.ended = time.monotonic()
        assert ready, "the door is still running after %.1f s" % timeout
        return self.proc.wait(5)

    def minutes_in_door(self):
        """The minutes the door can have counted between its start and now."""
        return (minute_now() - self.start_minute) % 1440

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        if self._pidfd >= 0:
            os.close(self._pidfd)
        self._pidfd = -1
        self._stderr.close()


def written_back_since(node, wall):
    """Seconds from a moment of the wall clock (time.time()) to the door's
    write-back of DOOR.SYS, by the file's own modification time: the end of
    the session as the BBS finds it, without the process's teardown (the
    sanitizers' checks at exit) or this test's own delays in looking."""
    return os.stat(node.path("DOOR.SYS")).st_mtime_ns / 1e9 - wall


def check_written_back(node, door):
    """After a session in which nothing changed the caller's standing: the
    drop file rewritten with the time left recomputed, no error logged."""
    got = node.read("DOOR.SYS")
    possible = {door_sys_written_back(node.lines, m) for m in {0, door.minutes_in_door()}}
    assert got in possible, got
    assert not node.exists("DFRAME.ERR"), node.read("DFRAME.ERR")
    assert node.read("stderr.txt") == b"", node.read("stderr.txt")


# Every way a terminal or a DOS program would send the sysop's keys: the
# xterm sequences of F3-F5, F7-F10, the arrows, Home and Alt-N/Alt-X, and the
# DOS extended-key pairs (a zero byte and the scan code) of the same keys.
# Right's pair (0, 'M') is left out: 'M' is a menu choice the caller may make.
SYSOP_KEYS_FROM_THE_LINE = (
    b"\x1bOR\x1bOS\x1b[15~\x1b[18~\x1b[19~\x1b[20~\x1b[21~"
    b"\x1b[A\x1b[B\x1b[C\x1b[D\x1bOA\x1bOB\x1bOC\x1bOD\x1b[H\x1bOH\x1b[1~\x1bn\x1bx"
    b"\x00\x3d\x00\x3e\x00\x3f\x00\x41\x00\x42\x00\x43\x00\x44\x00\x48\x00\x50\x00\x4b\x00\x47\x00\x31\x00\x2d"
    b"\x1b"
)


def answering_session(door, node, caller, console, hang_up):
    """A caller that answers the probe: the main menu on the caller's screen,
    the sysop keys a caller might send doing nothing, echo at a prompt, then
    the hang-up. Returns the seconds from the hang-up to the door's end."""
    caller.wait_for("Press (ENTER) to Continue", row=23)
    assert len(caller.probes) == 1, caller.probes
    caller.send(b"\r")
    caller.wait_menu()
    assert caller.row(17)[28:52] == "Make your selection: [ ]", caller.row(17)
    assert caller.row(7)[32:48] == "M a i n  M e n u", caller.row(7)
    assert caller.row(9)[28:44] == "[V]iew Tackwall ", caller.row(9)
    assert caller.colours(17, 29) == (0, 7) and caller.colours(9, 30) == (11, 7)
    console.wait_for("Make your selection: [ ]", row=17)
    console.wait_for("HOME=Help", row=25)
    assert console.row(24).startswith("1 (38400E) JANE CALLER"), console.row(24)
    # Row 25 up to the time left and the clock: the level, the toggles' help.
    status = console.row(25)[:69]
    assert "Sec(0)=%d " % SECURITY in status and "HOME=Help" in status, status

    # The caller's bytes are caller's keys only. The menu takes the printable
    # ones as wrong answers; the final z shows that all have been read.
    start = caller.size()
    caller.send(SYSOP_KEYS_FROM_THE_LINE + b"z")
    caller.wait_for("[z]", row=17)
    got = caller.since(start)
    for sysop_text in (b"Sysop CHAT", b"Sysop has exited", b"Thank you for using"):
        assert sysop_text not in got, (sysop_text, got)
    assert door.running()
    assert not node.exists("SHELL-RAN")
    assert console.row(25)[:69] == status, (console.row(25), status)
    assert "Make your selection" in console.row(17)

    # The console's keys still work: Home there swaps in the help rows.
    console.press(SysopConsole.HOME)
    console.wait_for("F3=Print[N]", row=25)
    console.press(SysopConsole.HOME)
    console.wait_for("HOME=Help", row=25)

    # The writer's first line echoes what the caller types, at once.
    start = caller.size()
    caller.send(b"w")
    caller.wait_for("[S]ave  [A]bort", row=21)
    # The writer throws away keys typed ahead once its frame is drawn: the
    # caller types when the cursor is on the first line.
    caller.wait_bytes(b"\x1b[8;16f", start)
    delays = [caller.echo_delay(k, k) for k in (b"H", b"i", b"!")]
    delays.append(caller.echo_delay(b"\b", b"\b \b"))
    caller.wait_for("Hi", row=8)
    # A Linux terminal's keys: the arrows and a UTF-8 character are taken
    # whole and typed nowhere, DEL is Backspace.
    caller.send(b"\x1b[A\x1b[D\x1bOB\xc3\xa9")
    delays.append(caller.echo_delay(b"\x7f", b"\b \b"))
    assert caller.row(8)[15:21] == "H     ", caller.row(8)
    # A door that took a key only at its next check (the next 30-second
    # mark) would answer every key seconds late; a loaded machine delays a
    # key here and there. The middle delay tells the two apart. (That a key
    # is answered the moment it comes is pinned on the fake clock.)
    assert sorted(delays)[len(delays) // 2] < 0.25, delays

    t0 = hang_up()
    hung_up = time.time()
    rc = door.wait_exit(15)
    took = door.ended - t0
    assert rc == 0, rc
    # The hang-up noticed in the wait, not at the door's next check.
    assert written_back_since(node, hung_up) < 1.0, written_back_since(node, hung_up)
    # (The console gives its terminal back with the door's last line at the
    # bottom, so the screen may have scrolled by then.)
    console.wait_for("Carrier lost ... Loading Line Test BBS ")
    assert any(console.row(r).startswith(" " * 19 + "Carrier lost") for r in range(1, 26)), console.display()
    check_written_back(node, door)
    assert not node.exists("data/TACKWALL.DAT") or len(node.read("data/TACKWALL.DAT")) == 0
    return took


def silent_session(door, node, caller):
    """A caller that never answers the probe: asked twice, two seconds
    apart, then refused with the two lines, and after three seconds the
    goodbye; all of it as plain text. Returns the seconds from the first
    probe to the refusal."""
    refusal = (b"\x0cThis door program requires ANSI.SYS compatibility.\r\n"
               b"Returning you back to the BBS...\r\n")
    goodbye = (b"\r\n" + b" " * 26 + b"Thank you for using Tackwall\r\n"
               b"\r\n" + b" " * 20 + b"Please wait while Line Test BBS reloads. \r\n")
    rc = door.wait_exit(30)
    assert rc == 0, rc
    caller.wait_bytes(goodbye)
    assert caller.since(0) == PROBE + PROBE + refusal + goodbye, caller.since(0)
    first, second = caller.arrived(PROBE), caller.probes[1]
    refused, said_goodbye = caller.arrived(refusal), caller.arrived(goodbye)
    waited = refused - first
    # The waits are exact on the fake clock; here they are the real clock's.
    # No delay can make the whole run shorter than its three waits.
    assert door.ended - door.started > WAIT_S * (2 + 2 + 3), door.ended - door.started
    # Each wait is measured between bytes a reader thread saw, which a
    # loaded machine may see late: each must come to between three quarters
    # and one and a half times its length, which a wait that does not wait,
    # or waits twice, does not. Nothing waits before the first probe: it
    # comes sooner after the start than the second comes after it.
    for what, took, seconds in (("probe to probe", second - first, 2), ("to the refusal", refused - second, 2),
                                ("to the goodbye", said_goodbye - refused, 3)):
        assert 0.75 < took / (WAIT_S * seconds) < 1.5, (what, took)
    assert first - door.started < second - first, (first - door.started, second - first)
    check_written_back(node, door)
    return waited


def run(tests):
    """Runs (name, function) pairs side by side, each on a thread of its own,
    and reports every one."""
    results = {}

    def one(name, fn):
        try:
            results[name] = (True, fn())
        except Exception as e:  # report every failure, not just the first
            results[name] = (False, repr(e))

    threads = [threading.Thread(target=one, args=t) for t in tests]
    for t in threads:
        t.start()
    for t in threads:
        t.join()
    failed = 0
    for name, _ in tests:
        ok, what = results.get(name, (False, "did not finish"))
        failed += not ok
        print("ok  " if ok else "FAIL", name, what if what is not None else "")
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    return 1 if failed else 0
