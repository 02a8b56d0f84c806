"""Builders of the drop-file fixtures: text files of CR LF lines in code page
437, and the PCBoard records (fixed layouts, little-endian numbers) of the
one caller every fixture speaks of, ALICE MORROW, filled between the fields
with a pattern, so that a change to a byte the door does not interpret shows.
The make_fixtures.py scripts beside it import it."""
import os
import struct


def write(path, data):
    os.makedirs(os.path.dirname(path), exist_ok=True)
    with open(path, "wb") as f:
        f.write(data)


def text(lines):
    return b"".join(l.encode("cp437") + b"\r\n" for l in lines)


def changed(lines, changes):
    """The lines with those of the given numbers (from 1) replaced."""
    out = list(lines)
    for number, value in changes.items():
        out[number - 1] = value
    return out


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


def pcboard_sys(password, logon, minutes_used, time_left, printer=" 0", text80="  12"):
    """PCBOARD.SYS: the caller logged on at logon ("HH:MM")."""
    hours, minutes = map(int, logon.split(":"))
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
    r.i16(23, 2)                        # the caller's record in the user file
    r.chars(25, 15, "ALICE")
    r.chars(40, 12, password)
    r.i16(52, hours * 60 + minutes)
    r.i16(54, minutes_used)
    r.chars(56, 5, logon)
    r.i16(61, 60)
    r.i16(63, 40)                       # 40 x 1024 bytes
    r.chars(65, 1, "1")
    r.chars(80, 4, text80)
    r.chars(84, 25, "ALICE MORROW")
    r.i16(109, time_left)
    r.byte(111, 3)                      # node
    r.chars(125, 1, "2")                # port
    return bytes(r.b)


def user_record(name, security, times_on, minutes_today, seed):
    """One 400-byte record of the user file."""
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
    r.i16(183, minutes_today)           # minutes used today (not written back)
    r.chars(185, 6, "991231")
    return bytes(r.b)


def users_sys(version, password, security, flag39, time_text, minutes_today, expires, alias_switch="1",
              alias_pad=b"\0"):
    """The header of USERS.SYS: 258 bytes, 285 from version 1500 on (the
    alias switch and the alias); expires is the expiration date as a day
    number."""
    long_form = version >= 1500
    r = Record(285 if long_form else 258, 5)
    r.i16(0, version)
    r.byte(39, flag39)
    r.chars(40, 26, "ALICE MORROW", b"\0")
    r.chars(66, 25, "DUNMORE, PA", b"\0")
    r.chars(91, 13, password, b"\0")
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
    r.i16(222, expires)
    r.i16(226, 3)
    r.i32(228, 7000)
    r.i32(232, 8000)
    r.byte(236, 9)
    r.i32(250, 1111)
    r.i32(254, 2222)
    if long_form:
        r.chars(258, 1, alias_switch)
        r.chars(259, 26, "Ali", alias_pad)
    return bytes(r.b)
