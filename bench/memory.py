#!/usr/bin/env python3
"""Memory a node costs: the door headless on a pty or a socket, measured
from /proc/<pid>/smaps_rollup at the main menu and again after the caller
has been shown a 400 KB ANSI screen (SYSOPMES.DOC, sent whole). Resident
size counts the shared library and program pages every node shares;
proportional (PSS) divides those among the processes mapping them, and
anonymous memory (heap, stack) is what each node adds of its own.

    bench/memory.py [path/to/tackwall ...] [--kb N] [pty|socket ...]

With several binaries (a build before a change and after it), each line
kind runs them one after the other, alternating, so both are measured on
the machine as it is at that moment.
"""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote import RemoteSession, bench_arguments  # noqa: E402

LINE_KINDS = ("pty", "socket", "telnet", "tcp")


def ansi_screen(kb):
    """A screen file of kb kilobytes: cursor movement in it makes the door
    send it whole; the last line says the end has come."""
    lines, size = [], 0
    n = 0
    while size < kb * 1024:
        line = "\x1b[%d;1H\x1b[1;3%dm line %6d of the sysop's message \x1b[C%s\r\n" % (
            n % 22 + 1, n % 8, n, "=" * 30)
        lines.append(line)
        size += len(line)
        n += 1
    lines.append("\x1b[23;1HTHE END")
    return "".join(lines).encode()


def memory(pid):
    """Resident, proportional and anonymous kilobytes of the process."""
    out = {}
    with open("/proc/%d/smaps_rollup" % pid) as f:
        for line in f:
            parts = line.split()
            if len(parts) >= 2 and parts[0].endswith(":") and parts[1].isdigit():
                out[parts[0][:-1]] = int(parts[1])
    return out


def note(m):
    return "RSS %5d KB, PSS %5d KB, anonymous %4d KB" % (m["Rss"], m["Pss"], m["Anonymous"])


def measure(binary, line, kb):
    s = RemoteSession(binary, line)
    try:
        with open(os.path.join(s.work, "SYSOPMES.DOC"), "wb") as f:
            f.write(ansi_screen(kb))
        s.to_main_menu()
        at_menu = memory(s.proc.pid)
        os.write(s.fd, b"m")
        s.read_until(b"THE END", timeout=60)
        s.drain(0.5)  # the pause prompt after it, and the door waiting
        after = memory(s.proc.pid)
        return at_menu, after
    finally:
        s.close()


def main():
    binaries, lines, options = bench_arguments(LINE_KINDS, ("pty", "socket"), kb=400)
    kb = options["kb"]
    for line in lines:
        for binary in binaries:
            at_menu, after = measure(binary, line, kb)
            print("%-6s %s" % (line, binary))
            print("       at the menu:             %s" % note(at_menu))
            print("       after a %3d KB screen:   %s" % (kb, note(after)))


if __name__ == "__main__":
    main()
