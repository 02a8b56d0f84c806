#!/usr/bin/env python3
"""The door as a sysop installs it: configured without the tests (and with
Google Test and Google Benchmark out of reach), built, installed into a
temporary prefix and run from there in a real terminal to the title; then
the Debian package cpack makes of the same build: its version, its files,
its run-time dependencies, the program, the changelog and the copyright
file in it, and what lintian says of it; and last the package installed
with apt over a build of an older version and removed again.

Arguments: the source directory and a build directory of its own (kept, so
that the next run builds only what changed)."""
import fcntl
import os
import re
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import Terminal  # noqa: E402

SOURCE = os.path.abspath(sys.argv[1])
BUILD = os.path.abspath(sys.argv[2])
JOBS = str(os.cpu_count() or 2)

INSTALLED = [
    "bin/tackwall",
    "share/man/man1/tackwall.1.gz",
    "share/doc/tackwall/sysop-guide.md",
    "share/doc/tackwall/changelog.gz",
    "share/doc/tackwall/copyright",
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


def build(suffix=""):
    """Configures and builds; suffix, when given, is the package version's
    in place of the commit's."""
    sh("cmake", "-S", SOURCE, "-B", BUILD, "--no-warn-unused-cli", "-DBUILD_TESTING=OFF", "-DTACKWALL_WERROR=ON",
       "-DCMAKE_BUILD_TYPE=RelWithDebInfo", "-DCMAKE_DISABLE_FIND_PACKAGE_GTest=ON",
       "-DCMAKE_DISABLE_FIND_PACKAGE_benchmark=ON", "-DTACKWALL_VERSION_SUFFIX=" + suffix)
    sh("cmake", "--build", BUILD, "-j", JOBS)
    built = sorted(f for f in os.listdir(BUILD) if os.access(os.path.join(BUILD, f), os.X_OK)
                   and os.path.isfile(os.path.join(BUILD, f)))
    assert built == ["tackwall"], built  # no test or benchmark programs


def commit_suffix(rev):
    """The package version's suffix for a commit of the source's checkout:
    +git<yyyymmdd>.<hhmmss>.<hash> of its committer time in UTC; None when
    the source is no checkout or has no such commit."""
    top = subprocess.run(["git", "-C", SOURCE, "rev-parse", "--show-toplevel"], capture_output=True, text=True)
    if top.returncode != 0 or os.path.realpath(top.stdout.strip()) != os.path.realpath(SOURCE):
        return None
    p = subprocess.run(["git", "-C", SOURCE, "log", "-1", "--format=%ct %h", rev, "--"], capture_output=True,
                       text=True)
    if p.returncode != 0 or not p.stdout.strip():
        return None
    seconds, short = p.stdout.split()
    return "+git%s.%s" % (time.strftime("%Y%m%d.%H%M%S", time.gmtime(int(seconds))), short)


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


def make_deb(out):
    sh("cpack", "-G", "DEB", "-B", out, cwd=BUILD)
    debs = [f for f in os.listdir(out) if f.endswith(".deb")]
    assert len(debs) == 1, os.listdir(out)
    return os.path.join(out, debs[0])


def package(version, out):
    """The package of the build, checked; its path and version."""
    deb = make_deb(out)
    project = version.split()[1]
    assert sh("dpkg-deb", "-f", deb, "Package").strip() == "tackwall"
    # A native package: the project's version and the commit's, no Debian
    # revision.
    package_version = sh("dpkg-deb", "-f", deb, "Version").strip()
    suffix = commit_suffix("HEAD")
    if suffix is not None:
        assert package_version == project + suffix, (package_version, suffix)
    else:
        assert package_version.startswith(project) and "-" not in package_version, package_version
    assert os.path.basename(deb) == "tackwall_%s_%s.deb" % (package_version, sh("dpkg", "--print-architecture").strip())
    maintainer = sh("dpkg-deb", "-f", deb, "Maintainer").strip()
    assert maintainer == "Tackwall maintainers <tackwall@example.org>", maintainer
    description = sh("dpkg-deb", "-f", deb, "Description")
    assert "reads ten drop-file formats and writes the eight" in " ".join(description.split()), description
    depends = [d.strip().split()[0] for d in sh("dpkg-deb", "-f", deb, "Depends").split(",")]
    assert "libncursesw6" in depends and "libc6" in depends, depends
    assert not any("gtest" in d or "benchmark" in d for d in depends), depends
    tree = os.path.join(out, "tree")
    sh("dpkg-deb", "-x", deb, tree)
    assert files_under(tree) == sorted("usr/" + f for f in INSTALLED), files_under(tree)
    scripts_runnable(tree, "usr/")
    guide_paths_in(tree)
    assert version_of(os.path.join(tree, "usr", "bin", "tackwall")) == version
    doc = os.path.join(tree, "usr", "share", "doc", "tackwall")
    changelog = subprocess.run(["gzip", "-dc", os.path.join(doc, "changelog.gz")], capture_output=True,
                               check=True).stdout.decode()
    assert changelog.startswith("tackwall (%s) unstable; urgency=medium\n\n  * " % package_version), changelog[:200]
    with open(os.path.join(doc, "copyright")) as f:
        copyright = f.read()
    with open(os.path.join(SOURCE, "LICENSE")) as f:
        license = f.read()
    assert "\nCopyright: 2026 The Tackwall developers\nLicense: Expat\n" in copyright, copyright
    assert " " + license.splitlines()[4] + "\n" in copyright, copyright
    shutil.rmtree(tree)
    return deb, package_version


def lintian(deb, scratch):
    """lintian on the package, pedantic and informational tags and all: not
    one tag (among the informational ones: the hardening of the program).
    lintian leaves work files in TMPDIR."""
    if not shutil.which("lintian"):
        raise AssertionError("lintian is not installed (scripts/test.sh installs it)")
    work = os.path.join(scratch, "lintian-tmp")
    os.mkdir(work)
    p = subprocess.run(["lintian", "--pedantic", "--display-info", deb], capture_output=True, text=True,
                       env=dict(os.environ, TMPDIR=work))
    tags = [line for line in p.stdout.splitlines() if line[:2] in ("E:", "W:", "I:", "P:")]
    assert tags == [] and p.returncode == 0, (p.returncode, p.stdout, p.stderr)


def apt_get():
    """How this user runs apt-get as root, or None."""
    if os.geteuid() == 0:
        return ["apt-get"]
    if shutil.which("sudo") and subprocess.run(["sudo", "-n", "-l", "apt-get"], capture_output=True).returncode == 0:
        return ["sudo", "-n", "apt-get"]
    return None


def installed_version():
    p = subprocess.run(["dpkg-query", "-W", "-f=${Status} ${Version}", "tackwall"], capture_output=True, text=True)
    if p.returncode != 0 or not p.stdout.startswith("install ok installed "):
        return None
    return p.stdout.split()[-1]


def turn_lock():
    """The lock file that test runs of every user on the machine share: made
    by the first, opened for reading by the others (a file of another user
    in /run/lock cannot be opened to create)."""
    path = "/run/lock/tackwall-install-check.lock"
    if not os.path.exists(path):
        try:
            os.close(os.open(path, os.O_WRONLY | os.O_CREAT | os.O_EXCL, 0o644))
        except FileExistsError:
            pass
        except OSError:
            return os.devnull
    return path


def upgrade(older, newer, newer_version):
    """apt installs the older package, then the newer one over it, and the
    newer is what dpkg then knows and what runs; the package is removed after.
    Test runs of other checkouts on the machine take turns through a lock."""
    apt = apt_get()
    if apt is None:
        return "skipped: apt-get needs root or sudo without a password"
    with open(turn_lock(), "rb") as lock:
        fcntl.flock(lock, fcntl.LOCK_EX)
        if installed_version() is not None:
            return "skipped: tackwall is installed on this machine (%s) and is left alone" % installed_version()
        apt = apt + ["-y", "-q", "-o", "DPkg::Lock::Timeout=300"]
        env = dict(os.environ, DEBIAN_FRONTEND="noninteractive")
        try:
            for deb, version in ((older[0], older[1]), (newer, newer_version)):
                p = subprocess.run(apt + ["install", deb], capture_output=True, text=True, env=env)
                assert p.returncode == 0, p.stdout + p.stderr
                assert installed_version() == version, (installed_version(), version)
            assert "Unpacking tackwall (%s) over (%s)" % (newer_version, older[1]) in p.stdout, p.stdout
            assert sh("/usr/bin/tackwall", "--version").startswith("Tackwall ")
            changelog = subprocess.run(["gzip", "-dc", "/usr/share/doc/tackwall/changelog.gz"],
                                       capture_output=True, check=True).stdout.decode()
            assert changelog.startswith("tackwall (%s) " % newer_version), changelog[:100]
        finally:
            p = subprocess.run(apt + ["purge", "tackwall"], capture_output=True, text=True, env=env)
        assert p.returncode == 0 and installed_version() is None, p.stdout + p.stderr
        assert not os.path.exists("/usr/bin/tackwall") and not os.path.exists("/usr/share/doc/tackwall")
    return "installed over %s and removed" % older[1]


def main():
    build()
    prefix = tempfile.mkdtemp(prefix="tackwall-prefix-")
    try:
        version = installed(prefix)
    finally:
        shutil.rmtree(prefix, ignore_errors=True)
    # apt reads the packages as its own user: a directory it can enter.
    out = tempfile.mkdtemp(prefix="tackwall-deb-")
    os.chmod(out, 0o755)
    try:
        deb, package_version = package(version, out)
        lintian(deb, out)
        # The build of the commit before, or a version that sorts before
        # every build of the project's version.
        older_suffix = commit_suffix("HEAD~1") or "~1"
        build(older_suffix)
        older = make_deb(os.path.join(out, "older"))
        older_version = version.split()[1] + older_suffix
        assert subprocess.run(["dpkg", "--compare-versions", older_version, "lt", package_version]).returncode == 0
        upgraded = upgrade((older, older_version), deb, package_version)
    finally:
        build()
        shutil.rmtree(out, ignore_errors=True)
    print("upgrade:", upgraded)
    print("3 passed, 0 failed, 1 skipped" if upgraded.startswith("skipped") else "4 passed, 0 failed")


if __name__ == "__main__":
    main()
