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
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixturelib import pattern, pcboard_sys, text, user_record, users_sys  # noqa: E402
from fixturelib import write as write_file  # noqa: E402


def write(name, data):
    write_file(os.path.join(HERE, name), data)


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

# 15 minutes used, 45 left. Sysop next is blank: PCBOARD.DAT line 78 makes it X.
PCBOARD_SYS = pcboard_sys("RED4TACKS", "13:50", 15, 45)
write("PCBOARD.SYS", PCBOARD_SYS)
# Later versions of the BBS append fields of their own.
write("PCBOARD-144.SYS", PCBOARD_SYS + b"ALICE MORROW" + struct.pack("<HH", 7, 2))
write("PCBOARD-151.SYS", PCBOARD_SYS + b"ALICE MORROW" + struct.pack("<HH", 7, 2) + b"\x00\x01N" + b"3.1\x00")

dat = ["PCBOARD.DAT"] + ["C:\\PCB\\%03d" % n for n in range(2, 120)]
dat[28] = "MAIN\\USERS"                 # line 29: the user file
dat[29] = "C:\\PCB\\MAIN\\USERS.INF"    # line 30
dat[77] = "-1"                          # line 78
write("PCBOARD.DAT", text(dat))


def user(name, security, times_on, seed):
    return user_record(name, security, times_on, 40, seed)


write("MAIN/USERS", user("PAT SYSOP", 120, 900, 11) + user("ALICE MORROW", 110, 42, 13) +
      user("BOB BARNES", 20, 3, 17))


def users(version, length, trailer, alias_switch="1"):
    # The expiration day 0: not yet counted.
    header = users_sys(version, "RED4TACKS", 110, 0, "14:05 ", 40, 0, alias_switch)
    return header[:length] + trailer


write("USERS-258.SYS", users(1400, 258, pattern(400, 9)))   # the header, then the caller's records
write("USERS-285.SYS", users(1500, 285, pattern(400, 9)))
# The alias switch off: the alias bytes behind it are not the door's.
write("USERS-NOALIAS.SYS", users(1500, 285, pattern(400, 9), "0"))
write("USERS-SHORT.SYS", users(1500, 258, b""))            # the version says 285, the file holds 258
