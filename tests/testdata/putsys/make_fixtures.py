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
import sys

HERE = os.path.dirname(os.path.abspath(__file__))
sys.path.insert(0, os.path.dirname(HERE))
from fixturelib import changed, pattern, pcboard_sys, text, user_record, users_sys  # noqa: E402
from fixturelib import write as write_file  # noqa: E402


def write(folder, name, data):
    write_file(os.path.join(HERE, folder, name), data)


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

def pcboard(minutes_used, time_left, printer, text80):
    return pcboard_sys("SECRET", "14:05", minutes_used, time_left, printer, text80)


def user(name, security, seed):
    return user_record(name, security, 42, 95, seed)


def users(version, security, flag39, time_text, minutes_today, alias_pad):
    # 36524: 31 December 1999 as a day number; then the records after the header.
    header = users_sys(version, "SECRET", security, flag39, time_text, minutes_today, 36524, alias_pad=alias_pad)
    return header + pattern(120, 9)


write("bbs", "PCBOARD.SYS", pcboard(12, 30, " 0", "  12"))
# Kind 1: printer on, minutes used 22, time left 25, offset 80 trimmed.
write("back", "PCBOARD.SYS", pcboard(22, 25, "-1", "12"))
# Kind 2 (beside USERS.SYS): the same, but offset 80 stays as read.
write("back", "PCBOARD-USERS.SYS", pcboard(22, 25, "-1", "  12"))

users_bbs = user("PAT SYSOP", 120, 11) + user("ALICE MORROW", 110, 13) + user("BOB", 20, 17)
users_back = user("PAT SYSOP", 120, 11) + user("ALICE MORROW", 111, 13) + user("BOB", 20, 17)
write("bbs", "PCBUSERS", users_bbs)
# Only record 2 changes: its security level.
write("back", "PCBUSERS", users_back)

# USERS.SYS: offset 39 set to 1, the time of the session end at 134, the
# security level at 145, 5 minutes fewer used today at 220, the alias padded
# with blanks.
write("bbs", "USERS.SYS", users(1500, 110, 0, "14:05 ", 95, b"\0"))
write("back", "USERS.SYS", users(1500, 111, 1, "14:27 ", 90, b" "))
write("bbs", "USERS-258.SYS", users(1400, 110, 0, "14:05 ", 95, b"\0"))
write("back", "USERS-258.SYS", users(1400, 111, 1, "14:27 ", 90, b" "))
