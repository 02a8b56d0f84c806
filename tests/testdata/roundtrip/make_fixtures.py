#!/usr/bin/env python3
"""Builds the drop files of the round-trip tests: one of each format as a BBS
hands it to the door for the same caller, ALICE MORROW on node 3, who logged
on at 13:50 with 45 minutes left and starts the door at 14:05. What the door
must write back is not kept here: roundtrip_test.cpp lists, per format, every
place where the write-back differs from these files and why.

Bytes the door does not interpret are filled with a pattern, so that a change
to any of them shows. Run it from this directory; it rewrites the files.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(name, data):
    path = os.path.join(HERE, name)
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def text(lines):
    return b"".join(l.encode("cp437") + b"\r\n" for l in lines)


write("DOOR.SYS", text([
    "COM2:", "19200", "8", "3", "38400", "Y", "N", "Y", "N", "ALICE MORROW",
    "Dunmore, PA", "717-555-0101", "717-555-0199", "RED4TACKS", "110", "42", "05/17/96", "2700", "45", "GR",
    "24", "N", "1,2,3", "2", "12/31/99", "7", "Z", "12", "34", "100",
    "5000", "01/02/70", "C:\\BBS\\MAIN", "C:\\BBS\\GEN", "PAT SYSOP", "Ali", "02:00", "Y", "Y", "Y",
    "7", "15", "05/16/96", "13:50", "13:10", "50", "3", "2048", "4096", "Likes boards",
    "4", "9",
]))

write("CALLINFO.BBS", text([
    "ALICE MORROW", "4", "Dunmore, PA", "110", "45", "COLOR", "RED4TACKS", "7", "15", "3",
    "13:50", "1,2", "3", "5000", "100", "3600", "717-555-0101", "05/17/96", "N", "Z",
    "05/16/96", "42", "24", "1", "12", "34", "8", "NORMAL", "COM2", "01/02/70",
    "38400", "V.42", "MNP5", "ON", "3", "X",
]))

write("USERINFO.DAT", text([
    "ALICE MORROW", "19200", "8", "Y", "Y", "13:50", "3", "45", "TACK", "24",
    "1", "NOTES", "2", "X", "Ali", "PLAIN", "70000", "80000", "05/16/96",
]))

write("DORINFO1.DEF", text([
    "TACK BBS", "PAT", "SYSOP", "COM2", "19200 BAUD,N,8,1", "0", "ALICE", "MORROW", "Dunmore, PA", "1",
    "110", "45", "-1",
]))

write("SFDOORS.DAT", text([
    "7", "ALICE MORROW", "RED4TACKS", "ALICE", "19200", "2", "45", "3600", "TACK", "TRUE",
    "110", "12", "34", "60", "49800", "30", "FALSE", "TRUE", "FALSE", "0",
    "TRUE", "C:\\BBS\\UP", "0", "3", "900", "3", "5000", "100", "2048", "4096",
    "717-555-0101", "Dunmore, PA", "-1",
]))

# TRIBBS.SYS lines are not trimmed: the blank after the name is part of it.
write("TRIBBS.SYS", text([
    "7", "ALICE MORROW ", "RED4TACKS", "110", "N", "Y", "45", "717-555-0101", "Dunmore, PA", "01/02/70",
    "3", "2", "19200", "38400", " TACK", "Y", "TACK BBS", "PAT SYSOP",
]))

write("GTUSER.BBS", b"0 ALICE MORROW X 19200 ANSI 05-17-96 45 60 13:50\r\n")


# ---- PCBoard: fixed records, little-endian numbers ----

def pattern(n, seed):
    return bytes((seed + 7 * i) % 251 + 1 for i in range(n))


class Record:
    def __init__(self, length, seed):
        self.b = bytearray(pattern(length, seed))

    def chars(self, offset, width, s, pad=b" "):
        v = s.encode("cp437")[:width]
        self.b[offset:offset + width] = v + pad * (width - len(v))

    def i16(self, offset, v):
        self.b[offset:offset + 2] = struct.pack("<H", v & 0xFFFF)

    def i32(self, offset, v):
        self.b[offset:offset + 4] = struct.pack("<i", v)

    def byte(self, offset, v):
        self.b[offset] = v


def pcboard_sys():
    r = Record(128, 3)
    r.chars(0, 2, "-1")                 # local display
    r.chars(2, 2, " 0")                 # printer
    r.chars(4, 2, "-1")                 # page bell
    r.chars(6, 2, " 0")                 # caller alarm
    r.chars(8, 1, " ")                  # sysop next: PCBOARD.DAT line 78 makes it X
    r.chars(9, 2, "-1")                 # error corrected
    r.chars(11, 1, "Y")                 # graphics
    r.chars(12, 1, "A")
    r.chars(13, 5, "38400")
    r.chars(18, 5, "19200")
    r.i16(23, 2)                        # the caller's record in the user file
    r.chars(25, 15, "ALICE")
    r.chars(40, 12, "RED4TACKS")
    r.i16(52, 13 * 60 + 50)
    r.i16(54, 15)                       # minutes used
    r.chars(56, 5, "13:50")
    r.i16(61, 60)
    r.i16(63, 40)                       # 40 x 1024 bytes
    r.chars(65, 1, "1")
    r.chars(80, 4, "  12")
    r.chars(84, 25, "ALICE MORROW")
    r.i16(109, 45)                      # time left
    r.byte(111, 3)                      # node
    r.chars(125, 1, "2")                # port
    return bytes(r.b)


write("PCBOARD.SYS", pcboard_sys())
# Later versions of the BBS append fields of their own.
write("PCBOARD-144.SYS", pcboard_sys() + b"ALICE MORROW" + struct.pack("<HH", 7, 2))
write("PCBOARD-151.SYS", pcboard_sys() + b"ALICE MORROW" + struct.pack("<HH", 7, 2) + b"\x00\x01N" + b"3.1\x00")

dat = ["PCBOARD.DAT"] + ["C:\\PCB\\%03d" % n for n in range(2, 120)]
dat[28] = "MAIN\\USERS"                 # line 29: the user file
dat[29] = "C:\\PCB\\MAIN\\USERS.INF"    # line 30
dat[77] = "-1"                          # line 78
write("PCBOARD.DAT", text(dat))


def user_record(name, security, times_on, seed):
    r = Record(400, seed)
    r.chars(0, 25, name)
    r.chars(25, 24, "DUNMORE, PA")
    r.chars(61, 13, "717-555-0199")
    r.chars(74, 13, "717-555-0101")
    r.chars(87, 6, "960517")
    r.chars(98, 1, "N")
    r.chars(99, 1, "Z")
    r.chars(101, 6, "960516")
    r.byte(107, security)
    r.i16(108, times_on)
    r.byte(110, 24)
    r.i16(111, 12)
    r.i16(113, 34)
    r.chars(123, 30, "Likes boards")
    r.i16(183, 40)                      # minutes used today
    r.chars(185, 6, "991231")
    return bytes(r.b)


write("MAIN/USERS", user_record("PAT SYSOP", 120, 900, 11) + user_record("ALICE MORROW", 110, 42, 13) +
      user_record("BOB BARNES", 20, 3, 17))


def users_sys(version, length, trailer, alias_switch="1"):
    r = Record(285 if version >= 1500 else 258, 5)
    r.i16(0, version)
    r.byte(39, 0)
    r.chars(40, 26, "ALICE MORROW", b"\0")
    r.chars(66, 25, "DUNMORE, PA", b"\0")
    r.chars(91, 13, "RED4TACKS", b"\0")
    r.chars(104, 14, "717-555-0199")
    r.chars(118, 14, "717-555-0101")
    r.chars(134, 6, "14:05 ")
    r.byte(140, 0)                      # expert mode off: "N"
    r.chars(141, 1, "Z")
    r.i16(145, 110)
    r.i16(147, 42)
    r.byte(149, 24)
    r.i16(150, 12)
    r.i16(152, 34)
    r.i32(154, 123456)
    r.chars(158, 31, "Likes boards", b"\0")
    r.i16(220, 40)                      # minutes used today
    r.i16(222, 0)                       # the expiration day, not yet counted
    r.i16(226, 3)
    r.i32(228, 7000)
    r.i32(232, 8000)
    r.byte(236, 9)
    r.i32(250, 1111)
    r.i32(254, 2222)
    if version >= 1500:
        r.chars(258, 1, alias_switch)
        r.chars(259, 26, "Ali", b"\0")
    return bytes(r.b)[:length] + trailer


write("USERS-258.SYS", users_sys(1400, 258, pattern(400, 9)))   # the header, then the caller's records
write("USERS-285.SYS", users_sys(1500, 285, pattern(400, 9)))
# The alias switch off: the alias bytes behind it are not the door's.
write("USERS-NOALIAS.SYS", users_sys(1500, 285, pattern(400, 9), "0"))
write("USERS-SHORT.SYS", users_sys(1500, 258, b""))            # the version says 285, the file holds 258
