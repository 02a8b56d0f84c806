#!/usr/bin/env python3
"""How long the door takes to end once the caller hangs up at the main menu,
for each kind of line: the pty's master closed, or the caller's end of a
loopback TCP connection closed (fd:<k>, telnet:<k>, tcp:<host>:<port>). The
door ends as on a lost carrier, with the drop file written back. A run of
its own under strace -c counts the system calls from the hang-up to the
exit.

    bench/hangup_exit.py [path/to/tackwall] [runs] [pty|socket|telnet|tcp ...]
"""
import os
import select
import statistics
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from remote import HERE, RemoteSession, SyscallCount, syscall_note  # noqa: E402

BINARY = os.path.abspath(sys.argv[1] if len(sys.argv) > 1 else os.path.join(HERE, "..", "build", "tackwall"))
RUNS = int(sys.argv[2]) if len(sys.argv) > 2 else 5
LINES = sys.argv[3:] or ["pty", "socket", "telnet", "tcp"]


def one(line, counted=False):
    session = RemoteSession(BINARY, line)
    pidfd = os.pidfd_open(session.proc.pid)
    try:
        session.to_main_menu()
        counter = SyscallCount(session.proc.pid) if counted else None
        t0 = time.monotonic()
        session.hang_up()
        ready, _, _ = select.select([pidfd], [], [], 10)
        took = time.monotonic() - t0
        assert ready, "still running 10 s after the hang-up"
        assert session.proc.wait() == 0
        return counter.stop() if counter else took
    finally:
        os.close(pidfd)
        session.close()


def main():
    for line in LINES:
        times = [one(line) for _ in range(RUNS)]
        print(f"{line}: hang-up to exit over {RUNS} runs: median {1000 * statistics.median(times):.1f} ms, "
              f"most {1000 * max(times):.1f} ms; {syscall_note(one(line, True), 1, 'hang-up')}")


if __name__ == "__main__":
    main()
