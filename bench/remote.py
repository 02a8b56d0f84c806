"""A remote session of the door for the benchmarks: a node directory with a
DOOR.SYS for COM1, the door started headless on a pty (TACKWALL_COM1 naming
the slave), on a loopback TCP connection handed over as fd:<k> or, speaking
telnet, as telnet:<k>, or on one the door makes itself (tcp:<host>:<port>),
and the caller's end."""
import os
import pty
import select
import shutil
import socket
import subprocess
import sys
import tempfile
import time

HERE = os.path.dirname(os.path.abspath(__file__))

DOOR_SYS = ["COM1:", "38400", "8", "1", "38400", "Y", "N", "N", "N", "BENCH CALLER", "TOWN", "1", "2", "PW",
            "50", "7", "12/31/95", "3600", "60", "GR", "24", "N", "1", "1", "12/31/99", "17", "Z", "0", "0",
            "0", "0", "01/02/70"]


def loopback():
    """A loopback TCP connection without Nagle's delay on either end: the
    caller's end and the door's."""
    with socket.create_server(("127.0.0.1", 0)) as server:
        caller_end = socket.create_connection(server.getsockname())
        door_end, _ = server.accept()
    for end in (caller_end, door_end):
        end.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
    return caller_end, door_end


def bench_arguments(kinds, default_kinds, **options):
    """What a benchmark is asked for: the binaries (the tree's build when
    none is named), the kinds named (of kinds; default_kinds when none),
    and each option given as --name value (an int or a float, as its
    default is)."""
    binaries, chosen, values = [], [], dict(options)
    args = sys.argv[1:]
    while args:
        a = args.pop(0)
        if a.startswith("--") and a[2:] in values:
            values[a[2:]] = type(options[a[2:]])(args.pop(0))
        elif a in kinds:
            chosen.append(a)
        else:
            binaries.append(os.path.abspath(a))
    return binaries or [os.path.join(HERE, "..", "build", "tackwall")], chosen or list(default_kinds), values


class RemoteSession:
    def __init__(self, binary, line, extra_env=None):
        self.work = tempfile.mkdtemp(prefix="tackwall-bench-")
        os.mkdir(os.path.join(self.work, "data"))
        self._write("SETUP.DAT", "data/\r\nbench\r\n\r\nY\r\n")
        self._write("DOOR.CFG", "door.sys\r\nBench BBS\r\nPat\r\nSysop\r\n")
        self._write("DOOR.SYS", "".join(x + "\r\n" for x in DOOR_SYS))
        env = {k: v for k, v in os.environ.items() if not k.startswith("TACKWALL_")}
        env["TACKWALL_CONSOLE"] = "none"
        env.update(extra_env or {})
        pass_fds = ()
        self._keep = None
        if line == "pty":
            self.fd, slave = pty.openpty()
            env["TACKWALL_COM1"] = os.ttyname(slave)
            self._keep = slave
        elif line in ("socket", "telnet"):
            self._sock, door_end = loopback()
            self.fd = self._sock.fileno()
            env["TACKWALL_COM1"] = "%s:%d" % ("fd" if line == "socket" else "telnet", door_end.fileno())
            pass_fds = (door_end.fileno(),)
        elif line == "tcp":
            server = socket.create_server(("127.0.0.1", 0))
            env["TACKWALL_COM1"] = "tcp:127.0.0.1:%d" % server.getsockname()[1]
        else:
            raise ValueError("line is pty, socket, telnet or tcp, not %r" % line)
        self.proc = subprocess.Popen([os.path.abspath(binary), "DOOR.CFG"], cwd=self.work, env=env,
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, pass_fds=pass_fds)
        if line in ("socket", "telnet"):
            door_end.close()
        elif line == "tcp":
            server.settimeout(10)
            self._sock, _ = server.accept()
            server.close()
            self._sock.setsockopt(socket.IPPROTO_TCP, socket.TCP_NODELAY, 1)
            self.fd = self._sock.fileno()
        self.received = b""

    def _write(self, name, text):
        with open(os.path.join(self.work, name), "w", newline="") as f:
            f.write(text)

    def read_until(self, piece, timeout=10.0):
        end = time.monotonic() + timeout
        while piece not in self.received:
            left = end - time.monotonic()
            if left <= 0:
                raise RuntimeError("never received %r" % piece)
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                data = os.read(self.fd, 65536)
                if not data:
                    raise RuntimeError("the door hung up")
                self.received += data

    def drain(self, seconds):
        end = time.monotonic() + seconds
        while True:
            left = end - time.monotonic()
            if left <= 0:
                return
            ready, _, _ = select.select([self.fd], [], [], left)
            if ready:
                self.received += os.read(self.fd, 65536)

    def hang_up(self):
        """The caller goes: the pty's master or the caller's socket closed."""
        if self._keep is not None:
            os.close(self.fd)
            os.close(self._keep)
            self._keep = None
        else:
            self._sock.close()
        self.fd = -1

    def to_main_menu(self):
        self.read_until(b"\x1b[6n")
        os.write(self.fd, b"\x1b[1;1R")
        self.read_until(b"to Continue")
        os.write(self.fd, b"\r")
        self.read_until(b"Make your selection: ")
        self.drain(0.2)

    def close(self):
        # A door run under strace is strace's child: it goes first, since
        # killing strace alone would leave it running.
        try:
            with open("/proc/%d/task/%d/children" % (self.proc.pid, self.proc.pid)) as f:
                for pid in f.read().split():
                    os.kill(int(pid), 9)
        except OSError:
            pass
        if self.proc.poll() is None:
            self.proc.kill()
        self.proc.wait()
        if self.fd >= 0:
            self.hang_up()
        shutil.rmtree(self.work, ignore_errors=True)


def proc_stats(pid):
    """CPU seconds used and voluntary context switches so far."""
    try:  # nanoseconds on the CPU, where the kernel keeps them
        with open(f"/proc/{pid}/schedstat") as f:
            cpu = int(f.read().split()[0]) / 1e9
    except (OSError, ValueError, IndexError):
        with open(f"/proc/{pid}/stat") as f:
            fields = f.read().rsplit(")", 1)[1].split()
        cpu = (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")  # utime + stime
    switches = 0
    with open(f"/proc/{pid}/status") as f:
        for line in f:
            if line.startswith("voluntary_ctxt_switches"):
                switches = int(line.split()[1])
    return cpu, switches


class SyscallCount:
    """System calls a running door makes, counted by strace -c attached to
    it: start before the work, stop() after it. strace slows the door, so
    the benchmarks time their work in a run of its own and count in
    another."""

    def __init__(self, pid):
        self._out = tempfile.NamedTemporaryFile(prefix="tackwall-strace-", delete=False)
        self._out.close()
        self.proc = subprocess.Popen(["strace", "-c", "-f", "-p", str(pid), "-o", self._out.name],
                                     stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.PIPE)
        # strace says so on its standard error once it has attached.
        while b"attached" not in self.proc.stderr.readline():
            if self.proc.poll() is not None:
                raise RuntimeError("strace did not attach (is it installed, may it trace?)")

    def stop(self):
        """{name: calls} of the calls made since the start; "total" counts
        them all."""
        self.proc.send_signal(2)
        self.proc.wait()
        self.proc.stderr.close()
        calls = {}
        with open(self._out.name) as f:
            for line in f:
                parts = line.split()
                # % time, seconds, usecs/call, calls, [errors,] syscall
                if len(parts) >= 5 and parts[0][0].isdigit() and parts[3].isdigit():
                    calls[parts[-1]] = int(parts[3])
        os.unlink(self._out.name)
        calls.pop("total", None)
        calls["total"] = sum(calls.values())
        return calls


def syscall_note(calls, per, what="key"):
    """One line of the calls per unit: the total and the busiest calls."""
    if per <= 0:
        return "no %ss counted" % what
    top = sorted(((n, c) for c, n in calls.items() if c != "total"), reverse=True)[:5]
    return "%.2f system calls per %s (%s)" % (calls["total"] / per, what,
                                              ", ".join("%s %.2f" % (c, n / per) for n, c in top))
