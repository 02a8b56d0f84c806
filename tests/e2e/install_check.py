#!/usr/bin/env python3
"""The door as a sysop installs it: configured without the tests (and with
Google Test and Google Benchmark out of reach), built, installed into a
temporary prefix and run from there in a real terminal to the title; then
the Debian package cpack makes of the same build, its files and its
run-time dependencies, and the program in it.

Arguments: the source directory and a build directory of its own (kept, so
that the next run builds only what changed)."""
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import Terminal  # noqa: E402

SOURCE = os.path.abspath(sys.argv[1])
BUILD = os.path.abspath(sys.argv[2])
JOBS = str(os.cpu_count() or 2)

INSTALLED = [
    "bin/tackwall",
    "share/man/man1/tackwall.1",
    "share/doc/tackwall/sysop-guide.md",
    "share/doc/tackwall/examples/SETUP.DAT",
    "share/doc/tackwall/examples/SYSOPMES.DOC",
    "share/doc/tackwall/examples/SYSOPMES.ANS",
    "share/doc/tackwall/examples/DOOR.CFG",
    "share/doc/tackwall/examples/DOOR.SYS",
    "share/doc/tackwall/examples/tackwall.socket",
    "share/doc/tackwall/examples/tackwall@.service",
    "share/doc/tackwall/examples/inetd.conf",
    "share/doc/tackwall/examples/caller.sh",
    "share/doc/tackwall/examples/enigma-door.sh",
    "share/doc/tackwall/examples/wwiv-socket.sh",
    "share/doc/tackwall/examples/wwiv-stdio.sh",
]
# The recipes' scripts, which a sysop copies and runs as they are.
SCRIPTS = [f for f in INSTALLED if f.endswith(".sh")]


def sh(*args, **kw):
    return subprocess.run(args, check=True, capture_output=True, text=True, **kw).stdout


def build():
    sh("cmake", "-S", SOURCE, "-B", BUILD, "--no-warn-unused-cli", "-DBUILD_TESTING=OFF", "-DTACKWALL_WERROR=ON",
       "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
       "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON")
    sh("cmake", "--build", BUILD, "-j", JOBS)
    built = sorted(f for f in os.listdir(BUILD) if os.access(os.path.join(BUILD, f), os.X_OK)
                   and os.path.isfile(os.path.join(BUILD, f)))
    assert built == ["tackwall"], built  # no test or benchmark programs


def files_under(top):
    return sorted(os.path.relpath(os.path.join(d, f), top) for d, _, fs in os.walk(top) for f in fs)


def scripts_runnable(top, prefix=""):
    """The recipes' scripts are executable where they are installed, the
    other files are not."""
    for f in INSTALLED:
        mode = os.stat(os.path.join(top, prefix + f)).st_mode
        runnable = f in SCRIPTS or f == "bin/tackwall"
        assert bool(mode & stat.S_IXUSR) == runnable and bool(mode & stat.S_IXOTH) == runnable, (f, oct(mode))


def guide_paths_in(tree):
    """Every path of the package the guide names (/usr/bin/tackwall and
    the files under /usr/share/doc/tackwall) is in the package."""
    with open(os.path.join(SOURCE, "docs", "sysop-guide.md"), encoding="utf-8") as f:
        guide = f.read()
    named = set(re.findall(r"/usr/(?:bin/tackwall|share/doc/tackwall/[\w@./-]*[\w@-])", guide))
    assert "/usr/bin/tackwall" in named and "/usr/share/doc/tackwall/examples" in named, named
    for path in named:
        assert os.path.exists(tree + path), path
    return named


def version_of(program):
    return sh(program, "--version").strip()


def run_to_title(program, work, args):
    """The program started in work with args in tmux, through the title and
    out again by the main menu's Q; its exit code."""
    term = Terminal("sh -c '%s %s; echo rc=$? > rc; sleep 30'" % (program, args), work)
    try:
        term.wait_for("Put it on the Tackwall!", row=16)
        term.keys("Enter")
        term.wait_for("Make your selection: ", row=17)
        term.keys("Q")
        term.wait_for("Thank you for playing!", row=9)
        term.keys("Enter")
        term.wait_for("Returning you to DOS" if args == "LOCAL" else "reloads.", timeout=15)
    finally:
        term.close()


def installed(prefix):
    sh("cmake", "--install", BUILD, "--prefix", prefix)
    assert files_under(prefix) == sorted(INSTALLED), files_under(prefix)
    scripts_runnable(prefix)
    program = os.path.join(prefix, "bin", "tackwall")
    assert version_of(program) == version_of(os.path.join(BUILD, "tackwall"))
    guide = os.path.join(prefix, "share", "doc", "tackwall", "sysop-guide.md")
    assert "The sysop guide: %s\n" % guide in sh(program, "--help")

    # The examples as the guide says to start from them: a local session, and
    # the example configuration reading its DOOR.SYS and writing it back.
    work = tempfile.mkdtemp(prefix="tackwall-installed-")
    try:
        examples = os.path.join(prefix, "share", "doc", "tackwall", "examples")
        for f in os.listdir(examples):
            shutil.copy(os.path.join(examples, f), work)
        run_to_title(program, work, "LOCAL")
        run_to_title(program, work, "DOOR.CFG")
        with open(os.path.join(work, "DOOR.SYS"), "rb") as f:
            lines = f.read().split(b"\r\n")
        assert len(lines) == 53 and lines[-1] == b"", len(lines)  # 52 lines, each ended by CR LF
        assert lines[9] == b"JOHN CALLER" and lines[18] in (b"60", b"59"), lines[:20]
        assert not os.path.exists(os.path.join(work, "DFRAME.ERR"))
    finally:
        shutil.rmtree(work, ignore_errors=True)
    return version_of(program)


def package(version):
    out = tempfile.mkdtemp(prefix="tackwall-deb-")
    try:
        sh("cpack", "-G", "DEB", "-B", out, cwd=BUILD)
        debs = [f for f in os.listdir(out) if f.endswith(".deb")]
        assert len(debs) == 1, os.listdir(out)
        deb = os.path.join(out, debs[0])
        assert sh("dpkg-deb", "-f", deb, "Package").strip() == "tackwall"
        assert sh("dpkg-deb", "-f", deb, "Version").strip() == version.split()[1] + "-1"
        depends = [d.strip().split()[0] for d in sh("dpkg-deb", "-f", deb, "Depends").split(",")]
        assert "libncursesw6" in depends and "libc6" in depends, depends
        assert not any("gtest" in d or "benchmark" in d for d in depends), depends
        tree = os.path.join(out, "tree")
        sh("dpkg-deb", "-x", deb, tree)
        assert files_under(tree) == sorted("usr/" + f for f in INSTALLED), files_under(tree)
        scripts_runnable(tree, "usr/")
        guide_paths_in(tree)
        assert version_of(os.path.join(tree, "usr", "bin", "tackwall")) == version
    finally:
        shutil.rmtree(out, ignore_errors=True)


def main():
    build()
    prefix = tempfile.mkdtemp(prefix="tackwall-prefix-")
    try:
        version = installed(prefix)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    package(version)
    print("2 passed, 0 failed")


if __name__ == "__main__":
    main()
