#!/usr/bin/env python3
"""What an attached sysop console costs the door, and how soon it shows a
change.

Starts the door headless with the caller on a pty, attaches `tackwall
--attach 1` on a pty of its own (80 x 25), then:
  idle: over a quiet period at the main menu, the CPU time and wake-ups
        (voluntary context switches) of the door, with the console
        attached and idle, and of the console itself;
  delay: at the writer's first line, for each key the caller types, the
        time from handing it to the kernel until the attached console's
        terminal receives the echoed letter (and, for comparison, until
        the caller gets its echo), the CPU time per key of the door and
        of the console, and (over as many keys again under strace -c)
        the system calls per key of each.

    bench/attach_cost.py [path/to/tackwall] [seconds] [keys]
"""
import fcntl
import os
import pty
import select
import shutil
import statistics
import struct
import sys
import tempfile
import termios
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote import HERE, RemoteSession, SyscallCount, proc_stats, syscall_note  # noqa: E402

BINARY = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "tackwall"))
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
KEYS = int(sys.argv[3]) if len(sys.argv) > 3 else 300
LETTERS = b"abcdefghijklnopqrstuvwxyz"


def read_until(fd, piece, timeout=10.0):
    got = b""
    end = time.monotonic() + timeout
    while piece not in got:
        left = end - time.monotonic()
        if left <= 0:
            raise RuntimeError("never received %r" % piece)
        if select.select([fd], [], [], left)[0]:
            got += os.read(fd, 65536)
    return got


def drain(fd, seconds):
    end = time.monotonic() + seconds
    while (left := end - time.monotonic()) > 0:
        if select.select([fd], [], [], left)[0]:
            try:
                os.read(fd, 65536)
            except OSError:  # the console has ended
                return


def attach(run):
    pid, fd = pty.fork()
    if pid == 0:
        os.environ.update(TERM="xterm-256color", LINES="25", COLUMNS="80", TACKWALL_RUN=run)
        os.execv(BINARY, [BINARY, "--attach", "1"])
    fcntl.ioctl(fd, termios.TIOCSWINSZ, struct.pack("HHHH", 25, 80, 0, 0))
    return pid, fd


def idle(door_pid, console_pid, fds):
    d0, c0 = proc_stats(door_pid), proc_stats(console_pid)
    t0 = time.monotonic()
    end = t0 + SECONDS
    while (left := end - time.monotonic()) > 0:
        for fd in select.select(fds, [], [], left)[0]:
            os.read(fd, 65536)
    wall = time.monotonic() - t0
    d1, c1 = proc_stats(door_pid), proc_stats(console_pid)
    print(f"idle at the main menu for {wall:.1f} s with a console attached")
    for name, a, b in (("door", d0, d1), ("attached console", c0, c1)):
        print(f"  {name}: cpu {1000 * (b[0] - a[0]):.2f} ms = {100.0 * (b[0] - a[0]) / wall:.4f} % of one core, "
              f"{b[1] - a[1]} wake-ups = {(b[1] - a[1]) / wall:.2f} per second")


def typed(session, console_fd):
    to_console, to_caller = [], []
    keys = []
    while len(keys) < KEYS:
        keys += [bytes([c]) for c in LETTERS] + [b"\b"] * len(LETTERS)
    for key in keys[:KEYS]:
        t0 = time.perf_counter_ns()
        os.write(session.fd, key)
        if key == b"\b":
            read_until(session.fd, b"\b \b")
            drain(console_fd, 0.002)
            continue
        caller = console = None
        got_caller = got_console = b""
        while caller is None or console is None:
            for fd in select.select([session.fd, console_fd], [], [], 2.0)[0]:
                data = os.read(fd, 65536)
                now = time.perf_counter_ns()
                if fd == session.fd:
                    got_caller += data
                    if caller is None and key in got_caller:
                        caller = now
                else:
                    got_console += data
                    if console is None and key in got_console:
                        console = now
        to_caller.append((caller - t0) / 1e6)
        to_console.append((console - t0) / 1e6)
    return to_console, to_caller


def delays(session, console_fd, console_pid):
    d0, c0 = proc_stats(session.proc.pid), proc_stats(console_pid)
    to_console, to_caller = typed(session, console_fd)
    d1, c1 = proc_stats(session.proc.pid), proc_stats(console_pid)
    counters = SyscallCount(session.proc.pid), SyscallCount(console_pid)
    typed(session, console_fd)
    door_calls, console_calls = (c.stop() for c in counters)
    print(f"  CPU per key: door {1e6 * (d1[0] - d0[0]) / KEYS:.1f} us, attached console "
          f"{1e6 * (c1[0] - c0[0]) / KEYS:.1f} us")
    print(f"  door: {syscall_note(door_calls, KEYS)}")
    print(f"  attached console: {syscall_note(console_calls, KEYS)}")
    for name, d in (("attached console", to_console), ("caller (echo)", to_caller)):
        d.sort()
        print(f"  key to {name}: median {statistics.median(d):.2f} ms, "
              f"95th {d[int(0.95 * (len(d) - 1))]:.2f} ms, max {d[-1]:.2f} ms over {len(d)} keys")


def main():
    base = tempfile.mkdtemp(prefix="tackwall-bench-run-")
    run = os.path.join(base, "run")
    session = RemoteSession(BINARY, "pty", {"TACKWALL_RUN": run})
    console_pid = None
    try:
        session.to_main_menu()
        console_pid, console_fd = attach(run)
        read_until(console_fd, b"BENCH CALLER")
        drain(console_fd, 1.0)
        session.drain(0.5)
        idle(session.proc.pid, console_pid, [session.fd, console_fd])
        os.write(session.fd, b"w")
        session.read_until(b"[S]ave  [A]bort")
        drain(console_fd, 0.5)
        print("delay from a key the caller types at the writer:")
        delays(session, console_fd, console_pid)
    finally:
        if console_pid:
            os.write(console_fd, b"\x1d")  # Ctrl-]: detach
            drain(console_fd, 0.3)
            os.waitpid(console_pid, 0)
        session.close()
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    main()
