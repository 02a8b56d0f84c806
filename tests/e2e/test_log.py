#!/usr/bin/env python3
"""The sysop's log of the built door, read from the file TACKWALL_LOG names
as a sysop without a journal would (this machine has no journal to read):
after a failed start of a stdio door on a real pty, whose standard error is
the caller's line and says nothing there, the log has what failed and why;
each session's start and end, with the node, the caller, the line and how
it ended, two nodes in one file told apart; and a log that cannot be
written changes nothing else."""
import os
import pty
import re
import select
import shutil
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, run  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])


def logged(path, pid):
    """The log's lines of the door with that pid, each without its stamp,
    every line checked for its ending and its stamp."""
    with open(path, "rb") as f:
        data = f.read().decode()
    assert data.endswith("\r\n"), data
    lines = []
    for line in data[:-2].split("\r\n"):
        m = re.match(r"\d{4}-\d\d-\d\d \d\d:\d\d:\d\d tackwall\[(\d+)\]: (.*)$", line)
        assert m, line
        if int(m.group(1)) == pid:
            lines.append(m.group(2))
    return lines


def env_for(node, **more):
    full = {k: v for k, v in os.environ.items() if not k.startswith("TACKWALL_")}
    full.update(TERM="xterm", TACKWALL_LOG=node.path("tackwall.log"))
    full.update(more)
    return full


def stdio_door_on_a_pty(node, **env):
    """The door under /FD with a pty's slave as its standard input, output
    and error, as a BBS starts a stdio door; the terminal at the master
    answers the ANSI probe. The door's pid and all it sent there."""
    master, slave = pty.openpty()
    try:
        p = subprocess.Popen([BINARY, "door.cfg", "/FD"], cwd=node.dir, env=env_for(node, **env), stdin=slave,
                             stdout=slave, stderr=slave)
        os.close(slave)
        slave = -1
        got = b""
        end = time.monotonic() + 20
        while time.monotonic() < end:
            ready, _, _ = select.select([master], [], [], 0.1)
            if ready:
                try:
                    data = os.read(master, 65536)
                except OSError:
                    data = b""
                if not data:
                    break
                got += data
                if b"\x1b[6n" in data:
                    os.write(master, b"\x1b[1;1R")
            elif p.poll() is not None:
                break
        assert p.wait(5) == 0
        return p.pid, got
    finally:
        os.close(master)
        if slave >= 0:
            os.close(slave)


def failed_start_under_fd():
    """No SETUP.DAT: the session starts, the error trap ends it, and all the
    sysop has of it besides DFRAME.ERR is the log, which also has what the
    door could only have said on standard error (a socket directory it may
    not serve in)."""
    node = Node()
    os.remove(node.path("SETUP.DAT"))
    here = os.path.realpath(node.dir)
    os.mkdir(node.path("run"), 0o755)
    os.chmod(node.path("run"), 0o755)
    try:
        pid, got = stdio_door_on_a_pty(node, TACKWALL_RUN=node.path("run"))
        assert b"tackwall" not in got and b"file not found" not in got.lower(), got[-300:]
        who = 'caller "JANE CALLER", line stdio pty'
        assert logged(node.path("tackwall.log"), pid) == [
            "node 1 note: not serving the screen to attached consoles: %s/run is open to others (mode 0755; it "
            "must be 0700)" % node.dir,
            "node 1 start: %s, drop file %s/DOOR.SYS" % (who, here),
            "node 1 failure: %s/SETUP.DAT: file not found (error 53)" % here,
            "node 1 end: %s, error 53" % who,
        ], logged(node.path("tackwall.log"), pid)
        assert node.read("DFRAME.ERR").startswith(b"RovaRiduv: ERROR #  53  in Line 0  ON ")
    finally:
        node.close()


def missing_drop_file_with_an_empty_variable():
    """The drop path's variable is not set for the door: the failure names
    it, and no session started."""
    node = Node()
    node.write("DOOR.CFG", b"node%TW_E2E_NODE%/door.sys\r\nLine Test BBS\r\nPat\r\nSysop\r\n")
    here = os.path.realpath(node.dir)
    try:
        pid, got = stdio_door_on_a_pty(node)
        assert b"tackwall" not in got, got[-300:]
        assert logged(node.path("tackwall.log"), pid) == [
            "failure: %s/NODE/DOOR.SYS: file not found: %%TW_E2E_NODE%% in the drop path is empty (error 53)"
            % here], logged(node.path("tackwall.log"), pid)
    finally:
        node.close()


def two_nodes_in_one_file():
    """Node 1's caller hangs up, node 2's door is told to end: one log file,
    each door's lines by its node and pid."""
    base = tempfile.mkdtemp(prefix="tackwall-log-")
    log = os.path.join(base, "tackwall.log")
    doors = []
    try:
        for n in (1, 2):
            node, line = Node(), PtyLine()
            node.lines[3] = str(n)
            node.lines[9] = "CALLER %d\x1b[2J" % n  # a control byte in the name, from the BBS
            node.write("DOOR.SYS", "".join(x + "\n" for x in node.lines).encode())
            caller = Caller(line.master, line.master, answering=True)
            door = Door(BINARY, node, ["door.cfg"], {"TACKWALL_COM1": line.path, "TACKWALL_CONSOLE": "none",
                                                    "TACKWALL_LOG": log}, subprocess.DEVNULL, subprocess.DEVNULL)
            doors.append((node, line, caller, door))
        for node, line, caller, door in doors:
            caller.wait_for("Press (ENTER) to Continue", row=23)
        doors[0][2].stop()
        doors[0][1].close()
        doors[1][3].proc.terminate()
        for node, line, caller, door in doors:
            assert door.wait_exit(10) == 0
        ends = {1: "carrier lost", 2: "ended by SIGHUP or SIGTERM"}
        for n, (node, line, caller, door) in zip((1, 2), doors):
            who = 'caller "CALLER %d^[[2J", line pty' % n
            assert logged(log, door.proc.pid) == [
                "node %d start: %s, drop file %s/DOOR.SYS" % (n, who, os.path.realpath(node.dir)),
                "node %d end: %s, %s" % (n, who, ends[n]),
            ], logged(log, door.proc.pid)
    finally:
        for node, line, caller, door in doors:
            caller.stop()
            door.close()
            line.close()
            node.close()
        shutil.rmtree(base, ignore_errors=True)


def unwritable_log_changes_nothing():
    """A log that cannot be written: the door ends as it would have."""
    node = Node()
    try:
        env = env_for(node, TACKWALL_LOG=node.path("no-such-dir/tackwall.log"), TACKWALL_CONSOLE="none")
        p = subprocess.run([BINARY, "missing.cfg"], cwd=node.dir, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=30)
        assert p.returncode == 0 and p.stdout == b""
        assert p.stderr == b"tackwall: %s/MISSING.CFG: file not found (error 53)\n" % os.path.realpath(
            node.dir).encode(), p.stderr
        assert node.read("DFRAME.ERR").startswith(b"RovaRiduv: ERROR #  53  in Line 0  ON ")
        assert not node.exists("no-such-dir")
    finally:
        node.close()


if __name__ == "__main__":
    sys.exit(run([
        ("a failed start under /FD on a pty", failed_start_under_fd),
        ("a missing drop file names the empty variable", missing_drop_file_with_an_empty_variable),
        ("two nodes in one file", two_nodes_in_one_file),
        ("an unwritable log changes nothing", unwritable_log_changes_nothing),
    ]))
