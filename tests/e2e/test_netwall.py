#!/usr/bin/env python3
"""The wall shared across BBSes, with the sysops' own programs on loopback:
three sites, each its own crashmail and binkd in a scratch directory of its
own, set up with the files of the guide's "A wall shared across BBSes" as
written there. The Tack Room (21:1/100) and Carl's Place (21:1/102) poll
Bob's BBS (21:1/101), whose binkd listens and whose toss sends the echo on.
A caller at The Tack Room pins a board; after its poll and Bob's toss a
caller at Bob's BBS sees it with The Tack Room's name, and Carl's Place gets
it at its own poll; the same packet tossed twice shows the board once, a
hand-made packet of forgeries changes nothing but the log, and the board's
erasure at The Tack Room takes it off both other walls. Skipped when
crashmail or binkd is not installed."""
import os
import re
import shutil
import struct
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine  # noqa: E402
from recipebook import code_blocks, free_port, section, wait_listening  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
SKIP = 77
FTN = "/var/spool/ftn"
DOOR = "/srv/tackwall"
BOARD = ["Hello from the Tack Room!", "", "  pinned on 21:1/100", "", "", "", "-- Jane"]


def guide_file(path, bbs):
    """The guide's file `path` at `bbs`, whole: the block whose first lines
    name it so."""
    name = "%s at %s" % (path, bbs)
    found = [b for b in code_blocks(section("## A wall shared across BBSes")) if any(name in x for x in b[:2])]
    assert len(found) == 1, "the guide should show %s once" % name
    return "\n".join(found[0]) + "\n"


class Site:
    """One BBS: its node directory with the door's data directory, and its
    FTN directory with the tosser's and the mailer's files."""

    def __init__(self, root, key, port):
        self.node = Node()
        self.ftn = os.path.join(root, key)
        for d in ("in", "in-insecure", "out", "tmp", "msg"):
            os.makedirs(os.path.join(self.ftn, d))
        self.port = port
        self.log = self.node.path("tackwall.log")

    def place(self, path, text):
        """A guide's file where this site keeps it, its paths made this site's."""
        text = text.replace(FTN, self.ftn).replace(DOOR, self.node.path("data"))
        text = text.replace("iport 24554", "iport %d" % self.port)
        target = path.replace(FTN, self.ftn).replace(DOOR, self.node.path("data"))
        with open(target, "w") as f:
            f.write(text)
        if text.startswith("#!"):
            os.chmod(target, 0o755)
        return target

    def edit(self, path, old, new):
        target = path.replace(FTN, self.ftn)
        with open(target) as f:
            text = f.read()
        assert old in text, (path, old)
        with open(target, "w") as f:
            f.write(text.replace(old, new))

    def cron(self, line):
        """The command of a cron line (minute hour day month weekday user
        command), run now."""
        command = line.split(None, 6)[6].replace(FTN, self.ftn)
        p = subprocess.run(["sh", "-c", command], capture_output=True, text=True, timeout=60)
        assert p.returncode == 0, (command, p.stdout, p.stderr, self.crashmail_log())
        return p

    def crashmail_log(self):
        try:
            with open(os.path.join(self.ftn, "crashmail.log")) as f:
                return f.read()[-2000:]
        except OSError:
            return ""

    def wall(self, *words):
        p = subprocess.run([BINARY, "--wall", *words], cwd=self.node.dir, capture_output=True, text=True,
                           timeout=30)
        assert p.returncode == 0, (words, p.stdout, p.stderr)
        return p

    def inbound(self):
        d = os.path.join(self.ftn, "in")
        return sorted(os.path.join(d, n) for n in os.listdir(d) if n.lower().endswith(".pkt"))


def set_up(root):
    a, b, c = (Site(root, k, free_port()) for k in "abc")
    tack, bob = "The Tack Room", "Bob's BBS"
    for site, bbs in ((a, tack), (b, bob)):
        site.place(DOOR + "/TACKNET.CFG", guide_file(DOOR + "/TACKNET.CFG", bbs))
        site.place(FTN + "/crashmail.prefs", guide_file(FTN + "/crashmail.prefs", bbs))
        site.place(FTN + "/binkd.conf", guide_file(FTN + "/binkd.conf", bbs))
    a.place(FTN + "/poll.sh", guide_file(FTN + "/poll.sh", tack))
    b.place(FTN + "/toss.sh", guide_file(FTN + "/toss.sh", bob))
    a.edit(FTN + "/binkd.conf", "bbs.bobs.example:24554", "127.0.0.1:%d" % b.port)

    # Carl's Place joins Bob's BBS as the guide says: files like The Tack
    # Room's under its own address, name and password, and three lines at Bob's.
    def carls(text):
        for old, new in (("21:1/100", "21:1/102"), (tack, "Carl's Place"), ("WallSecret1", "WallSecret2"),
                         ("Ann Sysop", "Carl Sysop"), ("bbs.bobs.example:24554", "127.0.0.1:%d" % b.port)):
            text = text.replace(old, new)
        return text

    for path in (DOOR + "/TACKNET.CFG", FTN + "/crashmail.prefs", FTN + "/binkd.conf", FTN + "/poll.sh"):
        c.place(path, carls(guide_file(path, tack)))
    b.edit(FTN + "/crashmail.prefs", 'NODE 21:1/100 "" ""\n', 'NODE 21:1/100 "" ""\nNODE 21:1/102 "" ""\n')
    b.edit(FTN + "/crashmail.prefs", "EXPORT 21:1/100\n", "EXPORT 21:1/100 21:1/102\n")
    b.edit(FTN + "/binkd.conf", "node 21:1/100@tacknet - WallSecret1\n",
           "node 21:1/100@tacknet - WallSecret1\nnode 21:1/102@tacknet - WallSecret2\n")
    return a, b, c


def server(site):
    """Bob's binkd as its service runs it."""
    unit = guide_file("/etc/systemd/system/tackwall-binkd.service", "Bob's BBS")
    [start] = [x.split("=", 1)[1] for x in unit.splitlines() if x.startswith("ExecStart=")]
    proc = subprocess.Popen(start.replace(FTN, site.ftn).split(), stdin=subprocess.DEVNULL,
                            stdout=subprocess.DEVNULL, stderr=subprocess.DEVNULL)
    wait_listening(site.port)
    return proc


def cron_line(bbs):
    [line] = [x for x in guide_file("/etc/cron.d/tackwall-echo", bbs).splitlines() if not x.startswith("#")]
    return line


class Session:
    """A caller on the site's node, over a pty, at the main menu."""

    def __init__(self, site):
        self.line = PtyLine()
        self.door = Door(BINARY, site.node, ["DOOR.CFG"],
                         {"TACKWALL_COM1": self.line.path, "TACKWALL_CONSOLE": "none", "TACKWALL_LOG": site.log},
                         None, None)
        self.caller = Caller(self.line.master, self.line.master, answering=True)
        self.caller.wait_for("Press (ENTER) to Continue", row=23, timeout=20)
        self.caller.send(b"\r")
        self.caller.wait_menu()

    def __enter__(self):
        return self

    def __exit__(self, *failure):
        self.close()

    def back_at_the_menu(self, after):
        self.caller.wait_bytes(b"Make your selection", after, timeout=20)
        self.caller.wait_cursor(17, 51)

    def close(self):
        """The caller hangs up; the door ends."""
        self.caller.stop()
        os.close(self.line.master)
        self.line.master = -1
        try:
            assert self.door.wait_exit(20) == 0
        finally:
            self.door.close()
            self.line.close()


def pin(site):
    with Session(site) as s:
        start = s.caller.size()
        s.caller.send(b"w")
        s.caller.wait_for("[S]ave  [A]bort", row=21)
        s.caller.wait_bytes(b"\x1b[8;16f", start)
        s.caller.send("".join(x + "\r" for x in BOARD).encode() + b"s\r")
        s.back_at_the_menu(s.caller.wait_bytes(b"Saving board...", start, timeout=20))


def erase(site):
    with Session(site) as s:
        start = s.caller.size()
        s.caller.send(b"e")
        s.caller.wait_for("Enter the number to erase:", row=2)
        s.caller.send(b"1\r")
        s.caller.wait_bytes(b"Deleting board...", start, timeout=20)
        s.caller.wait_cursor(17, 51, timeout=20)


def view(site):
    """The caller's screen at the first board of a view from the beginning:
    rows 8 (the first line), 16 (the board's number) and 18 (the owner)."""
    with Session(site) as s:
        s.caller.send(b"v")
        s.caller.wait_for("Selection: [ ]", row=13)
        s.caller.send(b"b")
        s.caller.wait_for("[N]ext  [P]rior  [Q]uit", row=21)
        s.caller.wait_cursor(16, 38)
        rows = s.caller.row(8), s.caller.row(16), s.caller.row(18)
        colours = s.caller.colours(18, 30)
        # The sysop's list of the running nodes says what the wall has of
        # the network.
        nodes = subprocess.run([BINARY, "--nodes"], capture_output=True, text=True, timeout=30,
                               env=dict(os.environ, TACKWALL_RUN=site.node.path("run")))
        assert nodes.returncode == 0 and "JANE CALLER" in nodes.stdout, nodes
        assert nodes.stdout.endswith("\nnetwork: 21:1/101 TACKWALL, 1 board, 0 posts waiting\n"), nodes.stdout
        s.caller.send(b"q\r")
        s.caller.wait_cursor(17, 51)
        return rows, colours


def packet(messages, frm=(21, 1, 100), to=(21, 1, 101)):
    """A type 2 packet made by hand: (from, to, subject, text) each."""
    head = struct.pack("<12H", frm[2], to[2], 2026, 11, 26, 9, 0, 0, 0, 2, frm[1], to[1])
    head += bytes([0xFE, 0]) + b"\0" * 8 + struct.pack("<2H", frm[0], to[0]) + b"\0" * 20
    assert len(head) == 58
    body = b""
    for sender, receiver, subject, text in messages:
        body += struct.pack("<7H", 2, frm[2], to[2], frm[1], to[1], 0, 0) + b"26 Dec 26  09:00:00\0"
        body += receiver + b"\0" + sender + b"\0" + subject + b"\0" + text + b"\0"
    return head + body + b"\0\0"


FORGED = [
    # A board whose origin line names another system than its MSGID.
    (b"Mallory", b"All", b"forged", b"AREA:TACKWALL\r\x01MSGID: 21:1/100 0badf00d\r\x01TACKWALL: BOARD\r"
     b"not from the Tack Room\r--- x\r * Origin: Elsewhere (21:1/103)\rSEEN-BY: 1/100\r\x01PATH: 1/100\r"),
    # An erase of the Tack Room's board from a system that did not post it.
    (b"Mallory", b"All", b"Erased", b"AREA:TACKWALL\r\x01MSGID: 21:1/103 0badf00e\r\x01TACKWALL: ERASE %s\r"
     b"gone\r--- x\r * Origin: Elsewhere (21:1/103)\rSEEN-BY: 1/100\r\x01PATH: 1/100\r"),
]


def run(root):
    a, b, c = set_up(root)
    hub = server(b)
    try:
        shared(a, b, c)
    finally:
        hub.terminate()
        hub.wait(10)
        for site in (a, b, c):
            site.node.close()


def shared(a, b, c):
    tack, bob = cron_line("The Tack Room"), cron_line("Bob's BBS")
    pin(a)
    assert "Posted from here: 1, not yet scanned by the tosser: 1\n" in a.wall("net", "status").stdout
    a.cron(tack)  # scan, poll Bob's BBS, toss
    assert "Posted from here: 1, not yet scanned by the tosser: 0\n" in a.wall("net", "status").stdout
    [arrived] = b.inbound()
    held = arrived + ".held"
    shutil.copy(arrived, held)
    msgid = re.search(rb"\x01MSGID: (21:1/100 [0-9a-f]{8})\r", open(arrived, "rb").read()).group(1)
    with open(os.path.join(b.ftn, "in", "0badf00d.pkt"), "wb") as f:
        f.write(packet(FORGED[:1]))
    with open(os.path.join(b.ftn, "in", "0badf00e.pkt"), "wb") as f:
        sender, receiver, subject, text = FORGED[1]
        f.write(packet([(sender, receiver, subject, text.replace(b"%s", msgid))]))
    b.cron(bob)  # toss, which sends it on to Carl's Place, and scan

    # A caller at Bob's BBS: the board, as pinned, with The Tack Room's name.
    (first, number, owner), colours = view(b)
    assert first[15:65] == BOARD[0].ljust(50), first
    assert number[53:61] == "1 of 1  ", number
    assert owner[8:70] == "JANE CALLER of The Tack Room".center(62), owner
    assert colours == (14, 6), colours
    with open(b.log) as f:
        log = f.read()
    assert re.search(r"network wall: the echo TACKWALL: message \d+ skipped: the origin line's 21:1/103 is not "
                     r"the MSGID's 21:1/100\n", log), log
    assert re.search(r"network wall: the echo TACKWALL: message \d+ skipped: an erase from 21:1/103 of a board from "
                     r"21:1/100 \(only the board's own BBS erases it\)\n", log), log
    listed = "1  21:1/100  JANE CALLER  The Tack Room  Hello from the Tack Room!\n"
    assert b.wall("net", "list").stdout == listed

    # Carl's Place, behind Bob's BBS, gets it at its poll.
    c.cron(tack)
    assert c.wall("net", "list").stdout == listed

    # The same packet once more: the tosser knows it; and once more with the
    # tosser's memory of it gone, so that the base holds it twice.
    shutil.copy(held, os.path.join(b.ftn, "in", "00000001.pkt"))
    b.cron(bob)
    os.unlink(os.path.join(b.ftn, "crashmail.dupes"))
    shutil.copy(held, os.path.join(b.ftn, "in", "00000002.pkt"))
    b.cron(bob)
    status = b.wall("net", "status").stdout
    assert "Read up to message 4 of the base\n" in status, status
    assert b.wall("net", "list").stdout == listed

    # Erased at The Tack Room: off its own wall, and off the others'.
    erase(a)
    assert os.path.getsize(a.node.path("data/TACKWALL.DAT")) == 0
    a.cron(tack)
    b.cron(bob)
    c.cron(tack)
    for site in (b, c):
        assert site.wall("net", "list").stdout == "No boards from the network.\n"
    assert a.wall("net", "list").stdout == "No boards from the network.\n"


def main():
    for tool in ("crashmail", "binkd"):
        if shutil.which(tool) is None and not os.path.exists("/usr/sbin/" + tool):
            print("skipped: %s is not installed (Debian's %s package)" % (tool, tool))
            sys.exit(SKIP)
    os.environ["PATH"] = os.environ.get("PATH", "") + ":/usr/sbin"
    root = tempfile.mkdtemp(prefix="tw-netwall-")
    t0 = time.monotonic()
    try:
        run(root)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("ok (%.1f s)" % (time.monotonic() - t0))


if __name__ == "__main__":
    main()
