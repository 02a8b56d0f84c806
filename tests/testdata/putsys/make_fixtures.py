#!/usr/bin/env python3
"""Builds the drop-file fixtures of the write-back tests.

bbs/ holds the files as a BBS hands them to the door; back/ holds what the
door writes back after the session the tests play: 10 minutes in the door,
the sysop's Up arrow once (5 minutes more), so 25 minutes left of 30; and for
the PCBoard files also the security level raised to 111 and the printer
toggled on. Every difference between bbs/ and back/ is spelled out below.
Run it from this directory; it rewrites both folders.
"""
import os
import struct

HERE = os.path.dirname(os.path.abspath(__file__))


def write(folder, name, data):
    os.makedirs(os.path.join(HERE, folder), exist_ok=True)
    with open(os.path.join(HERE, folder, name), "wb") as f:
        f.write(data)


def text(lines):
    return b"".join(l.encode("cp437") + b"\r\n" for l in lines)


def changed(lines, changes):
    out = list(lines)
    for number, value in changes.items():
        out[number - 1] = value
    return out


DOOR_SYS = [
    "COM2:", "19200", "8", "3", "38400", "Y", "N", "Y", "N", "ALICE MORROW",
    "Dunmore, PA ", "717-555-0101", "717-555-0199", "SECRET", "110", "42", "05/17/96", "1800", "30", "gr",
    "24", "N", "1,2,3", "2", "12/31/99", "7", "Z", "12", "34", "100",
    "5000", "01/02/70", "C:\\BBS\\MAIN", "C:\\BBS\\GEN", "PAT SYSOP", "Ali", "02:00", "Y", "Y", "Y",
    "7", "15", "05/16/96", "14:05", "13:10", "50", "3", "2048", "4096", "Likes boards",
    "4", "0",
]
# 11 trimmed, 17 the date in its written form, 19 the time left, 20 upper-cased.
DOOR_SYS_BACK = changed(DOOR_SYS, {11: "Dunmore, PA", 17: "05-17-96", 19: "25", 20: "GR"})

CALLINFO_BBS = [
    "ALICE MORROW", "4", "Dunmore, PA", "110", "30", "COLOR", "SECRET", "7", "12", "3",
    "14:05", "1,2", "3", "5000", "100", "3600", "717-555-0101", "05/17/96", "N", "Z",
    "05/16/96", "42", "24", "1", "12", "34", "8", "NORMAL", "COM2", "01/02/70",
    "38400", "V.42", "MNP5", "ON", "3", "X",
]
# 5 the time left, 9 the minutes used (22 since logon).
CALLINFO_BBS_BACK = changed(CALLINFO_BBS, {5: "25", 9: "22"})

USERINFO_DAT = [
    "ALICE MORROW", "19200", "8", "Y", "Y", "14:05", "3", "30", "TACK", "24",
    "1", "NOTES", "2", "X", "Ali", "PLAIN", "70000", "80000", " 05/16/96",
]
# 8 the time left, 19 trimmed.
USERINFO_DAT_BACK = changed(USERINFO_DAT, {8: "25", 19: "05/16/96"})

DORINFO1_DEF = [
    "TACK BBS", "PAT", "SYSOP", "COM2", "19200 BAUD,N,8,1", "0", "ALICE", "MORROW", "Dunmore, PA", "1",
    "110", "30", "-1",
]
# 11 with its sign blank, 12 the time left with its sign blank.
DORINFO1_DEF_BACK = changed(DORINFO1_DEF, {11: " 110", 12: " 25"})

SFDOORS_DAT = [
    "7", "ALICE MORROW", "SECRET", "ALICE", "19200", "2", "30", "3600", "TACK", "TRUE",
    "110", "12", "34", "60", "50700", "30", "FALSE", "TRUE", "FALSE", "0",
    "True", "C:\\BBS\\UP", "0", "3", "900", "3", "5000", "100", "2048", "4096",
    "717-555-0101", "Dunmore, PA", "-1",
]
# 7 the time left, 21 upper-cased.
SFDOORS_DAT_BACK = changed(SFDOORS_DAT, {7: "25", 21: "TRUE"})

TRIBBS_SYS = [
    "7", "ALICE MORROW ", "SECRET", "110", "N", "Y", "30", "717-555-0101", "Dunmore, PA", "01/02/70",
    "3", "2", "19200", "38400", " TACK", "Y", "TACK BBS", "PAT SYSOP",
]
# 7 the time left (line 2 keeps its blank: these lines are not trimmed).
TRIBBS_SYS_BACK = changed(TRIBBS_SYS, {7: "25"})

for name, bbs, back in [
    ("DOOR.SYS", DOOR_SYS, DOOR_SYS_BACK),
    ("CALLINFO.BBS", CALLINFO_BBS, CALLINFO_BBS_BACK),
    ("USERINFO.DAT", USERINFO_DAT, USERINFO_DAT_BACK),
    ("DORINFO1.DEF", DORINFO1_DEF, DORINFO1_DEF_BACK),
    ("SFDOORS.DAT", SFDOORS_DAT, SFDOORS_DAT_BACK),
    ("TRIBBS.SYS", TRIBBS_SYS, TRIBBS_SYS_BACK),
]:
    write("bbs", name, text(bbs))
    write("back", name, text(back))


# ---- PCBoard: fixed records, little-endian numbers ----

def pattern(n, seed):
    """Bytes the door does not interpret: any change to them shows."""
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


def pcboard_sys(minutes_used, time_left, printer, text80):
    r = Record(128, 3)
    r.chars(0, 2, "-1")                 # local display
    r.chars(2, 2, printer)              # printer
    r.chars(4, 2, "-1")                 # page bell
    r.chars(6, 2, " 0")                 # caller alarm
    r.chars(8, 1, " ")                  # sysop next
    r.chars(9, 2, "-1")                 # error corrected (not written back)
    r.chars(11, 1, "Y")                 # graphics
    r.chars(12, 1, "A")
    r.chars(13, 5, "38400")
    r.chars(18, 5, "19200")
    r.i16(23, 2)                        # user record
    r.chars(25, 15, "ALICE")
    r.chars(40, 12, "SECRET")
    r.i16(52, 14 * 60 + 5)
    r.i16(54, minutes_used)
    r.chars(56, 5, "14:05")
    r.i16(61, 60)
    r.i16(63, 40)                       # 40 x 1024 bytes
    r.chars(65, 1, "1")
    r.chars(80, 4, text80)
    r.chars(84, 25, "ALICE MORROW")
    r.i16(109, time_left)
    r.byte(111, 3)                      # node
    r.chars(125, 1, "2")                # port
    return bytes(r.b)


def user_record(name, security, seed):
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
    r.i16(108, 42)
    r.byte(110, 24)
    r.i16(111, 12)
    r.i16(113, 34)
    r.chars(123, 30, "Likes boards")
    r.i16(183, 95)                      # minutes used today (not written back)
    r.chars(185, 6, "991231")
    return bytes(r.b)


def users_sys(version, security, flag39, time_text, minutes_today, alias_pad):
    long_form = version >= 1500
    r = Record(285 if long_form else 258, 5)
    r.i16(0, version)
    r.byte(39, flag39)
    r.chars(40, 26, "ALICE MORROW", b"\0")
    r.chars(66, 25, "DUNMORE, PA", b"\0")
    r.chars(91, 13, "SECRET", b"\0")
    r.chars(104, 14, "717-555-0199")
    r.chars(118, 14, "717-555-0101")
    r.chars(134, 6, time_text)
    r.byte(140, 0)                      # expert mode off: "N"
    r.chars(141, 1, "Z")
    r.i16(145, security)
    r.i16(147, 42)
    r.byte(149, 24)
    r.i16(150, 12)
    r.i16(152, 34)
    r.i32(154, 123456)
    r.chars(158, 31, "Likes boards", b"\0")
    r.i16(220, minutes_today)
    r.i16(222, 36524)                   # 31 December 1999 as a day number
    r.i16(226, 3)
    r.i32(228, 7000)
    r.i32(232, 8000)
    r.byte(236, 9)
    r.i32(250, 1111)
    r.i32(254, 2222)
    if long_form:
        r.chars(258, 1, "1")
        r.chars(259, 26, "Ali", alias_pad)
    return bytes(r.b) + pattern(120, 9)  # the records after the header


write("bbs", "PCBOARD.SYS", pcboard_sys(12, 30, " 0", "  12"))
# Kind 1: printer on, minutes used 22, time left 25, offset 80 trimmed.
write("back", "PCBOARD.SYS", pcboard_sys(22, 25, "-1", "12"))
# Kind 2 (beside USERS.SYS): the same, but offset 80 stays as read.
write("back", "PCBOARD-USERS.SYS", pcboard_sys(22, 25, "-1", "  12"))

users_bbs = user_record("PAT SYSOP", 120, 11) + user_record("ALICE MORROW", 110, 13) + user_record("BOB", 20, 17)
users_back = user_record("PAT SYSOP", 120, 11) + user_record("ALICE MORROW", 111, 13) + user_record("BOB", 20, 17)
write("bbs", "PCBUSERS", users_bbs)
# Only record 2 changes: its security level.
write("back", "PCBUSERS", users_back)

# USERS.SYS: offset 39 set to 1, the time of the session end at 134, the
# security level at 145, 5 minutes fewer used today at 220, the alias padded
# with blanks.
write("bbs", "USERS.SYS", users_sys(1500, 110, 0, "14:05 ", 95, b"\0"))
write("back", "USERS.SYS", users_sys(1500, 111, 1, "14:27 ", 90, b" "))
write("bbs", "USERS-258.SYS", users_sys(1400, 110, 0, "14:05 ", 95, b"\0"))
write("back", "USERS-258.SYS", users_sys(1400, 111, 1, "14:27 ", 90, b" "))
