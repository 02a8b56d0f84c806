#!/usr/bin/env python3
"""The command words of the built door: --help, -h and --version as the whole
command line print and exit 0 before any door starts (no DFRAME.ERR, nothing
on standard error); a first word that begins with -- and is none of the
door's is a usage error (the command forms on standard error, exit 2,
nothing written); no word at all starts the door, which shows why it
cannot, and gives the command forms after its failure line; any other
command line, these words among others, is a door's command tail. The
manual page and --help name the same words."""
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
                  "DOOR32.SYS", "--drop DROPFILE", "%NAME%", "man tackwall", "JAM(mbp) - Copyright 1993"):
        assert piece in out, (piece, out)
    # Run from the build directory inside the source tree, the guide found is
    # the source's.
    guide = [l for l in lines if l.startswith("The sysop guide: ")]
    assert guide and guide[0].endswith("sysop-guide.md"), guide
    assert max(len(l) for l in lines) <= 79, out


def version():
    rc, out, err, errors = run(["--version"])
    assert (rc, out, err, errors) == (0, "Tackwall %s\n" % man_page_version(), "", None), (rc, out, err, errors)


SYNOPSIS = [
    "Usage: tackwall CONFIGFILE [/FD] [/n] [--drop DROPFILE]",
    "       tackwall LOCAL",
    "       tackwall --wall COMMAND [ARGS]   (tackwall --wall --help tells more)",
    "       tackwall --attach [N]            the console of running node N, here",
    "       tackwall --nodes                 the running nodes",
    "       tackwall --help | -h | --version",
]


def usage_error(args, shown):
    rc, out, err, errors = run(args)
    assert (rc, out, errors) == (2, "", None), (args, rc, out, errors)
    assert err.splitlines() == ["tackwall: %s is none of the door's words" % shown] + SYNOPSIS, (args, err)


def no_word():
    """The door starts, says why it cannot on its screen and standard error,
    then gives the command forms; the exit code stays 0."""
    rc, out, err, errors = run([])
    assert (rc, out, errors) == (0, "", None), (rc, out, errors)
    assert err.splitlines() == ["tackwall: no configuration file given (tackwall CONFIGFILE, or tackwall LOCAL; "
                                "see tackwall --help)"] + SYNOPSIS, err


def same_words():
    """Every word of the door the manual page's synopsis names, --help names,
    and the other way round (the words of --wall's own commands aside)."""
    with open(os.path.join(ROOT, "docs", "tackwall.1")) as f:
        page = f.read()
    synopsis = page[page.index(".SH SYNOPSIS"):page.index(".SH DESCRIPTION")].replace("\\-", "-")
    in_page = set()
    for form in synopsis.split(".br"):
        words = re.findall(r"(?<![\w-])--?\w+", form)
        in_page |= set(words[:1] if "tackwall --wall" in form else words)
    _, out, _, _ = run(["--help"])
    in_help = set(re.findall(r"(?<![\w-])--?\w+", "\n".join(out.splitlines()[:len(SYNOPSIS)])))
    assert in_page == in_help, (in_page, in_help)
    assert in_help == {"--drop", "--wall", "--attach", "--nodes", "--help", "-h", "--version"}, in_help


def door_tail(args):
    """Not a command word: the tail names a configuration file that is not
    there, which the error trap logs as file not found."""
    rc, out, err, errors = run(args)
    assert rc == 0, (args, rc)
    assert errors is not None and errors.startswith(b"RovaRiduv: ERROR #  53  in Line"), (args, errors)
    assert "Usage" not in out and "Tackwall 2" not in out, (args, out)


def main():
    tests = [("--help", lambda: usage(["--help"])), ("-h", lambda: usage(["-h"])), ("--version", version),
             ("no word at all", no_word), ("the manual page and --help name the same words", same_words)]
    for args in (["--help", "x"], ["-H"], [" --help"], ["--version", "/FD"], ["--DROP=/x/DOOR.SYS", "door.cfg"],
                 ["door.cfg", "--bogus"]):
        tests.append((" ".join(args) + " is a door's tail", lambda a=args: door_tail(a)))
    for args in (["--bogus"], ["--verison"], ["--HELP"], ["--Version"], ["--bogus", "door.cfg"], ["--"]):
        tests.append((" ".join(args) + " is a usage error", lambda a=args: usage_error(a, a[0])))
    # The word is shown as text: nothing of it acts on the terminal.
    tests.append(("a word with a control is shown", lambda: usage_error(["--nodes\x1b[2J"], "--nodes^[[2J")))
    sys.exit(run_all(tests))


if __name__ == "__main__":
    main()
