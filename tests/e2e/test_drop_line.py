#!/usr/bin/env python3
"""The line a DOOR32.SYS names, on the built door: a handle must be a plain
decimal number and a descriptor the BBS handed over. A handle that names one
of the door's own descriptors (its hang-up pipe takes the first free numbers
after standard I/O) or is written any other way ends the door with error 68
naming the handle, never as a silent hang-up. The door is started as a BBS
starts it, with --drop naming the drop file as an argument of its own, which
is taken whole even with a blank in it."""
import os
import socket
import subprocess
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Node  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
UNSET = "port 1, TACKWALL_COM1 not set"


def door32(handle):
    return ("2\n%s\n38400\nLine Test BBS 1.0\n17\nJANE CALLER\nJANE\n50\n60\n1\n1\n" % handle).encode()


def start(node, drop_dir, handle, pass_fds=()):
    """The door on the DOOR32.SYS in drop_dir, which --drop names in place of
    the configuration's line 1."""
    with open(os.path.join(drop_dir, "door32.sys"), "wb") as f:
        f.write(door32(handle))
    env = {k: v for k, v in os.environ.items() if not k.startswith("TACKWALL_")}
    env.update(TACKWALL_CONSOLE="none", TACKWALL_RUN=node.path("run"))
    return subprocess.Popen([BINARY, "DOOR.CFG", "--drop", os.path.join(drop_dir, "door32.sys")], cwd=node.dir,
                            env=env, stdin=subprocess.DEVNULL, stdout=subprocess.PIPE, stderr=subprocess.PIPE,
                            pass_fds=pass_fds)


def refused_handles():
    """Every refusal at once (each ends after the error's two-second hold)."""
    own, bad = "the door's own", "no descriptor number"
    cases = [("3", "descriptor 3", own), ("4", "descriptor 4", own), (" 3", "descriptor 3", own), ("3x", '"3x"', bad),
             ("+3", '"+3"', bad), ("", '""', bad), ("0x3", '"0x3"', bad)]
    runs = []
    try:
        for handle, named, cause in cases:
            node = Node()
            drop_dir = node.path("node1")
            os.mkdir(drop_dir)
            runs.append((handle, named, cause, node, start(node, drop_dir, handle)))
        for handle, named, cause, node, proc in runs:
            out, err = proc.communicate(timeout=30)
            assert proc.returncode == 0, (handle, proc.returncode)
            want = "tackwall: %s (the drop file's handle; %s): device unavailable: %s (error 68)\n" % (named, UNSET, cause)
            assert err.decode() == want, (handle, err)
            assert out == b"", (handle, out)
            with open(node.path("DFRAME.ERR"), "rb") as f:
                assert f.read().startswith(b"RovaRiduv: ERROR #  68 "), handle
            # Not written back, not even touched.
            with open(os.path.join(node.path("node1"), "door32.sys"), "rb") as f:
                assert f.read() == door32(handle), handle
    finally:
        for _, _, _, node, proc in runs:
            if proc.poll() is None:
                proc.kill()
            proc.wait(5)
            node.close()
    return "%d handles refused" % len(cases)


def handed_socket():
    """A socket the BBS hands over: the door talks to the caller on it (the
    probe comes), and ends when the caller hangs up."""
    node = Node()
    drop_dir = node.path("my node")
    os.mkdir(drop_dir)
    caller, door_end = socket.socketpair()
    proc = None
    try:
        k = door_end.fileno()
        proc = start(node, drop_dir, str(k), pass_fds=(k,))
        door_end.close()
        caller.settimeout(10)
        got = b""
        while b"\x1b[6n" not in got:
            chunk = caller.recv(4096)
            assert chunk, got
            got += chunk
        caller.close()
        out, err = proc.communicate(timeout=15)
        assert proc.returncode == 0
        assert err == b"", err
        assert not node.exists("DFRAME.ERR")
    finally:
        if proc and proc.poll() is None:
            proc.kill()
            proc.wait(5)
        node.close()
    return "descriptor %d taken" % k


def main():
    failed = 0
    for name, test in (("refused handles", refused_handles), ("handed socket", handed_socket)):
        try:
            print("ok  ", name, test())
        except AssertionError as e:
            failed += 1
            print("FAIL", name, repr(e))
    print("%d passed, %d failed" % (2 - failed, failed))
    sys.exit(1 if failed else 0)


if __name__ == "__main__":
    main()
