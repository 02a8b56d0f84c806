#!/usr/bin/env python3
"""Delay from a key the caller sends to its echo coming back.

Starts the door headless on a pty or a loopback TCP connection, goes to the
writer (W at the main menu) and types at its first line: runs of letters
and as many backspaces, so that the line never fills. For each key the time
from handing it to the kernel until its echo (the letter, or backspace,
blank, backspace) is back; then, in a run of its own under strace -c, the
door's system calls per key.

    bench/echo_latency.py [path/to/tackwall] [keys] [pty|socket|telnet|tcp ...]
"""
import os
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote import HERE, RemoteSession, SyscallCount, syscall_note  # noqa: E402

# No digits, ';', '[' or 'm': an echo never hides in a colour sequence.
LETTERS = b"abcdefghijklnopqrstuvwxyz"


def keys(n):
    out = []
    while len(out) < n:
        for c in LETTERS:
            out.append((bytes([c]), bytes([c])))
        out += [(b"\b", b"\b \b")] * len(LETTERS)
    return out[:n]


def measure(session, n, plain=False):
    """Delays in ms of n keys; plain: each key's echo is the key itself (an
    echo loop's backspace is a backspace)."""
    fd = session.fd
    delays = []
    for key, echo in keys(n):
        echo = key if plain else echo
        got = b""
        t0 = time.perf_counter_ns()
        os.write(fd, key)
        while echo not in got:
            select.select([fd], [], [], 2.0)
            got += os.read(fd, 65536)
        delays.append((time.perf_counter_ns() - t0) / 1e6)
    return delays


def at_the_writer(binary, line):
    session = RemoteSession(binary, line)
    session.to_main_menu()
    os.write(session.fd, b"w")
    session.read_until(b"[S]ave  [A]bort")
    session.drain(0.3)
    measure(session, 50)  # warm-up
    return session


def main():
    binary = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "tackwall"))
    count = int(sys.argv[2]) if len(sys.argv) > 2 else 1000
    for line in sys.argv[3:] or ["pty", "socket"]:
        session = at_the_writer(binary, line)
        try:
            delays = sorted(measure(session, count))
        finally:
            session.close()
        session = at_the_writer(binary, line)
        try:
            counter = SyscallCount(session.proc.pid)
            measure(session, min(count, 200))
            calls = counter.stop()
        finally:
            session.close()
        median = statistics.median(delays)
        p99 = delays[min(len(delays) - 1, int(len(delays) * 0.99))]
        print(f"{line:6}: {len(delays)} keys, echo median {median:.3f} ms, p99 {p99:.3f} ms, "
              f"max {delays[-1]:.3f} ms; {syscall_note(calls, min(count, 200))}")


if __name__ == "__main__":
    main()
