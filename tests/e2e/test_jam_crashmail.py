#!/usr/bin/env python3
"""The network wall's JAM base against the sysops' own tosser, Debian's
crashmail: two BBSes on one machine, 21:1/100 and 21:1/101, each with its
crashmail configuration, its echo base and a data directory with
TACKNET.CFG. A board written by the door's writer (build/tests/tools/
jam_tool) is exported by crashmail's scan into a packet that carries it,
and tossed by the other crashmail into the other base, where the door's
reader reads it back; and eight nodes posting while crashmail tosses and
scans the same base lose nothing. Skipped when crashmail is not installed."""
import os
import shutil
import struct
import subprocess
import sys
import tempfile

TOOL = os.path.join(os.path.dirname(os.path.abspath(sys.argv[1])), "tests", "tools", "jam_tool")
SKIP = 77  # ctest's code for a skipped test

LINES = ["Hello from Bob's wall", "", "  an indented second line", "", "", "", "-- Bob"]


class System:
    """One BBS: its crashmail configuration and directories, its echo base
    and the door's data directory."""

    def __init__(self, root, name, aka, link, bbs):
        self.dir = os.path.join(root, name)
        for d in ("in", "out", "msg", "tmp", "pkt", "data"):
            os.makedirs(os.path.join(self.dir, d))
        self.base = os.path.join(self.dir, "msg", "tackwall")
        self.echomail = os.path.join(self.dir, "echomail.jam")
        self.prefs = os.path.join(self.dir, "crashmail.prefs")
        self.data = os.path.join(self.dir, "data")
        with open(self.prefs, "w") as f:
            f.write("\n".join([
                'SYSOP "Sysop %s"' % name,
                'LOGFILE "%s/crashmail.log"' % self.dir,
                "LOGLEVEL 3",
                'DUPEFILE "%s/dupes" 200' % self.dir,
                "DUPEMODE BAD",
                'INBOUND "%s/in"' % self.dir,
                'OUTBOUND "%s/out"' % self.dir,
                'TEMPDIR "%s/tmp"' % self.dir,
                'CREATEPKTDIR "%s/tmp"' % self.dir,
                'PACKETDIR "%s/pkt"' % self.dir,
                'STATSFILE "%s/stats"' % self.dir,
                "DEFAULTZONE 21",
                "AKA " + aka,
                'NODE %s "" ""' % link,
                'AREA "BAD" %s JAM "%s/msg/bad"' % (aka, self.dir),
                'AREA "TACKWALL" %s JAM "%s"' % (aka, self.base),
                "EXPORT " + link,
                "",
            ]))
        with open(os.path.join(self.data, "TACKNET.CFG"), "w") as f:
            f.write("address %s\nbbs %s\narea TACKWALL\nbase %s\nechomail %s\n" % (aka, bbs, self.base, self.echomail))

    def crashmail(self, *words):
        p = subprocess.run(["crashmail", "SETTINGS", self.prefs, *words], capture_output=True, text=True,
                           timeout=60)
        assert p.returncode == 0, (words, p.stdout, p.stderr)
        return p.stdout

    def post(self, owner, serial, lines, when=("12-26-2026", "05:13:00")):
        p = subprocess.run([TOOL, "post", self.data, owner, serial, *when], input="\n".join(lines) + "\n",
                           capture_output=True, text=True, timeout=30)
        assert p.returncode == 0, p.stderr
        return int(p.stdout)

    def erase(self, owner, msgid, subject, serial):
        p = subprocess.run([TOOL, "erase", self.data, owner, msgid, subject, serial, "12-27-2026", "08:00:00"],
                           capture_output=True, text=True, timeout=30)
        assert p.returncode == 0, p.stderr

    def read(self, after=0):
        p = subprocess.run([TOOL, "read", self.base, str(after)], capture_output=True, text=True, timeout=30)
        assert p.returncode == 0, p.stderr
        return p.stdout.splitlines()

    def packets(self):
        d = os.path.join(self.dir, "pkt")
        return sorted(os.path.join(d, n) for n in os.listdir(d) if n.endswith(".pkt"))


def packet_messages(path):
    """The messages of a type 2 packet: (from, to, subject, text) each."""
    with open(path, "rb") as f:
        data = f.read()
    out, at = [], 58
    while at + 2 <= len(data) and struct.unpack_from("<H", data, at)[0] == 2:
        at += 14
        fields = []
        for _ in range(5):  # date, to, from, subject, text
            end = data.index(b"\0", at)
            fields.append(data[at:end])
            at = end + 1
        out.append((fields[2], fields[1], fields[3], fields[4]))
    return out


def attribute(base, number):
    with open(base + ".jdx", "rb") as f:
        f.seek((number - 1) * 8 + 4)
        at = struct.unpack("<I", f.read(4))[0]
    with open(base + ".jhr", "rb") as f:
        f.seek(at + 52)
        return struct.unpack("<I", f.read(4))[0]


def board_line(key, bbs, owner, lines):
    return "board %s|%s|%s|%s" % (key, bbs, owner, "|".join(lines))


def test_a_board_goes_out_and_comes_in(a, b, hold):
    assert b.post("Bob Caller", "6b2f4c01", LINES) == 1
    with open(b.echomail) as f:
        assert f.read() == "%s TACKWALL\n" % b.base  # as the tosser's SCANDOTJAM takes it
    out = b.crashmail("SCANDOTJAM", b.echomail)
    assert "\n1 message exported\n" in out, out
    assert attribute(b.base, 1) & 0x10, "the tosser marks it sent"
    [pkt] = b.packets()
    [(frm, to, subject, text)] = packet_messages(pkt)
    assert (frm, to, subject) == (b"Bob Caller", b"All", b"Hello from Bob's wall"), (frm, to, subject)
    assert text.startswith(b"AREA:TACKWALL\r"), text
    assert b"\x01MSGID: 21:1/101 6b2f4c01\r" in text, text
    assert ("\x01TACKWALL: BOARD\r" + "\r".join(LINES) + "\r--- Tackwall ").encode() in text, text
    assert b"\r * Origin: Bob's BBS (21:1/101)\rSEEN-BY: 1/100 101\r" in text, text
    os.makedirs(os.path.join(hold, "board"))
    board = shutil.move(pkt, os.path.join(hold, "board"))
    # Scanned again, nothing new goes out.
    out = b.crashmail("SCANDOTJAM", b.echomail)
    assert "No messages exported" in out and b.packets() == [], out

    # Erased at 21:1/101: the erase goes out the same way.
    b.erase("Bob Caller", "21:1/101 6b2f4c01", "Hello from Bob's wall", "6b2f4c02")
    b.crashmail("SCANDOTJAM", b.echomail)
    [pkt] = b.packets()
    [(_, _, subject, text)] = packet_messages(pkt)
    assert subject == b"Erased: Hello from Bob's wall", subject
    assert b"\x01REPLY: 21:1/101 6b2f4c01\r" in text, text
    assert b"\x01TACKWALL: ERASE 21:1/101 6b2f4c01\r" in text, text
    os.makedirs(os.path.join(hold, "erase"))
    erase = shutil.move(pkt, os.path.join(hold, "erase"))

    # 21:1/100's tosser tosses them into its own base, the erase twice (as
    # it comes on two paths); the door's reader there reads both once.
    shutil.copy(board, os.path.join(a.dir, "in"))
    a.crashmail("TOSS")
    shutil.copy(erase, os.path.join(a.dir, "in", "0000000a.pkt"))
    shutil.copy(erase, os.path.join(a.dir, "in", "0000000b.pkt"))
    out = a.crashmail("TOSS")
    assert "Duplicate messages:      1" in out, out
    assert a.read() == [
        "1 " + board_line("21:1/101 6b2f4c01", "Bob's BBS", "Bob Caller", LINES),
        "2 erase 21:1/101 6b2f4c02 21:1/101 6b2f4c01",
    ], a.read()


def test_eight_nodes_and_the_tosser_lose_nothing(a, b):
    # 20 boards from 21:1/101 wait in 21:1/100's inbound while eight nodes
    # there save 5 boards each; then the tosser scans while they save 2 more.
    for i in range(20):
        b.post("Bob Caller", "7000%04x" % i, ["tossed %d" % i])
    b.crashmail("SCANDOTJAM", b.echomail)
    for p in b.packets():
        shutil.move(p, os.path.join(a.dir, "in"))
    before = len(a.read())

    def serial(r, n, k):
        return r << 16 | n << 8 | k

    def nodes(r, count):
        procs = []
        for n in range(8):
            script = "; ".join("printf 'node %d board %d-%d\\n' | %s post %s 'Node %d' %08x 12-26-2026 06:00:00"
                               " >/dev/null || exit 1" % (n, r, k, TOOL, a.data, n, serial(r, n, k))
                               for k in range(count))
            procs.append(subprocess.Popen(["sh", "-c", script]))
        return procs

    saving = nodes(1, 5)
    tosser = subprocess.Popen(["crashmail", "SETTINGS", a.prefs, "TOSS"], stdout=subprocess.DEVNULL)
    for p in saving + [tosser]:
        assert p.wait(timeout=120) == 0
    saving = nodes(2, 2)
    scanner = subprocess.Popen(["crashmail", "SETTINGS", a.prefs, "SCANDOTJAM", a.echomail],
                               stdout=subprocess.DEVNULL)
    for p in saving + [scanner]:
        assert p.wait(timeout=120) == 0
    # The mailer takes each scan's packets away (crashmail names them by the
    # second, so two scans in one second would write the same name).
    sent = [packet_messages(p) for p in a.packets()]
    for p in a.packets():
        os.unlink(p)
    a.crashmail("SCANDOTJAM", a.echomail)  # what was saved during the scan
    sent += [packet_messages(p) for p in a.packets()]

    got = a.read()[before:]
    assert not [l for l in got if " board " not in l], got
    ours = sorted(l.split(" ", 1)[1] for l in got if "|The Tack Room|" in l)
    want = sorted(board_line("21:1/100 %08x" % serial(r, n, k), "The Tack Room", "Node %d" % n,
                             ["node %d board %d-%d" % (n, r, k)] + [""] * 6)
                  for r, count in ((1, 5), (2, 2)) for n in range(8) for k in range(count))
    assert ours == want, (len(ours), len(want))
    theirs = sorted(l.split("|")[3] for l in got if "|Bob's BBS|" in l)
    assert theirs == sorted("tossed %d" % i for i in range(20)), theirs
    # Every board saved here went out to 21:1/101, once.
    exported = [text.split(b"\x01TACKWALL: BOARD\r")[1].split(b"\r")[0].decode()
                for messages in sent for _, _, _, text in messages]
    assert sorted(exported) == sorted(w.split("|")[3] for w in want), sorted(exported)


def main():
    if shutil.which("crashmail") is None or shutil.which("crashwrite") is None:
        print("skipped: crashmail is not installed (Debian's crashmail package)")
        sys.exit(SKIP)
    root = tempfile.mkdtemp(prefix="tw-jam-")
    try:
        a = System(root, "a", "21:1/100", "21:1/101", "The Tack Room")
        b = System(root, "b", "21:1/101", "21:1/100", "Bob's BBS")
        hold = os.path.join(root, "hold")
        os.makedirs(hold)
        test_a_board_goes_out_and_comes_in(a, b, hold)
        test_eight_nodes_and_the_tosser_lose_nothing(a, b)
    finally:
        shutil.rmtree(root, ignore_errors=True)
    print("ok")


if __name__ == "__main__":
    main()
