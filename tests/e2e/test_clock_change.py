#!/usr/bin/env python3
"""The door under faketime in America/New_York while daylight saving ends
(2026-11-01 02:00 EDT back to 01:00 EST) and begins (2026-03-08 02:00 EST on
to 03:00 EDT). The time of day runs ten times as fast as the monotonic clock,
which faketime leaves alone: a caller idle at a prompt across the change is
neither timed out nor out of time, and the drop file gets back the minutes
really spent (none) whatever the time of day says."""
import os
import shutil
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, door_sys_written_back, run  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
SPEED = 10
# 40 seconds of the time of day before the change: four real seconds,
# in which the door starts and the caller reaches the first prompt.
BEFORE_CHANGE = 40
REAL_BEFORE_CHANGE = BEFORE_CHANGE / SPEED


def across(start):
    node, line = Node(), PtyLine()
    env = {
        "TACKWALL_COM1": line.path,
        "TACKWALL_CONSOLE": "none",
        "TZ": "America/New_York",
        "FAKETIME_DONT_FAKE_MONOTONIC": "1",
        # File times stay the real ones: the door compares the drop file's
        # version when it started with the one it writes back over.
        "NO_FAKE_STAT": "1",
        # The sanitizers' runtime would refuse to come after faketime's.
        "ASAN_OPTIONS": "verify_asan_link_order=0:" + os.environ.get("ASAN_OPTIONS", ""),
    }
    faketime = shutil.which("faketime")
    assert faketime, "faketime is not installed (Debian's faketime package)"
    door = Door(faketime, node, ["-f", "@%s x%d" % (start, SPEED), BINARY, "DOOR.CFG"], env, None, None)
    caller = Caller(line.master, line.master, answering=True)
    try:
        caller.wait_for("Press (ENTER) to Continue", row=23)
        at_prompt = time.monotonic() - door.started
        assert at_prompt < REAL_BEFORE_CHANGE - 0.5, "the door reached its prompt %.1f s after its start" % at_prompt
        # Idle across the change, and on for one and a half real seconds
        # (a quarter of an hour by the time of day).
        time.sleep(REAL_BEFORE_CHANGE + 1.5 - (time.monotonic() - door.started))
        got = caller.since(0)
        for ending in (b"Keyboard timeout", b"time has expired", b"Thank you for using"):
            assert ending not in got, (ending, got[-300:])
        assert door.running()
        start = caller.size()
        caller.send(b"\r")
        # The menu's input cell, placed once the keys typed ahead are thrown away.
        caller.wait_bytes(b"\x1b[17;51f", start)
        caller.send(b"q")
        caller.wait_for("Thank you for playing!")
        caller.send(b"\r")
        assert door.wait_exit(5) == 0
        assert node.read("DOOR.SYS") == door_sys_written_back(node.lines, 0), node.read("DOOR.SYS")
        assert not node.exists("DFRAME.ERR"), node.read("DFRAME.ERR")
        took = time.monotonic() - door.started
        return "%.1f s at the prompt before the change, %.1f s in all" % (at_prompt, took)
    finally:
        door.close()
        caller.stop()
        line.close()
        node.close()


def clock_change(start):
    return lambda: across(start)


if __name__ == "__main__":
    sys.exit(run([
        ("daylight saving ends", clock_change("2026-11-01 01:59:%02d" % (60 - BEFORE_CHANGE))),
        ("daylight saving begins", clock_change("2026-03-08 01:59:%02d" % (60 - BEFORE_CHANGE))),
    ]))
