#!/usr/bin/env python3
"""A hostile caller floods the door over a loopback socket: 50 MB of NUL at
the main menu (5 MB for the sanitized build). Every byte of it is taken; the
door's resident memory does not grow with the flood (it reads no more than
it has room for; the kernel and TCP flow control hold back the rest), it
answers the next key at once, and nothing of the flood reaches a board."""
import os
import socket
import sys
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
# The unoptimised, sanitized build takes bytes some twenty times slower:
# a tenth of the flood shows the same there.
FLOOD = (5 if os.environ.get("TACKWALL_SANITIZED") else 50) * 1024 * 1024
MOST_RSS_KB = 16 * 1024
# A sanitized build starts above that on its own: there the flood may add no
# more than this to where it started.
MOST_GROWTH_KB = 12 * 1024


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for %d" % pid)


def flood():
    node = Node(port="COM3")
    with socket.create_server(("127.0.0.1", 0)) as server:
        caller_end = socket.create_connection(server.getsockname())
        door_end, _ = server.accept()
    k = door_end.fileno()
    door = Door(BINARY, node, ["door.cfg"], {"TACKWALL_COM3": "fd:%d" % k, "TACKWALL_CONSOLE": "none"},
                None, None, pass_fds=(k,))
    door_end.close()
    caller = Caller(caller_end.fileno(), caller_end.fileno(), answering=True)
    try:
        caller.wait_for("Press (ENTER) to Continue", row=23)
        caller.send(b"\r")
        caller.wait_menu()
        base = rss_kb(door.proc.pid)
        bound = max(MOST_RSS_KB, base + MOST_GROWTH_KB)

        sent = [0]
        failed = []  # what stopped the sender, if anything did

        def send_all():
            chunk = b"\0" * 65536
            try:
                while sent[0] < FLOOD:
                    caller_end.sendall(chunk)
                    sent[0] += len(chunk)
            except Exception as e:  # the thread's own failure fails the test
                failed.append(e)

        sender = threading.Thread(target=send_all, daemon=True)
        t0 = time.monotonic()
        sender.start()
        most = base
        while sender.is_alive():
            most = max(most, rss_kb(door.proc.pid))
            assert most < bound, "resident %d kB while flooded (%d kB before)" % (most, base)
            sender.join(0.05)
            assert time.monotonic() - t0 < 90, "the flood was never taken: %d of %d bytes" % (sent[0], FLOOD)
        assert sent[0] == FLOOD, "the sender stopped after %d of %d bytes: %r" % (sent[0], FLOOD, failed)
        # Still answering: the next key, behind what the kernel still holds of
        # the flood, is the caller's own.
        start = caller.size()
        caller.send(b"z")
        while not caller.since(start).count(b"z"):
            most = max(most, rss_kb(door.proc.pid))
            assert most < bound, "resident %d kB while flooded (%d kB before)" % (most, base)
            assert time.monotonic() - t0 < 90, "the flood was never taken"
            time.sleep(0.05)
        took = time.monotonic() - t0
        caller.wait_for("[z]", row=17)
        assert door.running()
        caller.send(b"q")
        caller.wait_for("Press (ENTER) to Continue")
        caller.send(b"\r")
        assert door.wait_exit(10) == 0
        assert not node.exists("DFRAME.ERR")
        assert not node.exists("data/TACKWALL.DAT") or len(node.read("data/TACKWALL.DAT")) == 0
        return "%d MB taken in %.1f s, resident %d kB at most (%d kB before)" % (FLOOD >> 20, took, most, base)
    finally:
        door.close()
        caller.stop()
        caller_end.close()
        node.close()


if __name__ == "__main__":
    try:
        print("ok  ", "flood", flood())
        print("1 passed, 0 failed")
    except AssertionError as e:
        print("FAIL", "flood", repr(e))
        sys.exit(1)
