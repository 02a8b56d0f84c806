#!/usr/bin/env python3
"""Idle cost of the door at its main menu.

local: starts `tackwall LOCAL` on a pseudo-terminal (the sysop's console)
and presses Enter at the title. pty, socket, telnet, tcp: a remote session,
headless, with the caller on a pty (TACKWALL_COM1) or a loopback TCP
connection (fd:<k>, telnet:<k>, or tcp:<host>:<port> made by the door), the
probe answered and Enter pressed. Then it measures over a
quiet period how much CPU time the process uses and how often it wakes up
(voluntary context switches), and then, over a second quiet period under
strace -c, how many system calls it makes.

    bench/idle_cpu.py [path/to/tackwall] [seconds] [local|pty|socket|telnet|tcp ...]
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote import HERE, RemoteSession, SyscallCount, proc_stats, syscall_note  # noqa: E402

BINARY = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "tackwall"))
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0
SESSIONS = sys.argv[3:] or ["local", "pty", "socket", "telnet", "tcp"]


def drain(fd, seconds):
    end = time.monotonic() + seconds
    while True:
        left = end - time.monotonic()
        if left <= 0:
            return
        r, _, _ = select.select([fd], [], [], left)
        if r:
            try:
                os.read(fd, 65536)
            except OSError:
                return


def report(name, pid, fd):
    cpu0, sw0 = proc_stats(pid)
    t0 = time.monotonic()
    drain(fd, SECONDS)
    cpu1, sw1 = proc_stats(pid)
    wall = time.monotonic() - t0
    print(f"{name}: idle at the main menu for {wall:.1f} s")
    print(f"  cpu: {1000 * (cpu1 - cpu0):.2f} ms = {100.0 * (cpu1 - cpu0) / wall:.4f} % of one core")
    print(f"  wake-ups: {sw1 - sw0} voluntary context switches = {(sw1 - sw0) / wall:.2f} per second")
    counter = SyscallCount(pid)
    t0 = time.monotonic()
    drain(fd, SECONDS)
    calls = counter.stop()
    print(f"  {syscall_note(calls, time.monotonic() - t0, 'second')}")


def local():
    work = tempfile.mkdtemp(prefix="tackwall-idle-")
    shutil.copy(os.path.join(HERE, "..", "examples", "SETUP.DAT"), work)
    pid, fd = pty.fork()
    if pid == 0:
        os.chdir(work)
        os.environ["TERM"] = "xterm-256color"
        os.environ["LINES"], os.environ["COLUMNS"] = "25", "80"
        os.execv(BINARY, [BINARY, "LOCAL"])
    try:
        drain(fd, 1.0)
        os.write(fd, b"\r")  # past the title, to the main menu
        drain(fd, 2.0)
        report("local", pid, fd)
    finally:
        os.write(fd, b"q")
        drain(fd, 0.5)
        os.write(fd, b"\r")
        drain(fd, 0.5)
        try:
            os.kill(pid, 9)
        except ProcessLookupError:
            pass
        os.waitpid(pid, 0)
        shutil.rmtree(work, ignore_errors=True)


def remote(line):
    session = RemoteSession(BINARY, line)
    try:
        session.to_main_menu()
        drain(session.fd, 2.0)
        report(line, session.proc.pid, session.fd)
    finally:
        session.close()


def main():
    for name in SESSIONS:
        if name == "local":
            local()
        else:
            remote(name)


if __name__ == "__main__":
    main()
