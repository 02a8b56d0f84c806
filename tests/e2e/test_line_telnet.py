#!/usr/bin/env python3
"""The door on a descriptor whose caller speaks telnet (TACKWALL_COM1=telnet:<k>),
as a BBS that hands its doors the raw telnet socket does.

A real telnet client in a real terminal (inetutils telnet in tmux, a new
user's plain "telnet host port") connects to a loopback socket that the test
accepts and hands to the door: the door puts the client in character mode,
the terminal answers the ANSI probe through it, and the caller writes a
board with plain typing, which lands in TACKWALL.DAT exactly as typed.

A scripted caller on a socket of its own checks the rest as for every line:
the telnet negotiation taken out of the keys, the sysop keys a caller might
send doing nothing, echo at once, and the hang-up's exit time."""
import os
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, SysopConsole, answering_session, check_written_back, run  # noqa: E402
from tmuxterm import Terminal  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
TELNET = shutil.which("inetutils-telnet") or shutil.which("telnet")
IAC, WILL, WONT, DO, DONT, SB, SE = 255, 251, 252, 253, 254, 250, 240
ECHO, SGA, TTYPE, NAWS = 1, 3, 24, 31
OFFERS = bytes([IAC, WILL, ECHO, IAC, WILL, SGA])
BOARD_TEXT = "Pinned through telnet, 100% typed"


def board_record(number, owner, lines):
    """A 383-byte record of TACKWALL.DAT."""
    rec = ("%-3d" % number).encode() + owner.encode().ljust(30)
    for i in range(7):
        rec += (lines[i] if i < len(lines) else "").encode("cp437").ljust(50)
    return rec


def cursor(term):
    """The tmux pane's cursor, 1-based (row, column)."""
    out = term._tmux("display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}").decode().split()
    return int(out[0]) + 1, int(out[1]) + 1


def wait_cursor(term, row, col, timeout=10.0):
    end = time.monotonic() + timeout
    while cursor(term) != (row, col):
        assert time.monotonic() < end, "the cursor never came to %d,%d: %r" % (row, col, cursor(term))
        time.sleep(0.02)


def real_client():
    assert TELNET, "no telnet client installed"
    node = Node(port="COM1:")
    server = socket.create_server(("127.0.0.1", 0))
    port = server.getsockname()[1]
    term = Terminal("%s 127.0.0.1 %d" % (TELNET, port), node.dir)
    door = None
    try:
        server.settimeout(10)
        door_end, _ = server.accept()
        k = door_end.fileno()
        door = Door(BINARY, node, ["door.cfg"], {"TACKWALL_COM1": "telnet:%d" % k, "TACKWALL_CONSOLE": "none"},
                    subprocess.DEVNULL, subprocess.DEVNULL, pass_fds=(k,))
        door_end.close()  # the door holds the only copy now
        # The probe was answered by the terminal, through the client.
        term.wait_for("Press (ENTER) to Continue", timeout=15)
        term.keys("Enter")
        term.wait_for("Make your selection: [ ]")
        wait_cursor(term, 17, 51)  # the menu asks: what is typed now is not thrown away
        term.keys("w")
        term.wait_for("[S]ave  [A]bort")
        wait_cursor(term, 8, 16)  # the frame is drawn: the first line takes keys
        term.keys("-l", BOARD_TEXT)
        term.wait_for(BOARD_TEXT, row=8)
        # Echoed once, by the door: the client echoes nothing of its own.
        scr = term.screen()
        assert sum("".join(c.data for c in scr.buffer[r].values()).count(BOARD_TEXT) for r in range(25)) == 1
        for _ in range(7):
            term.keys("Enter")
        wait_cursor(term, 16, 38)  # the command cell
        term.keys("s", "Enter")
        term.wait_for("Make your selection: [ ]", timeout=10)
        # The client's own word on it: in character mode, the door echoing.
        term.keys("C-]")
        term.wait_for("telnet> ")
        term.keys("-l", "status")
        term.keys("Enter")
        term.wait_for("Operating in single character mode")
        term.wait_for("Remote character echo")
        term.keys("q")
        term.wait_for("Press (ENTER) to Continue")
        term.keys("Enter")
        assert door.wait_exit(10) == 0
        got = node.read("data/TACKWALL.DAT")
        assert got == board_record(1, "JANE CALLER", [BOARD_TEXT]), got
        check_written_back(node, door)
        term.wait_for("Connection closed by foreign host.")
        return "the board saved as typed"
    finally:
        if door:
            door.close()
        term.close()
        server.close()
        node.close()


def scripted_caller():
    """The telnet side done by hand: the offers arrive first, the caller's
    answers, refusals and a window-size report are taken out of its keys,
    and the rest is the session every line has."""
    node = Node(port="COM1:")
    with socket.create_server(("127.0.0.1", 0)) as server:
        caller_end = socket.create_connection(server.getsockname())
        door_end, _ = server.accept()
    k = door_end.fileno()
    console = SysopConsole()
    door = Door(BINARY, node, ["door.cfg"], {"TACKWALL_COM1": "telnet:%d" % k}, console.slave, console.slave,
                pass_fds=(k,))
    door_end.close()
    try:
        caller_end.settimeout(5)
        got = b""
        while len(got) < len(OFFERS):
            got += caller_end.recv(len(OFFERS) - len(got))
        assert got == OFFERS, got
        caller_end.sendall(bytes([IAC, DO, ECHO, IAC, DO, SGA, IAC, WILL, TTYPE, IAC, WILL, NAWS,
                                  IAC, SB, NAWS, 0, 80, 0, 25, IAC, SE]))
        caller = Caller(caller_end.fileno(), caller_end.fileno(), answering=True)
        try:
            took = answering_session(door, node, caller, console, lambda: hang_up(caller, caller_end))
            refusals = bytes([IAC, DONT, TTYPE, IAC, DONT, NAWS])
            assert caller.since(0).count(refusals) == 1, caller.since(0)[:200]
            assert caller.since(0).count(bytes([IAC])) == 2, caller.since(0)[:200]
            return "hang-up to exit %.1f ms" % (took * 1000)
        finally:
            caller.stop()
    finally:
        door.close()
        caller_end.close()
        console.close()
        node.close()


def hang_up(caller, sock):
    caller.stop()
    sock.close()
    return time.monotonic()


if __name__ == "__main__":
    sys.exit(run([
        ("a real telnet client writes a board", real_client),
        ("scripted telnet caller, keys, hang-up", scripted_caller),
    ]))
