#!/usr/bin/env python3
"""The door with /FD: the caller on its standard input and output, as a BBS
runs a "stdio" door. On pipes: the ANSI probe answered, the caller's keys,
output unbuffered as on a tty, and the hang-up at the end of input or when
nobody reads the output any more. On one socket as both: the probe never
answered."""
import os
import socket
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import PROBE, Caller, Door, Node, SysopConsole, answering_session, check_written_back  # noqa: E402
from doorline import run, silent_session, written_back_since  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])


class Pipes:
    """The door's standard input and output as two pipes."""

    def __init__(self):
        self.door_in, self.caller_out = os.pipe()
        self.caller_in, self.door_out = os.pipe()

    def start(self, node, env):
        door = Door(BINARY, node, ["door.cfg", "/fd"], env, self.door_in, self.door_out)
        for fd in (self.door_in, self.door_out):
            os.close(fd)
        self.door_in = self.door_out = -1
        return door

    def close(self):
        for fd in (self.door_in, self.caller_out, self.caller_in, self.door_out):
            if fd >= 0:
                try:
                    os.close(fd)
                except OSError:
                    pass


def answered():
    node, pipes, console = Node(), Pipes(), SysopConsole()
    door = pipes.start(node, {"TACKWALL_CONSOLE": console.path})
    caller = Caller(pipes.caller_in, pipes.caller_out, answering=True)
    try:
        # Unbuffered on pipes: the probe comes when it is sent, two seconds
        # before what the door sends after its wait, not with it.
        caller.wait_for("Press (ENTER) to Continue", row=23)
        assert caller.arrived(b"to Continue") - caller.arrived(PROBE) > 1.5

        hung_up_at = []

        def hang_up():  # end of input; the door's output is still read
            hung_up_at.append(caller.size())
            os.close(pipes.caller_out)
            pipes.caller_out = -1
            return time.monotonic()

        took = answering_session(door, node, caller, console, hang_up)
        end = time.monotonic() + 10
        while caller.ended is None and time.monotonic() < end:
            time.sleep(0.01)
        assert caller.ended is not None, "the door's output is still open"
        # The caller is gone: no goodbye follows the hang-up.
        assert caller.since(hung_up_at[0]) == b"", caller.since(hung_up_at[0])
        return "hang-up to exit %.1f ms" % (took * 1000)
    finally:
        door.close()
        caller.stop()
        console.close()
        pipes.close()
        node.close()


def output_unread():
    """The caller stops reading: the door's output has no reader left."""
    node, pipes = Node(), Pipes()
    door = pipes.start(node, {"TACKWALL_CONSOLE": "none"})
    caller = Caller(pipes.caller_in, pipes.caller_out, answering=True)
    try:
        caller.wait_for("Press (ENTER) to Continue", row=23)
        caller.send(b"\r")
        caller.wait_for("Make your selection: [ ]", row=17)
        caller.stop()
        os.close(pipes.caller_in)
        pipes.caller_in = -1
        t0, closed = time.monotonic(), time.time()
        assert door.wait_exit(15) == 0
        took = door.ended - t0
        assert written_back_since(node, closed) < 1.0, written_back_since(node, closed)
        check_written_back(node, door)
        return "output closed to exit %.1f ms" % (took * 1000)
    finally:
        door.close()
        caller.stop()
        pipes.close()
        node.close()


def silent():
    node = Node()
    door_end, caller_end = socket.socketpair()
    door = Door(BINARY, node, ["door.cfg", "/FD"], {"TACKWALL_CONSOLE": "none"}, door_end.fileno(),
                door_end.fileno())
    door_end.close()
    caller = Caller(caller_end.fileno(), caller_end.fileno(), answering=False)
    try:
        return "refused after %.2f s" % silent_session(door, node, caller)
    finally:
        door.close()
        caller.stop()
        caller_end.close()
        node.close()


if __name__ == "__main__":
    sys.exit(run([
        ("pipes: answered, keys, end of input", answered),
        ("pipes: output no longer read", output_unread),
        ("socket: never answered", silent),
    ]))
