#!/usr/bin/env python3
"""The door on a pseudo-terminal as COM1 (TACKWALL_COM1 naming the slave, the
test holding the master as the caller's modem): the ANSI probe answered and
not, the caller's keys, echo, and the hang-up when the master is closed."""
import os
import signal
import sys
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, SysopConsole, answering_session, check_written_back  # noqa: E402
from doorline import run, silent_session, written_back_since  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])


def answered():
    node, line, console = Node(), PtyLine(), SysopConsole()
    # The sysop's console is the door's own terminal.
    door = Door(BINARY, node, ["DOOR.CFG"], {"TACKWALL_COM1": line.path}, console.slave, console.slave)
    caller = Caller(line.master, line.master, answering=True)
    try:
        def hang_up():
            caller.stop()
            os.close(line.master)
            line.master = -1
            return time.monotonic()

        took = answering_session(door, node, caller, console, hang_up)
        return "hang-up to exit %.1f ms" % (took * 1000)
    finally:
        door.close()
        caller.stop()
        console.close()
        line.close()
        node.close()


def silent():
    node, line = Node(), PtyLine()
    door = Door(BINARY, node, ["DOOR.CFG"], {"TACKWALL_COM1": line.path, "TACKWALL_CONSOLE": "none"},
                None, None)
    caller = Caller(line.master, line.master, answering=False)
    try:
        return "refused after %.2f s" % silent_session(door, node, caller)
    finally:
        door.close()
        caller.stop()
        line.close()
        node.close()


def sighup():
    """SIGHUP is carrier loss: the door ends through the usual way out."""
    node, line = Node(), PtyLine()
    door = Door(BINARY, node, ["DOOR.CFG"], {"TACKWALL_COM1": line.path, "TACKWALL_CONSOLE": "none"},
                None, None)
    caller = Caller(line.master, line.master, answering=True)
    try:
        caller.wait_for("Press (ENTER) to Continue", row=23)
        t0, sent = time.monotonic(), time.time()
        door.proc.send_signal(signal.SIGHUP)
        assert door.wait_exit(15) == 0
        assert written_back_since(node, sent) < 1.0, written_back_since(node, sent)
        check_written_back(node, door)
        return "signal to exit %.1f ms" % ((door.ended - t0) * 1000)
    finally:
        door.close()
        caller.stop()
        line.close()
        node.close()


def sigterm():
    """SIGTERM, as a BBS or a service manager sends it, ends the session as a
    carrier loss does: the drop file written back, the sysop's terminal given
    back in its normal mode, exit code 0. SIGINT and SIGQUIT before it change
    nothing."""
    node, line, console = Node(), PtyLine(), SysopConsole()
    door = Door(BINARY, node, ["DOOR.CFG"], {"TACKWALL_COM1": line.path}, console.slave, console.slave)
    caller = Caller(line.master, line.master, answering=True)
    try:
        caller.wait_for("Press (ENTER) to Continue", row=23)
        console.wait_for("HOME=Help", row=25)
        for sig in (signal.SIGINT, signal.SIGQUIT):
            door.proc.send_signal(sig)
        # The signals are the door's before it reads another key: once the
        # key behind them is answered, they have done all they would do.
        caller.send(b"\r")
        caller.wait_for("Make your selection: [ ]", row=17)
        assert door.running()
        t0, sent = time.monotonic(), time.time()
        door.proc.send_signal(signal.SIGTERM)
        assert door.wait_exit(15) == 0
        assert written_back_since(node, sent) < 1.0, written_back_since(node, sent)
        console.wait_for("Carrier lost ... Loading Line Test BBS ")
        check_written_back(node, door)
        modes = termios.tcgetattr(console.slave)[3]
        assert modes & termios.ICANON and modes & termios.ECHO, modes
        return "signal to exit %.1f ms" % ((door.ended - t0) * 1000)
    finally:
        door.close()
        caller.stop()
        console.close()
        line.close()
        node.close()


if __name__ == "__main__":
    sys.exit(run([("answered, keys, hang-up", answered), ("never answered", silent), ("SIGHUP", sighup),
                  ("SIGTERM", sigterm)]))
