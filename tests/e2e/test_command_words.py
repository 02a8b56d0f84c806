#!/usr/bin/env python3
"""The command words of the built door: --help, -h and --version as the whole
command line print and exit 0 before any door starts (no DFRAME.ERR, nothing
on standard error); any other command line, these words among others or in
another case, is a door's command tail."""
import os
import re
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import run as run_all  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def run(args):
    """The door run with args in an empty directory, headless: its exit code,
    standard output and error, and the error log it left."""
    work = tempfile.mkdtemp(prefix="tackwall-words-")
    try:
        env = dict(os.environ, TACKWALL_CONSOLE="none")
        p = subprocess.run([BINARY, *args], cwd=work, env=env, stdin=subprocess.DEVNULL,
                           capture_output=True, timeout=30)
        log = os.path.join(work, "DFRAME.ERR")
        errors = open(log, "rb").read() if os.path.exists(log) else None
        return p.returncode, p.stdout.decode(), p.stderr.decode(), errors
    finally:
        shutil.rmtree(work, ignore_errors=True)


def man_page_version():
    with open(os.path.join(ROOT, "docs", "tackwall.1")) as f:
        m = re.search(r'^\.TH TACKWALL 1 "[^"]*" "Tackwall ([^"]+)"', f.read(), re.M)
    assert m, "the man page's .TH line names no version"
    return m.group(1)


def usage(args):
    rc, out, err, errors = run(args)
    assert rc == 0 and err == "" and errors is None, (args, rc, err, errors)
    lines = out.splitlines()
    assert lines[0] == "Usage: tackwall CONFIGFILE [/FD] [/n] [--drop DROPFILE]", lines
    assert lines[1] == "       tackwall LOCAL", lines
    for piece in ("TACKWALL_COM<n>", "TACKWALL_CONSOLE", "/dev/ttyS<n-1>", "fd:<k>", "telnet:<k>", "tcp:<host>:<port>",
                  "DOOR32.SYS", "--drop DROPFILE", "%NAME%", "man tackwall"):
        assert piece in out, (piece, out)
    # Run from the build directory inside the source tree, the guide found is
    # the source's.
    guide = [l for l in lines if l.startswith("The sysop guide: ")]
    assert guide and guide[0].endswith("sysop-guide.md"), guide
    assert max(len(l) for l in lines) <= 79, out


def version():
    rc, out, err, errors = run(["--version"])
    assert (rc, out, err, errors) == (0, "Tackwall %s\n" % man_page_version(), "", None), (rc, out, err, errors)


def door_tail(args):
    """Not a command word: the tail names a configuration file that is not
    there, which the error trap logs as file not found."""
    rc, out, err, errors = run(args)
    assert rc == 0, (args, rc)
    assert errors is not None and errors.startswith(b"RovaRiduv: ERROR #  53  in Line"), (args, errors)
    assert "Usage" not in out and "Tackwall 2" not in out, (args, out)


def main():
    tests = [("--help", lambda: usage(["--help"])), ("-h", lambda: usage(["-h"])), ("--version", version)]
    for args in (["--help", "x"], ["--HELP"], ["-H"], [" --help"], ["--version", "/FD"], ["--Version"]):
        tests.append((" ".join(args) + " is a door's tail", lambda a=args: door_tail(a)))
    sys.exit(run_all(tests))


if __name__ == "__main__":
    main()
