#!/usr/bin/env python3
"""A local session of the built door in a real 80 x 25 terminal, as a sysop
sees it: title, status rows, menu, sysop keys, and the way out."""
import os
import shutil
import signal
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from tmuxterm import Terminal, file_when_whole, workdir  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
ROOT = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))


def cell(scr, row, col):
    return scr.buffer[row - 1][col - 1]


def minutes_left(row25):
    """The minutes left, the number before the clock at the end of row 25."""
    return int(row25.split()[-2])


def wait_for_minutes_left(term, wanted, timeout=10.0, row=25):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        try:
            if minutes_left(term.row(row)) in wanted:
                return
        except (ValueError, IndexError):
            pass  # the row is being redrawn
        time.sleep(0.05)
    raise AssertionError("minutes left never in %r: %r" % (wanted, term.row(row)))


def ended_with_terminal_restored(work, term=None, timeout=15.0):
    """Waits for the door to end (pressing Enter now and then when a term is
    given, which cuts a wait short), then checks its exit code 0 and that the
    sysop's terminal is back in its normal mode."""
    end = time.monotonic() + timeout
    while not os.path.exists(os.path.join(work, "stty.txt")) and time.monotonic() < end:
        if term is not None:
            term.keys("Enter")
        time.sleep(0.2 if term is not None else 0.05)
    modes = file_when_whole(os.path.join(work, "stty.txt")).split()
    with open(os.path.join(work, "rc")) as f:  # written before stty.txt was begun
        assert f.read().strip() == "rc=0"
    for mode in ("icanon", "echo", "icrnl", "opost"):
        assert mode in modes, (mode, modes)


def main():
    work = workdir(os.path.join(ROOT, "examples"))
    term = Terminal("sh -c '%s LOCAL; echo rc=$? > rc; stty -a > stty.txt; sleep 30'" % BINARY, work)
    try:
        scr = term.wait_for("Put it on the Tackwall!", row=16)
        assert term.row(1)[27:55] == "Have something to advertise?", term.row(1)
        assert term.row(16)[28:51] == "Put it on the Tackwall!"
        assert term.row(23)[25:52] == " Press (ENTER) to Continue ", repr(term.row(23))
        row24, row25 = term.row(24), term.row(25)
        assert row24.startswith("1 (LOCAL) SysOp"), row24
        assert row24[28:49] == "Tackwall  Version 2.2", row24
        assert row25.startswith("G ("), row25
        for piece in ("Sec(0)=", "Times On=", "HOME=Help"):
            assert piece in row25, (piece, row25)
        # 999 minutes less those used, counted by the clock's minute: the door
        # may have started just before a new minute.
        left = minutes_left(row25)
        assert left in (998, 999), row25
        c = cell(scr, 1, 28)
        assert c.fg == "magenta" and c.bold, (c.fg, c.bold)

        term.keys("Enter")
        scr = term.wait_for("Make your selection: ", row=17)
        assert term.row(17)[28:52] == "Make your selection: [ ]", term.row(17)
        assert cell(scr, 9, 30).data == "V" and cell(scr, 9, 30).fg == "cyan"
        assert term.row(3)[13] == "\u250c", term.row(3)  # the frame's corner, CP437 shown as Unicode

        # Ctrl-C and Ctrl-\ reach the door as keys or signals; neither ends it.
        term.keys("C-c")
        term.keys("C-\\")
        term.keys("Up")
        wait_for_minutes_left(term, (left + 5, left + 4))
        term.keys("Home")
        term.wait_for("F3=Print[N]", row=25)
        term.keys("Home")
        term.wait_for("HOME=Help", row=25)

        term.keys("q")  # lower case is a menu key
        term.wait_for("Thank you for playing!", row=9)
        term.keys("Enter")
        term.wait_for("Returning you to DOS")
        ended_with_terminal_restored(work)
    finally:
        term.close()
        shutil.rmtree(work, ignore_errors=True)
    error_trap_restores_the_terminal()
    sigterm_ends_a_local_session()
    twenty_four_rows_keep_the_status_rows()
    print("4 passed, 0 failed")


def error_trap_restores_the_terminal():
    """No SETUP.DAT: the run-time error ends the door through the trap, which
    still hands the sysop's terminal back in its normal mode and leaves its
    last line there."""
    work = workdir(os.path.join(ROOT, "examples"))
    os.remove(os.path.join(work, "SETUP.DAT"))
    term = Terminal("sh -c '%s LOCAL; echo rc=$? > rc; stty -a > stty.txt; sleep 30'" % BINARY, work)
    try:
        term.wait_for("File not found", row=20)
        ended_with_terminal_restored(work, term)
        term.wait_for("File not found  Aborting.......")
        with open(os.path.join(work, "DFRAME.ERR"), "rb") as f:
            assert f.read().startswith(b"RovaRiduv: ERROR #  53 ")
    finally:
        term.close()
        shutil.rmtree(work, ignore_errors=True)


def twenty_four_rows_keep_the_status_rows():
    """On an 80 x 24 terminal the status rows stay in view: the screen is
    shown from its row 2, and the sysop keys still reach the door."""
    work = workdir(os.path.join(ROOT, "examples"))
    term = Terminal("sh -c '%s LOCAL; echo rc=$? > rc; stty -a > stty.txt; sleep 30'" % BINARY, work, rows=24)
    try:
        term.wait_for("Put it on the Tackwall!", row=15)
        assert term.row(22)[25:52] == " Press (ENTER) to Continue ", repr(term.row(22))
        assert term.row(23).startswith("1 (LOCAL) SysOp"), term.row(23)
        row25 = term.row(24)
        assert "HOME=Help" in row25 and row25.startswith("G ("), row25
        left = minutes_left(row25)
        term.keys("Home")
        term.wait_for("F3=Print[N]", row=24)
        term.keys("Home")
        term.wait_for("HOME=Help", row=24)
        term.keys("Up")
        wait_for_minutes_left(term, (left + 5, left + 4), row=24)
        term.keys("Enter")
        term.wait_for("Make your selection: ", row=16)
        term.keys("Q")
        term.wait_for("Thank you for playing!", row=8)
        term.keys("Enter")
        ended_with_terminal_restored(work)
    finally:
        term.close()
        shutil.rmtree(work, ignore_errors=True)


def sigterm_ends_a_local_session():
    """SIGTERM (a service manager stopping the node) at the main menu of a
    local session ends it the way a carrier loss ends a remote one: without
    the goodbye, exit code 0, the terminal back in its normal mode."""
    work = workdir(os.path.join(ROOT, "examples"))
    inner = "echo \\$\\$ > pid; exec %s LOCAL" % BINARY
    term = Terminal("sh -c 'sh -c \"%s\"; echo rc=$? > rc; stty -a > stty.txt; sleep 30'" % inner, work)
    try:
        term.wait_for("Put it on the Tackwall!", row=16)
        term.keys("Enter")
        term.wait_for("Make your selection: ", row=17)
        with open(os.path.join(work, "pid")) as f:
            os.kill(int(f.read()), signal.SIGTERM)
        ended_with_terminal_restored(work)
        term.wait_for("Returning you to DOS")
    finally:
        term.close()
        shutil.rmtree(work, ignore_errors=True)


if __name__ == "__main__":
    main()
