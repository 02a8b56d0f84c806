#!/usr/bin/env python3
"""The door's echo against the physical limit: a minimal echo loop in C
(one poll, one read, one write a key), compiled here, on the same kind of
line. Rounds alternate door and loop (and each binary given, for a build
before a change and after it), so every figure comes from the machine as
it is at that moment. For each: the median and 99th percentile of the time
from a key handed to the kernel until its echo is back, the CPU time per
key of the process that echoes, and (in a round of its own under strace -c)
its system calls per key; then the door's ratio to the loop.

    bench/echo_limit.py [path/to/tackwall ...] [--keys N] [--rounds N] [pty|socket ...]

Pin it to cores with taskset for steadier figures.
"""
import os
import pty
import statistics
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from echo_latency import at_the_writer, measure  # noqa: E402
from remote import SyscallCount, bench_arguments, loopback, proc_stats  # noqa: E402

ECHO_LOOP = r"""
#include <fcntl.h>
#include <poll.h>
#include <stdlib.h>
#include <termios.h>
#include <unistd.h>
int main(int argc, char** argv) {
  int fd = argv[1][0] == '/' ? open(argv[1], O_RDWR | O_NOCTTY) : atoi(argv[1]);
  struct termios t;
  if (tcgetattr(fd, &t) == 0) {
    cfmakeraw(&t);
    tcsetattr(fd, TCSANOW, &t);
  }
  char buf[4096];
  for (;;) {
    struct pollfd p = {fd, POLLIN, 0};
    if (poll(&p, 1, -1) < 0) continue;
    ssize_t n = read(fd, buf, sizeof buf);
    if (n <= 0) return 0;
    if (write(fd, buf, (size_t)n) < 0) return 0;
  }
}
"""


def build_loop(work):
    source, binary = os.path.join(work, "echo_loop.c"), os.path.join(work, "echo_loop")
    with open(source, "w") as f:
        f.write(ECHO_LOOP)
    subprocess.run(["cc", "-O2", "-o", binary, source], check=True)
    return binary


class LoopSession:
    """The echo loop on the caller's line, as RemoteSession has the door."""

    def __init__(self, binary, line):
        self._keep = None
        if line == "pty":
            self.fd, slave = pty.openpty()
            self.proc = subprocess.Popen([binary, os.ttyname(slave)])
            self._keep = slave
        else:
            self._sock, loop_end = loopback()
            self.fd = self._sock.fileno()
            self.proc = subprocess.Popen([binary, str(loop_end.fileno())], pass_fds=(loop_end.fileno(),))
            loop_end.close()

    def close(self):
        self.proc.kill()
        self.proc.wait()
        if self._keep is not None:
            os.close(self.fd)
            os.close(self._keep)
        else:
            self._sock.close()


def one_round(start, keys, counted):
    """Delays (ms), CPU per key (µs) and, when counted, calls per key."""
    s = start()
    plain = isinstance(s, LoopSession)
    try:
        measure(s, 50, plain)  # warm-up
        counter = SyscallCount(s.proc.pid) if counted else None
        cpu0, _ = proc_stats(s.proc.pid)
        delays = sorted(measure(s, keys, plain))
        cpu1, _ = proc_stats(s.proc.pid)
        calls = counter.stop()["total"] / keys if counter else None
        return delays, (cpu1 - cpu0) / keys * 1e6, calls
    finally:
        s.close()


def main():
    binaries, lines, options = bench_arguments(("pty", "socket"), ("pty", "socket"), keys=400, rounds=3)
    keys, rounds = options["keys"], options["rounds"]
    work = tempfile.mkdtemp(prefix="tackwall-echo-limit-")
    loop = build_loop(work)
    for line in lines:
        subjects = [("echo loop", lambda: LoopSession(loop, line))]
        subjects += [(b, lambda b=b: at_the_writer(b, line)) for b in binaries]
        seen = {name: {"delays": [], "cpu": [], "calls": None} for name, _ in subjects}
        for _ in range(rounds):
            for name, start in subjects:
                delays, cpu, _ = one_round(start, keys, False)
                seen[name]["delays"] += delays
                seen[name]["cpu"].append(cpu)
        for name, start in subjects:
            seen[name]["calls"] = one_round(start, keys // 2, True)[2]
        base = seen["echo loop"]
        base_median = statistics.median(base["delays"])
        base_cpu = statistics.median(base["cpu"])
        print("%s: %d keys x %d rounds, alternating" % (line, keys, rounds))
        for name, _ in subjects:
            d = sorted(seen[name]["delays"])
            median, p99 = statistics.median(d), d[min(len(d) - 1, int(len(d) * 0.99))]
            cpu = statistics.median(seen[name]["cpu"])
            print("  %-40s echo median %.3f ms (%.2fx the loop), p99 %.3f ms; CPU %.1f us a key (%.2fx); "
                  "%.2f system calls a key" % (name[-40:], median, median / base_median, p99, cpu, cpu / base_cpu,
                                               seen[name]["calls"]))
    subprocess.run(["rm", "-rf", work])


if __name__ == "__main__":
    main()
