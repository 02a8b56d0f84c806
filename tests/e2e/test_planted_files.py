#!/usr/bin/env python3
"""The built door and its wall tools on a data directory a group shares, with
things planted in it or held: SIGTERM ends a door that waits for the store's
lock another process keeps, the caller list refuses a FIFO planted as
PLAYERS.DAT at once, and an erase run as root leaves the board file to the
doors' user."""
import fcntl
import os
import pwd
import shutil
import signal
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, check_written_back, run  # noqa: E402
from wallfixture import make_wall, run_wall  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
NOBODY = 65534


def has_open(pid, path):
    """The process has the file open (the store keeps its lock file open
    while it waits for the lock)."""
    fd_dir = "/proc/%d/fd" % pid
    try:
        return any(os.path.realpath(os.path.join(fd_dir, fd)) == path for fd in os.listdir(fd_dir))
    except FileNotFoundError:
        return False


def sigterm_behind_the_lock():
    """Another process keeps TACKWALL.LCK; the caller's look-up after the
    title screen waits for it; SIGTERM then ends the door at once, as a
    hang-up does: the drop file written back, nothing logged."""
    node, line = Node(), PtyLine()
    lock_path = os.path.realpath(node.path("data/TACKWALL.LCK"))
    holder = os.open(lock_path, os.O_RDWR | os.O_CREAT, 0o666)
    fcntl.lockf(holder, fcntl.LOCK_EX)
    door = Door(BINARY, node, ["DOOR.CFG"], {"TACKWALL_COM1": line.path, "TACKWALL_CONSOLE": "none"}, None, None)
    caller = Caller(line.master, line.master, answering=True)
    try:
        caller.wait_for("Press (ENTER) to Continue", row=23)
        caller.send(b"\r")
        deadline = time.monotonic() + 10
        while not has_open(door.proc.pid, lock_path):
            assert time.monotonic() < deadline, "the door never came to the store's lock"
            assert door.running()
            time.sleep(0.01)
        t0 = time.monotonic()
        door.proc.send_signal(signal.SIGTERM)
        assert door.wait_exit(5) == 0
        assert door.ended - t0 < 1.0, door.ended - t0
        check_written_back(node, door)
        return "signal to exit %.1f ms" % ((door.ended - t0) * 1000)
    finally:
        os.close(holder)
        door.close()
        caller.stop()
        line.close()
        node.close()


def callers_on_a_fifo():
    """A FIFO planted as PLAYERS.DAT: the caller list refuses it at once
    (before, it waited in open() for a writer while holding the store's
    lock, and every node's next save with it), and the lock is free after."""
    node = make_wall()
    data = os.path.join(os.path.dirname(node), "data")
    try:
        os.remove(os.path.join(data, "PLAYERS.DAT"))
        os.mkfifo(os.path.join(data, "PLAYERS.DAT"))
        t0 = time.monotonic()
        r = run_wall(BINARY, node, ["callers"])
        took = time.monotonic() - t0
        assert r.returncode == 2, r
        assert r.stdout == b"", r
        assert r.stderr == (b"tackwall: DOS error 75: read ..\\data\\PLAYERS.DAT (../data/PLAYERS.DAT): is a FIFO, not "
                            b"a regular file (Path/File access error)\n"), r.stderr
        os.remove(os.path.join(data, "PLAYERS.DAT"))
        listed = run_wall(BINARY, node, ["list"])
        assert listed.returncode == 0 and listed.stdout.startswith(b"1  Jane Doe "), listed
        return "refused in %.1f ms" % (took * 1000)
    finally:
        shutil.rmtree(os.path.dirname(node), ignore_errors=True)


def erase_as_root():
    """sudo tackwall --wall erase: the board file stays the doors' user's,
    with its mode, so that the next caller's save (a door running as that
    user, writing the file in place) is not refused."""
    if os.geteuid() != 0:
        return "skipped: erasing as root needs root"
    node = make_wall()
    root = os.path.dirname(node)
    data = os.path.join(root, "data")
    try:
        os.chmod(root, 0o755)
        os.chown(data, NOBODY, NOBODY)
        os.chmod(data, 0o2775)
        for name in ("TACKWALL.DAT", "PLAYERS.DAT"):
            os.chown(os.path.join(data, name), NOBODY, NOBODY)
            os.chmod(os.path.join(data, name), 0o660)
        r = run_wall(BINARY, node, ["erase", "2"])
        assert r.returncode == 0, r
        for name in ("TACKWALL.DAT", "PLAYERS.DAT", "TACKWALL.LCK"):
            st = os.stat(os.path.join(data, name))
            assert (st.st_uid, st.st_gid) == (NOBODY, NOBODY), (name, st.st_uid, st.st_gid)
        assert os.stat(os.path.join(data, "TACKWALL.DAT")).st_mode & 0o7777 == 0o660
        # The doors' user writes the board file in place, as a save does.
        assert pwd.getpwuid(NOBODY)
        w = subprocess.run(["setpriv", "--reuid=%d" % NOBODY, "--regid=%d" % NOBODY, "--clear-groups", sys.executable,
                            "-c", "open('TACKWALL.DAT', 'r+b').close()"], cwd=data, capture_output=True)
        assert w.returncode == 0, w
        return "the board file stays %d:%d" % (NOBODY, NOBODY)
    finally:
        shutil.rmtree(root, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run([("SIGTERM behind the store's lock", sigterm_behind_the_lock),
                  ("callers on a FIFO", callers_on_a_fifo), ("erase as root", erase_as_root)]))
