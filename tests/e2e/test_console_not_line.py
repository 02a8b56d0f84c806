#!/usr/bin/env python3
"""The sysop console is never the caller's line. The door started by a BBS
with the caller's pty as its standard input and output, and the line named
as that same terminal (fd:0, or the pty's path) without /FD, or a
DOOR32.SYS naming standard I/O (telnet without a handle): no curses
start-up, no status rows and no sysop key reach or come from the caller, and
a flood of F5 sequences runs no shell. Standard
error (a file here, not the caller) says why the door runs headless."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, run  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
F5 = b"\x1b[15~"
# What a curses start-up or the status rows would put on the caller's screen.
CONSOLE_MARKS = (b"\x1b[?1049h", b"\x1b[?1h", b"\x1b=", b"HOME=Help", b"(38400E)")
MARK = b"-- the end of the door's output --"


# A DOOR32.SYS for a caller on standard I/O: telnet, no handle.
DOOR32_SYS = b"2\n-1\n38400\nLine Test BBS 1.0\n17\nJANE CALLER\nJANE\n50\n60\n1\n1\n"


def hijack(line_value, console=None):
    node, line = Node(), PtyLine()
    env = {}
    if line_value is not None:
        env["TACKWALL_COM1"] = line_value(line)
    else:
        node.write("DOOR.CFG", b"door32.sys\r\nLine Test BBS\r\nPat\r\nSysop\r\n")
        node.write("door32.sys", DOOR32_SYS)
    if console is not None:
        env["TACKWALL_CONSOLE"] = console(line)
    door = Door(BINARY, node, ["DOOR.CFG"], env, line.slave, line.slave)
    caller = Caller(line.master, line.master, answering=True)
    try:
        caller.wait_for("Press (ENTER) to Continue", row=23)
        # Typed ahead before the door reads them, and again at the menu. A
        # shell run for any of them would be the node's COMSPEC, which leaves
        # SHELL-RAN behind.
        caller.send(F5 * 400 + b"\r")
        caller.wait_menu()
        caller.send(F5 * 400 + b"z")
        # The z answered: every F5 before it has been read, and a shell run
        # for one would have ended (the door waits for it) before that.
        caller.wait_for("[z]", row=17)
        assert not node.exists("SHELL-RAN")
        got = caller.since(0)
        for mark in CONSOLE_MARKS:
            assert mark not in got, (mark, got[:400])
        assert door.running()
        caller.send(b"q")  # and Enter at the closing box's pause
        caller.wait_for("Press (ENTER) to Continue")
        caller.send(b"\r")
        assert door.wait_exit(10) == 0
        err = node.read("stderr.txt").decode()
        assert "is the caller's line" in err and "running without a sysop console" in err, err
        assert err.count("\n") == 1, err
        node.write("stderr.txt", b"")  # the rest of the check wants it empty
        assert not node.exists("DFRAME.ERR")
        if line_value is None:
            assert node.read("door32.sys") == DOOR32_SYS  # not written back
        return err.strip()
    finally:
        door.close()
        caller.stop()
        line.close()
        node.close()


def door32_that_fails():
    """A DOOR32.SYS that is not there, under a BBS that runs the door on the
    caller's pty without /FD: the reader's error screen and the end are the
    sysop's, so none of it reaches the caller's terminal, which may be the
    line the missing file would have chosen. The failure line goes to
    standard error, a file here."""
    node, line = Node(), PtyLine()
    node.write("DOOR.CFG", b"door32.sys\r\nLine Test BBS\r\nPat\r\nSysop\r\n")
    door = Door(BINARY, node, ["DOOR.CFG"], {}, line.slave, line.slave)
    caller = Caller(line.master, line.master, answering=True)
    try:
        assert door.wait_exit(15) == 0
        # A mark written to the terminal after the door's end comes behind
        # everything the door wrote there.
        os.write(line.slave, MARK)
        caller.wait_bytes(MARK)
        got = caller.since(0)
        for mark in CONSOLE_MARKS + (b"ERROR", b"Error reading", b"tackwall:"):
            assert mark not in got, (mark, got[:400])
        err = node.read("stderr.txt").decode()
        assert "DOOR32.SYS" in err.upper() and "error 53" in err, err
        node.write("stderr.txt", b"")
        return err.strip()
    finally:
        door.close()
        caller.stop()
        line.close()
        node.close()


if __name__ == "__main__":
    sys.exit(run([
        ("fd:0", lambda: hijack(lambda line: "fd:0")),
        ("the pty's path", lambda: hijack(lambda line: line.path)),
        ("/dev/fd/1", lambda: hijack(lambda line: "/dev/fd/1")),
        ("TACKWALL_CONSOLE naming the line", lambda: hijack(lambda line: "fd:0", lambda line: line.path)),
        ("DOOR32.SYS choosing standard I/O", lambda: hijack(None)),
        ("DOOR32.SYS missing", door32_that_fails),
    ]))
