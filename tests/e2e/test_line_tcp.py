#!/usr/bin/env python3
"""The door connecting out to its BBS (TACKWALL_COM1=tcp:<host>:<port>), as
a BBS that listens on a loopback port for its socket doors wants: the bytes
go through raw both ways, the caller's keys and echo, the hang-up's exit
time, and a refused connection ending through the error trap as an
unopenable device does."""
import os
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, SysopConsole, answering_session, run  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])


def answered(address):
    node = Node(port="COM1:")
    family = socket.AF_INET6 if ":" in address else socket.AF_INET
    server = socket.create_server((address, 0), family=family)
    port = server.getsockname()[1]
    shown = "[%s]" % address if family == socket.AF_INET6 else address
    console = SysopConsole()
    door = Door(BINARY, node, ["door.cfg"], {"TACKWALL_COM1": "tcp:%s:%d" % (shown, port)}, console.slave,
                console.slave)
    try:
        server.settimeout(10)
        caller_end, _ = server.accept()
        server.close()
        caller = Caller(caller_end.fileno(), caller_end.fileno(), answering=True)
        try:
            def hang_up():
                caller.stop()
                caller_end.close()
                return time.monotonic()

            took = answering_session(door, node, caller, console, hang_up)
            # Nothing of telnet on a raw connection.
            assert bytes([255]) not in caller.since(0)
            return "hang-up to exit %.1f ms" % (took * 1000)
        finally:
            caller.stop()
            caller_end.close()
    finally:
        door.close()
        server.close()
        console.close()
        node.close()


def refused():
    node = Node(port="COM1:")
    with socket.create_server(("127.0.0.1", 0)) as gone:
        port = gone.getsockname()[1]  # nobody listens there once it is closed
    value = "tcp:127.0.0.1:%d" % port
    door = Door(BINARY, node, ["door.cfg"], {"TACKWALL_COM1": value, "TACKWALL_CONSOLE": "none"},
                subprocess.DEVNULL, subprocess.DEVNULL)
    try:
        assert door.wait_exit(15) == 0
        log = node.read("DFRAME.ERR").decode()
        assert log.startswith("RovaRiduv: ERROR #  68  in Line 0  ON "), log
        err = node.read("stderr.txt").decode()
        assert err == "tackwall: TACKWALL_COM1=%s: device unavailable: connection refused (error 68)\n" % value, err
        assert node.read("DOOR.SYS") == "".join(x + "\n" for x in node.lines).encode()  # left as the BBS wrote it
        return "error 68 after %.2f s" % (door.ended - door.started)
    finally:
        door.close()
        node.close()


def has_ipv6_loopback():
    try:
        with socket.create_server(("::1", 0), family=socket.AF_INET6):
            return True
    except OSError:
        return False


if __name__ == "__main__":
    tests = [
        ("answered, keys, closed", lambda: answered("127.0.0.1")),
        ("refused connection", refused),
    ]
    if has_ipv6_loopback():
        tests.append(("answered over IPv6", lambda: answered("::1")))
    sys.exit(run(tests))
