#!/usr/bin/env python3
"""A plain SYSOPMES.DOC longer than a screen, read by a caller whose terminal
is of the xterm kind (pyte): its erase leaves the cursor where it was, so
every page after the first must still start on row 1, as on the PC."""
import os
import sys

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, run  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])

LINES = ["Line %02d of the sysop's message" % n for n in range(1, 31)]


def pages():
    node, line = Node(), PtyLine()
    node.write("SYSOPMES.DOC", "".join(x + "\r\n" for x in LINES).encode())
    door = Door(BINARY, node, ["DOOR.CFG"], {"TACKWALL_COM1": line.path, "TACKWALL_CONSOLE": "none"}, None, None)
    caller = Caller(line.master, line.master, answering=True)
    try:
        # The caller's terminal does not home the cursor on an erase.
        caller.screen.cursor_position(20, 30)
        caller.screen.erase_in_display(2)
        assert (caller.screen.cursor.y, caller.screen.cursor.x) == (19, 29)

        caller.wait_for("Press (ENTER) to Continue", row=23)
        caller.send(b"\r")
        caller.wait_menu()
        caller.send(b"m")
        caller.wait_for("Press (ENTER) to Continue or (E) to Exit", row=23)
        for r in range(1, 22):
            assert caller.row(r).rstrip() == LINES[r - 1], (r, caller.display())

        start = caller.size()
        caller.send(b"\r")
        caller.wait_bytes(LINES[-1].encode(), start)
        caller.wait_for("Press (ENTER) to Continue", row=23)
        # Page 2: lines 22 to 30 from row 1 on, the rest of the screen blank.
        for r in range(1, 10):
            assert caller.row(r).rstrip() == LINES[20 + r], (r, caller.display())
        for r in range(10, 23):
            assert caller.row(r).strip() == "", (r, caller.display())
        return "page 2 from row 1"
    finally:
        door.close()
        caller.stop()
        line.close()
        node.close()


if __name__ == "__main__":
    sys.exit(run([("plain SYSOPMES.DOC, page 2", pages)]))
