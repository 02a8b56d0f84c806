#!/usr/bin/env python3
"""The door on a connected TCP socket that the BBS leaves open for it
(TACKWALL_COM<n>=fd:<k>, n the drop file's port): the ANSI probe answered
and not, the caller's keys, echo, and the hang-up when the caller closes the
connection or resets it."""
import os
import socket
import struct
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import WAIT_S, Caller, Door, Node, SysopConsole, answering_session, check_written_back, run  # noqa: E402
from doorline import silent_session, written_back_since  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])


def connection():
    """A loopback TCP connection: (the door's end, the caller's end)."""
    with socket.create_server(("127.0.0.1", 0)) as server:
        caller = socket.create_connection(server.getsockname())
        door, _ = server.accept()
    return door, caller


def start(node, door_end, env=None):
    """The door on port 3 of the drop file, given the door's end of the
    connection; TACKWALL_COM1 names a line that is not there, so only the
    port's own variable can have opened it."""
    k = door_end.fileno()
    full = {"TACKWALL_COM3": "fd:%d" % k, "TACKWALL_COM1": node.path("no-such-line")}
    full.update(env or {})
    console = None
    if "TACKWALL_CONSOLE" not in full:
        console = SysopConsole()
    door = Door(BINARY, node, ["door.cfg"], full, console.slave if console else None,
                console.slave if console else None, pass_fds=(k,))
    door_end.close()  # the door holds the only copy now
    return door, console


def answered(reset):
    node = Node(port="COM3")
    door_end, caller_end = connection()
    door, console = start(node, door_end)
    caller = Caller(caller_end.fileno(), caller_end.fileno(), answering=True)
    try:
        def hang_up():
            caller.stop()
            if reset:  # no orderly close: the door's next read fails with ECONNRESET
                caller_end.setsockopt(socket.SOL_SOCKET, socket.SO_LINGER, struct.pack("ii", 1, 0))
            caller_end.close()
            return time.monotonic()

        took = answering_session(door, node, caller, console, hang_up)
        return "hang-up to exit %.1f ms" % (took * 1000)
    finally:
        door.close()
        caller.stop()
        caller_end.close()
        console.close()
        node.close()


def silent():
    node = Node(port="COM3")
    door_end, caller_end = connection()
    door, _ = start(node, door_end, {"TACKWALL_CONSOLE": "none"})
    caller = Caller(caller_end.fileno(), caller_end.fileno(), answering=False)
    try:
        return "refused after %.2f s" % silent_session(door, node, caller)
    finally:
        door.close()
        caller.stop()
        caller_end.close()
        node.close()


def hang_up_at_the_probe():
    """A caller gone before the probe's wait is over: the door ends no later
    than the end of the wait, with the drop file written back."""
    node = Node(port="COM3")
    door_end, caller_end = connection()
    door, _ = start(node, door_end, {"TACKWALL_CONSOLE": "none"})
    try:
        caller_end.settimeout(5)
        assert caller_end.recv(100) == b"\x1b[6n"
        probed = time.time()
        caller_end.close()
        assert door.wait_exit(15) == 0
        # By the end of the probe's wait of 2 seconds, which is never done
        # twice: at most one and a half of it (see silent_session).
        ended = written_back_since(node, probed)
        assert ended < 1.5 * WAIT_S * 2, ended
        check_written_back(node, door)
        return "ended %.2f s after the probe" % ended
    finally:
        door.close()
        caller_end.close()
        node.close()


if __name__ == "__main__":
    sys.exit(run([
        ("answered, keys, closed", lambda: answered(reset=False)),
        ("answered, keys, reset", lambda: answered(reset=True)),
        ("never answered", silent),
        ("closed during the probe", hang_up_at_the_probe),
    ]))
