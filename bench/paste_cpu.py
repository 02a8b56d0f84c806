#!/usr/bin/env python3
"""CPU cost of a paste: a remote caller opens the writer, fills the first
board line (50 characters) and pastes 1 MB more at it, every byte of which
the door refuses with a bell. Measures the door's CPU seconds from the start
of the paste until the last refusal has come back, and how many bytes came
back, over a pty and a loopback socket.

    bench/paste_cpu.py [path/to/tackwall] [megabytes] [pty|socket ...]
"""
import os
import select
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote import HERE, RemoteSession, proc_stats  # noqa: E402

BINARY = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "tackwall"))
MEGABYTES = float(sys.argv[2]) if len(sys.argv) > 2 else 1.0
LINES = sys.argv[3:] or ["socket", "pty"]
# The refusal of one key at a full line, as the caller receives it: the
# position and colour of an empty message, then the bell.
END_MARK = b"\x1b[0m\x07"


def paste(line):
    s = RemoteSession(BINARY, line)
    try:
        s.to_main_menu()
        os.write(s.fd, b"w")
        s.read_until(b"[S]ave  [A]bort")
        s.drain(0.3)  # past the writer's flush of typed-ahead keys
        os.write(s.fd, b"x" * 50)
        s.drain(0.3)
        before = len(s.received)
        cpu0, _ = proc_stats(s.proc.pid)
        t0 = time.monotonic()
        total = int(MEGABYTES * 1024 * 1024)
        data = b"y" * total
        sent = 0
        os.set_blocking(s.fd, False)
        while sent < total or s.received.count(END_MARK, before) < total:
            want_write = [s.fd] if sent < total else []
            r, w, _ = select.select([s.fd], want_write, [], 30)
            if not r and not w:
                raise RuntimeError("no progress: %d sent, %d refusals back" %
                                   (sent, s.received.count(END_MARK, before)))
            if w:
                try:
                    sent += os.write(s.fd, data[sent:sent + 65536])
                except BlockingIOError:
                    pass
            if r:
                try:
                    s.received += os.read(s.fd, 1 << 20)
                except BlockingIOError:
                    pass
        took = time.monotonic() - t0
        cpu1, _ = proc_stats(s.proc.pid)
        back = len(s.received) - before
        return cpu1 - cpu0, took, back
    finally:
        s.close()


def main():
    for line in LINES:
        cpu, took, back = paste(line)
        print("%-6s %.1f MB pasted: %.2f s CPU, %.2f s wall, %.1f MB sent back" %
              (line, MEGABYTES, cpu, took, back / 1048576.0))


if __name__ == "__main__":
    main()
