#!/usr/bin/env python3
"""What the door asks of the kernel, counted by strace around the built
program on a pty and on a socket: the title screen goes out in one write
after the ANSI probe's, and a typed key at the writer's first line costs at
most three system calls (the wait's poll, the read, the echo's write), with
an attach server waiting for consoles beside them."""
import os
import re
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, run  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
KEYS = 120
# No digits, ';', '[' or 'm': an echo never hides in a colour sequence.
LETTERS = b"abcdefghijklnopqrstuvwxyz"


def typing(n):
    """Runs of letters and as many backspaces: the line never fills."""
    keys = []
    while len(keys) < n:
        keys += [(bytes([c]), bytes([c])) for c in LETTERS]
        keys += [(b"\b", b"\b \b")] * len(LETTERS)
    return keys[:n]


class Traced:
    """The door run under strace, which writes a line for each call the
    door has made."""

    def __init__(self, node, env, pass_fds=()):
        self.trace = node.path("trace.txt")
        full = {"TACKWALL_CONSOLE": "none"}
        full.update(env)
        self.door = Door(shutil.which("strace"), node, ["-f", "-qq", "-o", self.trace, "--", BINARY, "door.cfg"],
                         full, None, None, pass_fds=pass_fds)

    def close(self):
        """The door first: killing strace alone would leave it running."""
        try:
            with open("/proc/%d/task/%d/children" % (self.door.proc.pid, self.door.proc.pid)) as f:
                for pid in f.read().split():
                    os.kill(int(pid), 9)
        except OSError:
            pass
        self.door.close()

    def calls(self):
        """Calls made so far, once the door has gone back to its wait (whose
        poll strace writes only when it returns)."""
        time.sleep(0.3)
        with open(self.trace, errors="replace") as f:
            return [line for line in f if line.strip() and not line.startswith(("+++", "---"))]


def sends_to_caller(calls):
    """The writes among calls that carry the door's screen (the log's
    messages to the system log carry no escape)."""
    return [c for c in calls if re.match(r'\d+ +(write|sendto)\(\d+, "\\33\[', c)]


def title_and_keys(traced, caller):
    caller.wait_for("Press (ENTER) to Continue", row=23)
    # The probe goes out on its own, since the door waits for its answer;
    # the title screen, drawn in some forty pieces, goes out in one write.
    sends = sends_to_caller(traced.calls())
    assert len(sends) <= 3, "%d sends up to the title's pause:\n%s" % (len(sends), "".join(sends))
    caller.send(b"\r")
    caller.wait_menu()
    start = caller.size()
    caller.send(b"w")
    caller.wait_for("[S]ave  [A]bort", row=21)
    caller.wait_bytes(b"\x1b[8;16f", start)
    for key, echo in typing(10):  # the first keys at the prompt settle it
        caller.echo_delay(key, echo)
    before = traced.calls()
    for key, echo in typing(KEYS):
        caller.echo_delay(key, echo)
    made = traced.calls()[len(before):]
    # A half-minute mark that falls among the keys redraws the status rows
    # (without a console, a few calls at most).
    assert len(made) <= 3 * KEYS + 6, "%d calls for %d keys:\n%s" % (len(made), KEYS, "".join(made[:24]))
    return "the title in %d sends, %.2f calls per key" % (len(sends), len(made) / KEYS)


def on_socket():
    node = Node(port="COM3")
    with socket.create_server(("127.0.0.1", 0)) as server:
        caller_end = socket.create_connection(server.getsockname())
        door_end, _ = server.accept()
    caller_end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    k = door_end.fileno()
    traced = Traced(node, {"TACKWALL_COM3": "fd:%d" % k}, pass_fds=(k,))
    door_end.close()
    caller = Caller(caller_end.fileno(), caller_end.fileno(), answering=True)
    try:
        return title_and_keys(traced, caller)
    finally:
        traced.close()
        caller.stop()
        caller_end.close()
        node.close()


def on_pty():
    node = Node(port="COM1:")
    line = PtyLine()
    traced = Traced(node, {"TACKWALL_COM1": line.path})
    caller = Caller(line.master, line.master, answering=True)
    try:
        return title_and_keys(traced, caller)
    finally:
        traced.close()
        caller.stop()
        line.close()
        node.close()


if __name__ == "__main__":
    if shutil.which("strace") is None:
        print("SKIP: strace is not installed")
        sys.exit(77)
    if subprocess.run(["strace", "-o", "/dev/null", "true"], capture_output=True).returncode != 0:
        print("SKIP: strace may not trace here")
        sys.exit(77)
    if os.environ.get("TACKWALL_SANITIZED"):
        # The sanitizers' own bookkeeping makes calls of its own.
        print("SKIP: counted on the plain build")
        sys.exit(77)
    sys.exit(run([("a key on a socket", on_socket), ("a key on a pty", on_pty)]))
