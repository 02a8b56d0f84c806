#!/usr/bin/env python3
"""What the sysop reads once the built door has ended: on the sysop's
terminal (tmux) the text the door printed last, alone on its row, and after
an error the one plain line naming what failed and where, which standard
error gets too, but never when standard error is the caller's line (a socket
under /FD, the caller's pty)."""
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Node, run  # noqa: E402
from tmuxterm import Terminal, file_when_whole  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def work_dir(with_setup=True):
    d = os.path.realpath(tempfile.mkdtemp(prefix="tackwall-fail-"))
    if with_setup:
        shutil.copy(os.path.join(ROOT, "examples", "SETUP.DAT"), d)
    return d


def logged(directory, number):
    """DFRAME.ERR holds the trap's line for the error number."""
    with open(os.path.join(directory, "DFRAME.ERR"), "rb") as f:
        return f.read().startswith(b"RovaRiduv: ERROR #  %d " % number)


def pane_rows(term):
    """The pane's non-blank rows."""
    return [row.rstrip() for row in term.screen().display if row.strip()]


def final_rows(term, expected, timeout=10.0):
    """The pane's non-blank rows once they are the expected ones, or as they
    are when the time is up: the door has ended, but the terminal may still
    be drawing what it wrote last."""
    end = time.monotonic() + timeout
    while pane_rows(term) != expected and time.monotonic() < end:
        time.sleep(0.05)
    return pane_rows(term)


def pane_after_exit(work, expected, redirect=""):
    """LOCAL in tmux without SETUP.DAT, to the end: the pane's non-blank rows
    once the door has ended."""
    term = Terminal("sh -c '%s LOCAL %s; echo rc=$? > rc; sleep 30'" % (BINARY, redirect), work)
    try:
        end = time.monotonic() + 15
        while not os.path.exists(os.path.join(work, "rc")) and time.monotonic() < end:
            term.keys("Enter")  # cuts the trap's wait short
            time.sleep(0.2)
        assert file_when_whole(os.path.join(work, "rc")) == "rc=0\n"
        return final_rows(term, expected)
    finally:
        term.close()


def wrapped(line):
    """A line as an 80-column terminal shows it: cut at column 80 (a long
    scratch directory takes it past one row)."""
    return [line[i:i + 80].rstrip() for i in range(0, len(line), 80)]


def trap_on_the_terminal():
    work = work_dir(with_setup=False)
    try:
        line = "tackwall: %s/SETUP.DAT: file not found (error 53)" % work
        expected = ["File not found  Aborting.......", *wrapped(line)]
        # Standard error is the sysop's terminal here: the line comes once.
        rows = pane_after_exit(work, expected)
        assert rows == expected, rows
    finally:
        shutil.rmtree(work, ignore_errors=True)


def trap_on_the_terminal_and_standard_error():
    work = work_dir(with_setup=False)
    try:
        line = "tackwall: %s/SETUP.DAT: file not found (error 53)" % work
        expected = ["File not found  Aborting.......", *wrapped(line)]
        rows = pane_after_exit(work, expected, "2> err.txt")
        assert rows == expected, rows
        with open(os.path.join(work, "err.txt")) as f:
            assert f.read() == line + "\n"
    finally:
        shutil.rmtree(work, ignore_errors=True)


def last_line_alone():
    """F8 at the main menu: "Returning you to DOS" is printed over the
    menu's rows, and only it is left on the terminal."""
    work = work_dir()
    term = Terminal("sh -c '%s LOCAL; echo rc=$? > rc; sleep 30'" % BINARY, work)
    try:
        term.wait_for("Put it on the Tackwall!", row=16)
        term.keys("Enter")
        term.wait_for("Make your selection: ", row=17)
        term.keys("F8")
        assert file_when_whole(os.path.join(work, "rc")) == "rc=0\n"
        rows = final_rows(term, ["Returning you to DOS"])
        assert rows == ["Returning you to DOS"], rows
    finally:
        term.close()
        shutil.rmtree(work, ignore_errors=True)


def headless(args, env, work, user=()):
    full = {k: v for k, v in os.environ.items() if not k.startswith("TACKWALL_")}
    full.update(env, TACKWALL_CONSOLE="none", TACKWALL_RUN=os.path.join(work, "run"))
    p = subprocess.run([*user, BINARY, *args], cwd=work, env=full, stdin=subprocess.DEVNULL, capture_output=True,
                       timeout=30)
    assert p.returncode == 0
    return p.stdout.decode(), p.stderr.decode()


def device_unavailable():
    node = Node(port="COM2:")
    try:
        out, err = headless(["DOOR.CFG"], {"TACKWALL_COM2": "/dev/tackwall-no-such-port"}, node.dir)
        assert out == ""
        assert err == ("tackwall: TACKWALL_COM2=/dev/tackwall-no-such-port: device unavailable: no such file "
                       "(error 68)\n"), err
        assert logged(node.dir, 68)
    finally:
        node.close()


def device_not_permitted():
    """A serial port the door's user may not open (not in dialout): the
    failure says so. Run as a user who is not root, whoever runs the test."""
    node = Node(port="COM2:")
    try:
        device = node.path("ttyS1")
        with open(device, "wb"):
            pass
        os.chmod(device, 0)
        user = ()
        if os.geteuid() == 0:
            user = ("setpriv", "--reuid=65534", "--regid=65534", "--clear-groups")
            os.chmod(node.dir, 0o777)
            for name in os.listdir(node.dir):
                if name != "ttyS1":
                    os.chmod(node.path(name), 0o777 if os.path.isdir(node.path(name)) else 0o666)
        out, err = headless(["DOOR.CFG"], {"TACKWALL_COM2": device}, node.dir, user)
        assert out == ""
        assert err == "tackwall: TACKWALL_COM2=%s: device unavailable: permission denied (error 68)\n" % device, err
        assert logged(node.dir, 68)
    finally:
        node.close()


def refused_start():
    work = work_dir()
    try:
        with open(os.path.join(work, "DOOR.CFG"), "wb") as f:
            f.write(b"C:\\BBS\\EXITINFO.BBS\r\nBBS\r\nPat\r\nSysop\r\n")
        out, err = headless(["DOOR.CFG"], {}, work)
        assert err.startswith("tackwall: %s/DOOR.CFG: line 1 names no drop file the door reads "
                              "(\"C:\\BBS\\EXITINFO.BBS\"; it must end in DOOR.SYS," % work), err
        assert err.count("\n") == 1, err
        assert not os.path.exists(os.path.join(work, "DFRAME.ERR"))
    finally:
        shutil.rmtree(work, ignore_errors=True)


def read_all(fd, quiet=1.0):
    """Everything the far end gets until it hangs up or stays quiet."""
    got = b""
    while True:
        ready, _, _ = select.select([fd], [], [], quiet)
        if not ready:
            return got
        try:
            data = os.read(fd, 65536)
        except OSError:
            return got
        if not data:
            return got
        got += data


def not_on_a_stdio_caller():
    """/FD with one socket as standard input, output and error: the error
    trap's line goes to DFRAME.ERR and nowhere near the caller."""
    work = work_dir()
    door_end, caller = socket.socketpair()
    try:
        full = {k: v for k, v in os.environ.items() if not k.startswith("TACKWALL_")}
        full.update(TACKWALL_RUN=os.path.join(work, "run"))
        fd = door_end.fileno()
        p = subprocess.Popen([BINARY, "MISSING.CFG", "/FD"], cwd=work, env=full, stdin=fd, stdout=fd, stderr=fd)
        door_end.close()
        assert p.wait(30) == 0
        got = read_all(caller.fileno())
        assert b"tackwall" not in got and b"error" not in got, got
        assert logged(work, 53)
    finally:
        caller.close()
        shutil.rmtree(work, ignore_errors=True)


def not_on_the_callers_pty():
    """The caller's pty as the line (TACKWALL_COM1) and as the door's
    standard input, output and error, as some BBSes start their doors: a
    failure after the line is open (no SETUP.DAT) says nothing on it."""
    node = Node()
    os.remove(node.path("SETUP.DAT"))
    master, slave = pty.openpty()
    try:
        full = {k: v for k, v in os.environ.items() if not k.startswith("TACKWALL_")}
        full.update(TACKWALL_COM1=os.ttyname(slave), TERM="xterm", TACKWALL_RUN=node.path("run"))
        p = subprocess.Popen([BINARY, "DOOR.CFG"], cwd=node.dir, env=full, stdin=slave, stdout=slave, stderr=slave)
        got = b""
        end = time.monotonic() + 20
        while p.poll() is None and time.monotonic() < end:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                data = os.read(master, 65536)
                got += data
                if b"\x1b[6n" in data:
                    os.write(master, b"\x1b[1;1R")  # the terminal answers the probe
        assert p.wait(5) == 0
        got += read_all(master, 0.3)
        assert b"tackwall:" not in got and b"file not found" not in got.lower(), got[-300:]
        assert logged(node.dir, 53)
    finally:
        os.close(master)
        os.close(slave)
        node.close()


if __name__ == "__main__":
    sys.exit(run([
        ("the trap on the sysop's terminal", trap_on_the_terminal),
        ("the trap on the terminal and standard error", trap_on_the_terminal_and_standard_error),
        ("the last line alone", last_line_alone),
        ("a line that cannot be opened", device_unavailable),
        ("a line not permitted", device_not_permitted),
        ("a refused start", refused_start),
        ("not on a /FD caller", not_on_a_stdio_caller),
        ("not on the caller's pty", not_on_the_callers_pty),
    ]))
