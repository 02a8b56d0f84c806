#!/usr/bin/env python3
"""A remote caller on a pty line, the sysop console in a real terminal. The
configuration path contains the letters /FD (./fdoors/door.cfg) and is no
switch: the door opens the port its DOOR.SYS names, probes the caller's
terminal on it, and keeps the console for the sysop. The caller's escape
sequences for F5, F8, F10, the arrows and Home are only text to the door."""
import os
import shutil
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, PtyLine  # noqa: E402
from tmuxterm import Terminal, file_when_whole, workdir  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))

DOOR_SYS = [
    "COM1:", "38400", "8", "1", "38400", "Y", "N", "Y", "Y", "JANE CALLER", "SPRINGFIELD",
    "555-0101", "555-0102", "PW", "50", "7", "05/16/96", "3600", "60", "GR", "24", "N",
    "1", "1", "12/31/99", "17", "Z", "0", "0", "0", "0", "01/02/70", "", "", "SYSOP",
    "JANIE", "13:50", "Y", "Y", "N", "7", "15", "05/16/96", "13:50", "11:15", "99", "3",
    "0", "0", "", "4", "0",
]


def main():
    work = workdir(os.path.join(ROOT, "examples"))
    os.makedirs(os.path.join(work, "fdoors"))
    with open(os.path.join(work, "fdoors", "door.cfg"), "wb") as f:
        f.write(b"fdoors\\door.sys\r\nTest BBS\r\nJane\r\nSysop\r\n")
    door_sys = os.path.join(work, "fdoors", "door.sys")
    with open(door_sys, "wb") as f:
        f.write("".join(line + "\r\n" for line in DOOR_SYS).encode())
    line = PtyLine()
    caller = Caller(line.master, line.master, answering=False)
    term = Terminal("sh -c '%s ./fdoors/door.cfg; echo rc=$? > rc; sleep 30'" % BINARY, work,
                    env={"TACKWALL_COM1": line.path})
    try:
        # The probe comes on the caller's line, not on the sysop's terminal.
        caller.wait_bytes(b"\x1b[6n")
        caller.send(b"\x1b[1;1R")
        caller.wait_bytes(b"Put it on the Tackwall!")
        term.wait_for("Put it on the Tackwall!", row=16)
        row24 = term.row(24)
        assert row24.startswith("1 (38400") and "JANE CALLER" in row24[:30], row24
        assert term.row(25).startswith("G ("), term.row(25)

        # Function keys, arrows and Home as a caller's terminal sends them
        # (Home three ways: an even count would swap the help rows in and out
        # again), at the title's pause, and Enter behind them: once the menu
        # is up, the door has taken every key before it.
        caller.wait_bytes(b"to Continue")
        mark = caller.size()
        caller.send(b"\x1b[15~\x1b[19~\x1b[21~\x1b[A\x1b[B\x1b[C\x1b[D\x1b[H\x1bOH\x1b[1~\x1bx")
        caller.send(b"\r")
        caller.wait_bytes(b"M a i n  M e n u", mark)
        term.wait_for("M a i n  M e n u", row=7)  # no shell, no chat on the console
        # No help rows: row 24 as it was, but for the minutes used (columns
        # 70-73), which a new minute may have raised by one meanwhile.
        now24 = term.row(24)
        assert now24[:69] + now24[73:] == row24[:69] + row24[73:], (now24, row24)
        assert int(now24[69:73]) - int(row24[69:73]) in (0, 1), (now24, row24)
        assert not os.path.exists(os.path.join(work, "rc")), "the session ended"
        assert b"Thank you for using" not in caller.since(mark), caller.since(mark)
        # The sysop's own Home does bring the help rows, and takes them away.
        term.keys("Home")
        term.wait_for("F3=Print[N]", row=25)
        term.keys("Home")
        term.wait_for("HOME=Help", row=25)

        caller.send(b"q")
        caller.wait_bytes(b"Thank you for playing!")
        caller.send(b"\r")
        caller.wait_bytes(b"reloads.")
        assert file_when_whole(os.path.join(work, "rc")) == "rc=0\n"
        with open(door_sys, "rb") as f:
            back = f.read().split(b"\r\n")
        assert back[9] == b"JANE CALLER", back[9]  # written back where it was read
        assert sorted(os.listdir(os.path.join(work, "fdoors"))) == ["door.cfg", "door.sys"]
    finally:
        term.close()
        caller.stop()
        line.close()
        shutil.rmtree(work, ignore_errors=True)
    print("1 passed, 0 failed")


if __name__ == "__main__":
    main()
