#!/usr/bin/env python3
"""The package's version and the documents made for it, from the CMake
scripts that the build runs: the version of a commit in a git checkout, in
a git archive and in a bare copy, in the order dpkg sorts them; NEWS.md as
a Debian changelog and LICENSE as a copyright file, byte for byte, and the
NEWS.md mistakes the build refuses."""
import os
import shutil
import subprocess
import sys
import tempfile

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import run  # noqa: E402

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
CMAKE = shutil.which("cmake")


def sh(*args, cwd=None, env=None):
    return subprocess.run(args, check=True, capture_output=True, text=True, cwd=cwd, env=env).stdout


def version_of(tree, suffix=None):
    """(version, epoch) as the build computes them for a source tree."""
    args = [CMAKE, "-DSOURCE=" + tree, "-DVERSION=2.2"]
    if suffix is not None:
        args.append("-DSUFFIX=" + suffix)
    out = sh(*args, "-P", os.path.join(SOURCE, "cmake", "version.cmake")).rstrip("\n")
    version, _, epoch = out.partition(" ")
    return version, epoch


def newer(a, b):
    return subprocess.run(["dpkg", "--compare-versions", b, "gt", a]).returncode == 0


def commit(repo, when, text):
    """A commit at a given committer time (UTC); its short hash."""
    with open(os.path.join(repo, "file.txt"), "a") as f:
        f.write(text + "\n")
    env = dict(os.environ, GIT_COMMITTER_DATE=when, GIT_AUTHOR_DATE=when, TZ="Asia/Tokyo")
    git = ["git", "-C", repo, "-c", "user.name=Tester", "-c", "user.email=tester@example.org"]
    sh(*git, "add", "-A", env=env)
    sh(*git, "commit", "-q", "-m", text, env=env)
    return sh("git", "-C", repo, "log", "-1", "--format=%h").strip()


def versions_follow_the_commits():
    top = tempfile.mkdtemp(prefix="tackwall-version-")
    try:
        repo = os.path.join(top, "src")
        os.makedirs(os.path.join(repo, "cmake"))
        for name in ("cmake/commit.txt", ".gitattributes"):
            shutil.copy(os.path.join(SOURCE, name), os.path.join(repo, name))
        sh("git", "init", "-q", repo)
        # Copied files, no commit yet: the project's version alone.
        assert version_of(repo) == ("2.2", ""), version_of(repo)

        h0 = commit(repo, "2026-12-19T23:59:59+0000", "the day before")
        h1 = commit(repo, "2026-12-20T09:00:00+0000", "morning")
        v1 = version_of(repo)
        assert v1 == ("2.2+git20261220.090000." + h1, "1797757200"), v1
        h2 = commit(repo, "2026-12-20T17:30:05+0000", "evening, same day")
        v2 = version_of(repo)
        assert v2 == ("2.2+git20261220.173005." + h2, "1797787805"), v2
        v0 = "2.2+git20261219.235959." + h0
        # Ordered by the commit's time whatever the hashes, after the bare
        # project version.
        assert newer("2.2", v0) and newer(v0, v1[0]) and newer(v1[0], v2[0]), (v0, v1, v2)

        # A git archive keeps its commit, also unpacked inside another
        # repository, whose commit it is not; a bare copy has none.
        for place, rev, expected in (("archive", "HEAD", v2), ("src/unpacked", h1, v1)):
            tree = os.path.join(top, place)
            os.makedirs(tree)
            tar = subprocess.run(["git", "-C", repo, "archive", rev], check=True, capture_output=True).stdout
            subprocess.run(["tar", "-x", "-C", tree], input=tar, check=True)
            assert version_of(tree) == expected, (place, version_of(tree))
        bare = os.path.join(top, "bare")
        shutil.copytree(os.path.join(SOURCE, "cmake"), os.path.join(bare, "cmake"))
        assert version_of(bare) == ("2.2", "")

        # A suffix of the packager's own stands in for the commit's.
        assert version_of(repo, "+ds1") == ("2.2+ds1", v2[1])
        assert version_of(bare, "+ds1") == ("2.2+ds1", "")
    finally:
        shutil.rmtree(top, ignore_errors=True)


NEWS = """# News

Some words before the first version; - not an item.

## 2.2 (2026-12-26)

- First item of 2.2; with [brackets],
  its second line.
  - a nested item
    and its own second line.

- Second item.

## 2.1 (2026-11-30)

- The older version.
"""

ENTRY_21 = """tackwall (2.1) unstable; urgency=medium

  * The older version.

 -- Sysop Name <sysop@example.org>  Mon, 30 Nov 2026 00:00:00 +0000
"""

LICENSE = """MIT License

Copyright (c) 2025 First Holder
Copyright (c) 2026 The Tackwall developers

Permission is granted.

THE SOFTWARE IS PROVIDED "AS IS".
"""


def make_docs(news, package_version, epoch, gzip=False):
    """The documents made from news and LICENSE: (exit code, stderr, files)."""
    work = tempfile.mkdtemp(prefix="tackwall-docs-")
    try:
        for name, text in (("NEWS.md", news), ("LICENSE", LICENSE), ("tackwall.1", ".TH TACKWALL 1\n")):
            with open(os.path.join(work, name), "w") as f:
                f.write(text)
        with open(os.path.join(work, "facts.cmake"), "w") as f:
            f.write("set(TACKWALL_PROJECT_VERSION 2.2)\nset(TACKWALL_PACKAGE_VERSION [[%s]])\n"
                    "set(TACKWALL_COMMIT_EPOCH [[%s]])\n"
                    "set(TACKWALL_MAINTAINER [[Sysop Name <sysop@example.org>]])\n" % (package_version, epoch))
        out = os.path.join(work, "out")
        args = [CMAKE, "-DNEWS=" + work + "/NEWS.md", "-DLICENSE=" + work + "/LICENSE",
                "-DFACTS=" + work + "/facts.cmake", "-DOUT=" + out]
        if gzip:
            args += ["-DMANPAGE=" + work + "/tackwall.1", "-DGZIP=" + shutil.which("gzip")]
        p = subprocess.run(args + ["-P", os.path.join(SOURCE, "cmake", "package_docs.cmake")],
                           capture_output=True, text=True)
        files = {}
        if os.path.isdir(out):
            for name in os.listdir(out):
                with open(os.path.join(out, name), "rb") as f:
                    files[name] = f.read()
        return p.returncode, p.stderr, files
    finally:
        shutil.rmtree(work, ignore_errors=True)


def news_becomes_the_changelog():
    rc, err, files = make_docs(NEWS, "2.2+git20261226.173005.abc1234", "1798306205", gzip=True)
    assert rc == 0, err
    assert files["changelog"].decode() == """tackwall (2.2+git20261226.173005.abc1234) unstable; urgency=medium

  * First item of 2.2; with [brackets],
    its second line.
    - a nested item
      and its own second line.
  * Second item.

 -- Sysop Name <sysop@example.org>  Sat, 26 Dec 2026 17:30:05 +0000

""" + ENTRY_21, files["changelog"].decode()
    # Compressed at the highest level, with no name or time in the header
    # (byte 3, the flags, is 0; bytes 4-7, the time, are 0; byte 8 says
    # "slowest, best"); the same text inside.
    for name, inside in (("changelog.gz", files["changelog"]), ("tackwall.1.gz", b".TH TACKWALL 1\n")):
        gz = files[name]
        assert gz[:4] == b"\x1f\x8b\x08\x00" and gz[4:8] == b"\0\0\0\0" and gz[8] == 2, (name, gz[:10])
        assert subprocess.run(["gzip", "-dc"], input=gz, capture_output=True, check=True).stdout == inside

    # Without a commit the newest version is dated by its heading.
    rc, err, files = make_docs(NEWS, "2.2", "")
    assert rc == 0, err
    assert files["changelog"].decode().splitlines()[:1] == ["tackwall (2.2) unstable; urgency=medium"]
    assert " -- Sysop Name <sysop@example.org>  Sat, 26 Dec 2026 00:00:00 +0000" in files["changelog"].decode()

    # LICENSE as the copyright file: the JAM format's notice, every holder,
    # then the licence's paragraphs with " ." between them.
    assert files["copyright"].decode() == """Format: https://www.debian.org/doc/packaging-manuals/copyright-format/1.0/
Upstream-Name: tackwall
Comment: The network wall reads and writes JAM message bases, a format
 whose document carries this notice:
 .
 JAM(mbp) - Copyright 1993 Joaquim Homrighausen, Andrew Milner,
                           Mats Birch, Mats Wallin.
                           ALL RIGHTS RESERVED.

Files: *
Copyright: 2025 First Holder
           2026 The Tackwall developers
License: Expat
 Permission is granted.
 .
 THE SOFTWARE IS PROVIDED "AS IS".
""", files["copyright"].decode()


def news_mistakes_stop_the_build():
    older_first = NEWS.replace("## 2.1 (2026-11-30)", "## 2.1 (2026-12-26)")
    cases = [
        ("newest is not the project's version", NEWS.replace("## 2.2 ", "## 2.3 "),
         "NEWS.md:5: the newest version is 2.3, the project's is 2.2"),
        ("dates do not fall", older_first, "NEWS.md:14: 2.1 is dated no earlier than the version above it"),
        ("heading without a date", NEWS.replace("## 2.1 (2026-11-30)", "## 2.1"),
         "NEWS.md:14: a version's heading is"),
        ("text that is no item", NEWS.replace("- Second item.", "Second item."),
         "NEWS.md:12: a version holds"),
        ("a line too long", NEWS.replace("- Second item.", "- " + "x" * 77), "NEWS.md:12: longer than 78 columns"),
        ("no version at all", "# News\n\nNothing yet.\n", "NEWS.md: no version"),
    ]
    for name, news, message in cases:
        rc, err, files = make_docs(news, "2.2", "")
        assert rc != 0 and message in " ".join(err.split()), (name, err)
        assert "changelog" not in files, name


if __name__ == "__main__":
    sys.exit(run([(fn.__name__, fn) for fn in (versions_follow_the_commits, news_becomes_the_changelog,
                                                news_mistakes_stop_the_build)]))
