#!/usr/bin/env python3
"""Idle cost of the door at its main menu.

Starts `tackwall LOCAL` on a pseudo-terminal (the sysop's console), presses
Enter at the title, then measures over a quiet period how much CPU time the
process uses and how often it wakes up (voluntary context switches).

    bench/idle_cpu.py [path/to/tackwall] [seconds]
"""
import os
import pty
import select
import shutil
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))
BINARY = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "tackwall"))
SECONDS = float(sys.argv[2]) if len(sys.argv) > 2 else 30.0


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


def proc_stats(pid):
    with open(f"/proc/{pid}/stat") as f:
        fields = f.read().rsplit(")", 1)[1].split()
    ticks = int(fields[11]) + int(fields[12])  # utime + stime
    switches = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                switches = int(line.split()[1])
    return ticks / os.sysconf("SC_CLK_TCK"), switches


def main():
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
        cpu0, sw0 = proc_stats(pid)
        t0 = time.monotonic()
        drain(fd, SECONDS)
        cpu1, sw1 = proc_stats(pid)
        wall = time.monotonic() - t0
        print(f"idle at the main menu for {wall:.1f} s")
        print(f"cpu: {cpu1 - cpu0:.3f} s = {100.0 * (cpu1 - cpu0) / wall:.3f} % of one core")
        print(f"wake-ups: {sw1 - sw0} voluntary context switches = {(sw1 - sw0) / wall:.2f} per second")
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


if __name__ == "__main__":
    main()
