#!/usr/bin/env python3
"""Hostile telnet callers on a loopback socket (telnet:<k>), at the main
menu: one sends IAC DO TIMING-MARK as fast as the socket goes and reads
nothing, another sends IAC NOP without end. The door's resident memory does
not grow with either flood (a TIMING-MARK answer still waiting to go out
answers the requests after it), `tackwall --nodes` gets its answer while the
flood goes on, and the caller's next key is answered once it stops."""
import os
import socket
import subprocess
import sys
import tempfile
import threading
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
SANITIZED = bool(os.environ.get("TACKWALL_SANITIZED"))
# The unoptimised, sanitized build decodes some twenty times slower: a tenth
# of the flood shows the same there.
FLOOD = (5 if SANITIZED else 50) * 1024 * 1024
MOST_RSS_KB = 16 * 1024
# A sanitized build starts above that on its own: there the flood may add no
# more than this to where it started.
MOST_GROWTH_KB = 12 * 1024
IAC, DO, NOP, TIMING_MARK = 255, 253, 241, 6


def rss_kb(pid):
    with open("/proc/%d/status" % pid) as f:
        for line in f:
            if line.startswith("VmRSS:"):
                return int(line.split()[1])
    raise AssertionError("no VmRSS for %d" % pid)


class Session:
    """The door on the telnet line, its caller at the main menu."""

    def __init__(self):
        self.node = Node(port="COM1:")
        self.run = os.path.join(tempfile.mkdtemp(prefix="tackwall-run-"), "run")
        with socket.create_server(("127.0.0.1", 0)) as server:
            self.sock = socket.create_connection(server.getsockname())
            door_end, _ = server.accept()
        k = door_end.fileno()
        self.door = Door(BINARY, self.node, ["door.cfg"],
                         {"TACKWALL_COM1": "telnet:%d" % k, "TACKWALL_CONSOLE": "none", "TACKWALL_RUN": self.run},
                         subprocess.DEVNULL, subprocess.DEVNULL, pass_fds=(k,))
        door_end.close()
        self.caller = Caller(self.sock.fileno(), self.sock.fileno(), answering=True)
        self.caller.wait_for("Press (ENTER) to Continue", row=23)
        self.caller.send(b"\r")
        self.caller.wait_for("Make your selection: [ ]", row=17)
        self.base = rss_kb(self.door.proc.pid)
        self.bound = max(MOST_RSS_KB, self.base + MOST_GROWTH_KB)
        self.most = self.base

    def check_memory(self):
        self.most = max(self.most, rss_kb(self.door.proc.pid))
        assert self.most < self.bound, "resident %d kB while flooded (%d kB before)" % (self.most, self.base)

    def nodes(self):
        """tackwall --nodes: its one line for the node."""
        env = dict(os.environ, TACKWALL_RUN=self.run)
        p = subprocess.run([BINARY, "--nodes"], capture_output=True, text=True, env=env, timeout=20)
        assert p.returncode == 0 and p.stderr == "", (p.returncode, p.stderr)
        lines = p.stdout.splitlines()
        assert len(lines) == 2, p.stdout
        return lines[1]

    def close(self):
        self.door.close()
        self.caller.stop()
        self.sock.close()
        self.node.close()


def flood(session, pattern, during=None):
    """Sends pattern over and over from a thread, checking the door's memory
    meanwhile: FLOOD bytes, or with during, until during (called once the
    flood is under way) has returned. The bytes sent, the seconds taken and
    what during returned."""
    sent = [0]
    stop = threading.Event()
    chunk = pattern * (65536 // len(pattern))

    def send_all():
        while not stop.is_set() and (during or sent[0] < FLOOD):
            session.sock.sendall(chunk)
            sent[0] += len(chunk)

    sender = threading.Thread(target=send_all, daemon=True)
    t0 = time.monotonic()
    sender.start()
    got = None
    try:
        while sender.is_alive():
            session.check_memory()
            if during and sent[0] >= (1 << 20):
                got = during()
                session.check_memory()
                break
            sender.join(0.05)
            assert time.monotonic() - t0 < 90, "the flood was never taken: %d bytes" % sent[0]
    finally:
        stop.set()
        sender.join(90)
    assert not sender.is_alive(), "the flood was never taken: %d bytes" % sent[0]
    session.check_memory()
    return sent[0], time.monotonic() - t0, got


def timing_marks_never_read():
    s = Session()
    try:
        s.caller.stop()  # from here on the caller reads nothing
        sent, took, _ = flood(s, bytes([IAC, DO, TIMING_MARK]))
        # Every request taken (the kernel holds only a little of them), and
        # the door is still there for the sysop.
        assert sent >= FLOOD
        assert s.nodes().startswith("   1  JANE CALLER "), s.nodes()
        assert s.door.running()
        s.sock.close()
        assert s.door.wait_exit(10) == 0
        assert not s.node.exists("DFRAME.ERR")
        return "%d MB of requests taken in %.1f s, resident %d kB at most (%d kB before)" % (
            sent >> 20, took, s.most, s.base)
    finally:
        s.close()


def nops_and_the_node_list():
    s = Session()
    try:
        # While the flood goes on, the node answers tackwall --nodes.
        sent, took, listed = flood(s, bytes([IAC, NOP]), during=s.nodes)
        assert listed.startswith("   1  JANE CALLER "), listed
        # Its next key, behind what the kernel still holds of the flood.
        start = s.caller.size()
        s.caller.send(b"z")
        s.caller.wait_bytes(b"z", start, timeout=30)
        s.caller.wait_for("[z]", row=17)
        s.caller.send(b"q")
        s.caller.wait_for("Press (ENTER) to Continue")
        s.caller.send(b"\r")
        assert s.door.wait_exit(10) == 0
        assert not s.node.exists("DFRAME.ERR")
        return "listed while %d MB of NOPs came, in %.1f s, resident %d kB at most (%d kB before)" % (
            sent >> 20, took, s.most, s.base)
    finally:
        s.close()


def main():
    failed = 0
    tests = (("timing marks never read", timing_marks_never_read), ("NOPs and the node list", nops_and_the_node_list))
    for name, test in tests:
        try:
            print("ok  ", name, test())
        except AssertionError as e:
            failed += 1
            print("FAIL", name, repr(e))
    print("%d passed, %d failed" % (len(tests) - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
