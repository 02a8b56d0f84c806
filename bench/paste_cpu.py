#!/usr/bin/env python3
"""CPU cost of a paste and of a flood, over a pty and a loopback socket.

paste: a remote caller opens the writer, fills the first board line (50
characters) and pastes MB megabytes more at it, every byte of which the
door refuses with a bell; measured from the start of the paste until the
last refusal has come back. flood: the caller sends MB megabytes of NUL
bytes at the main menu, which takes none of them, then a key whose answer
shows that every byte was read. Each prints the door's CPU seconds per MB,
the wall time, what came back, and (in a run of its own under strace -c)
the system calls per byte received.

    bench/paste_cpu.py [path/to/tackwall ...] [--mb MB] [paste|flood ...] [pty|socket ...]

With several binaries (a build before a change and after it), every case
runs them one after the other, alternating, on the machine as it is then.
"""
import os
import select
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote import RemoteSession, SyscallCount, bench_arguments, proc_stats, syscall_note  # noqa: E402

# The refusal of one key at a full line, as the caller receives it: the
# position and colour of an empty message, then the bell.
END_MARK = b"\x1b[0m\x07"
# The menu's echo of the key sent after a flood.
MENU_MARK = b"mz\x1b[0m"


class Received:
    """What comes back, counted as it arrives: the marks are counted in each
    new piece (and across its seam with the last), never by searching
    everything received again, and the bytes themselves are not kept."""

    def __init__(self, mark):
        self.mark = mark
        self.count = 0
        self.size = 0
        self._tail = b""

    def add(self, data):
        joined = self._tail + data
        self.count += joined.count(self.mark)
        # What could begin a mark cut by the next piece, and is no whole mark.
        keep = len(self.mark) - 1
        self._tail = joined[-keep:] if keep and not joined.endswith(self.mark) else b""
        self.size += len(data)


def pump(fd, data, back, done):
    """Sends data as the line takes it and reads what comes back, until
    done() says all has come."""
    sent = 0
    os.set_blocking(fd, False)
    while sent < len(data) or not done():
        want_write = [fd] if sent < len(data) else []
        r, w, _ = select.select([fd], want_write, [], 30)
        if not r and not w:
            raise RuntimeError("no progress: %d sent, %d marks back" % (sent, back.count))
        if w:
            try:
                sent += os.write(fd, data[sent:sent + 65536])
            except BlockingIOError:
                pass
        if r:
            try:
                back.add(os.read(fd, 1 << 20))
            except BlockingIOError:
                pass
    os.set_blocking(fd, True)


def run(binary, mode, line, mb, counted):
    s = RemoteSession(binary, line)
    try:
        s.to_main_menu()
        if mode == "paste":
            os.write(s.fd, b"w")
            s.read_until(b"[S]ave  [A]bort")
            s.drain(0.3)  # past the writer's flush of typed-ahead keys
            os.write(s.fd, b"x" * 50)
            s.drain(0.3)
        total = int(mb * 1024 * 1024)
        counter = SyscallCount(s.proc.pid) if counted else None
        cpu0, _ = proc_stats(s.proc.pid)
        t0 = time.monotonic()
        if mode == "paste":
            back = Received(END_MARK)
            pump(s.fd, b"y" * total, back, lambda: back.count >= total)
        else:
            back = Received(MENU_MARK)
            pump(s.fd, b"\0" * total + b"z", back, lambda: back.count >= 1)
        took = time.monotonic() - t0
        cpu1, _ = proc_stats(s.proc.pid)
        calls = counter.stop() if counter else None
        return cpu1 - cpu0, took, back.size, calls, total
    finally:
        s.close()


def main():
    binaries, chosen, options = bench_arguments(("paste", "flood", "pty", "socket"), (), mb=1.0)
    modes = [k for k in chosen if k in ("paste", "flood")] or ["paste", "flood"]
    lines = [k for k in chosen if k in ("pty", "socket")] or ["socket", "pty"]
    mb = options["mb"]
    for mode in modes:
        for line in lines:
            for binary in binaries:
                cpu, took, back, _, total = run(binary, mode, line, mb, False)
                _, _, _, calls, _ = run(binary, mode, line, mb, True)
                print("%-5s %-6s %s" % (mode, line, binary))
                print("      %.1f MB: %.3f s CPU per MB, %.2f s wall, %.1f MB back; %s" %
                      (mb, cpu / mb, took, back / 1048576.0, syscall_note(calls, total, "byte")))


if __name__ == "__main__":
    main()
