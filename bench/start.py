#!/usr/bin/env python3
"""How soon the door speaks after it starts, for each kind of line: from
the start of the process until the caller's first byte, until the ANSI
probe (ESC [6n), and, the probe answered at once, until the title's pause
prompt; and how many writes carried the screen up to there (the probe's
and the title's), counted under strace in a run of its own. The probe's own
wait for an answer (2 seconds) is the same for every door and no part of
these figures but the last, which it begins.

    bench/start.py [path/to/tackwall ...] [--runs N] [pty|socket|telnet|tcp ...]

With several binaries (a build before a change and after it), the runs
alternate between them.
"""
import os
import re
import select
import statistics
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote import RemoteSession, bench_arguments  # noqa: E402

LINE_KINDS = ("pty", "socket", "telnet", "tcp")
PROBE = b"\x1b[6n"
PAUSE = b"to Continue"


def first(session, piece, t0, timeout=10.0):
    """Seconds from t0 until piece has arrived."""
    end = time.monotonic() + timeout
    while piece not in session.received:
        left = end - time.monotonic()
        if left <= 0:
            raise RuntimeError("never received %r" % piece)
        if select.select([session.fd], [], [], left)[0]:
            data = os.read(session.fd, 65536)
            if not data:
                raise RuntimeError("the door hung up")
            session.received += data
    return time.monotonic() - t0


def one(binary, line, traced=None):
    """Seconds to the first byte, to the probe and to the title's pause (the
    probe answered as it came)."""
    popen = subprocess.Popen
    if traced:
        subprocess.Popen = lambda cmd, **kw: popen(["strace", "-f", "-qq", "-o", traced, "--"] + cmd, **kw)
    try:
        t0 = time.monotonic()
        s = RemoteSession(binary, line)
    finally:
        subprocess.Popen = popen
    try:
        while not s.received:
            if select.select([s.fd], [], [], 10)[0]:
                s.received += os.read(s.fd, 65536)
        to_byte = time.monotonic() - t0
        to_probe = first(s, PROBE, t0)
        os.write(s.fd, b"\x1b[1;1R")
        to_title = first(s, PAUSE, time.monotonic())
        time.sleep(0.2)
        return to_byte, to_probe, to_title
    finally:
        s.close()


def sends(trace):
    """The writes that carried the screen: those of an escape or a line end
    (the log's messages begin with neither)."""
    with open(trace, errors="replace") as f:
        return sum(1 for line in f if re.match(r'\d+ +(write|sendto)\(\d+, "(\\33\[|\\r)', line))


def main():
    binaries, lines, options = bench_arguments(LINE_KINDS, LINE_KINDS, runs=5)
    runs = options["runs"]
    for line in lines:
        seen = {b: [] for b in binaries}
        for _ in range(runs):
            for b in binaries:
                seen[b].append(one(b, line))
        for b in binaries:
            trace = os.path.join("/tmp", "tackwall-start-%d.trace" % os.getpid())
            one(b, line, trace)
            n = sends(trace)
            os.unlink(trace)
            byte, probe, title = (statistics.median(x[i] for x in seen[b]) for i in range(3))
            print("%-6s %s" % (line, b))
            print("       start to first byte %.1f ms, to the probe %.1f ms; answer to the title's pause %.1f ms; "
                  "%d writes of the screen up to it" % (1000 * byte, 1000 * probe, 1000 * title, n))


if __name__ == "__main__":
    main()
