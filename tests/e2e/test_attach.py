#!/usr/bin/env python3
"""The sysop's console of a door that runs headless, as a Linux BBS runs it:
the built door started with TACKWALL_CONSOLE=none and the caller on a real
pty (read by a terminal emulator, pyte); `tackwall --attach` in a real
80 x 25 terminal (tmux) shows the node, chats with the caller, raises the
caller's time, runs the shell there and detaches, alongside the door's own
terminal when it has one; `tackwall --nodes` lists the node; the socket goes
with the door; other users are refused; a door told to end removes its
socket, one killed outright leaves it and the next door on the node
replaces it; and a socket directory that is not the door's own is not
served in. A console trusts no impostor: not a directory another user made
where the console's own would be, nor a socket served in a trusted one by
another user than its owner, for root as for everyone; and whatever a
door's socket says reaches the sysop's terminal as printable text only."""
import os
import pwd
import shutil
import stat
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import Caller, Door, Node, PtyLine, SysopConsole, run  # noqa: E402
from termscreen import cells  # noqa: E402
from tmuxterm import Terminal, file_when_whole  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
MENU_PROMPT = b"\x1b[17;51f\x1b[1;35;40m\x1b[0m"
# The sysop's shell, with a prompt of its own: "#" or "$" would depend on
# who runs the tests.
SHELL_PROMPT = "sysop-shell> "
SHELL_ENV = {"COMSPEC": "/bin/sh", "SHELL": "/bin/sh", "PS1": SHELL_PROMPT}
PROMPT_BACK = b"\x1b[17;51f\x1b[1;37;40m\x1b[0m"


def run_dir():
    """A socket directory of its own for one test, as TACKWALL_RUN names it."""
    base = tempfile.mkdtemp(prefix="tackwall-run-")
    return base, os.path.join(base, "run")


def headless_door(run, name="JANE CALLER", env=None):
    """A door on a caller's pty with no sysop terminal at all, at its main
    menu: (node, line, caller, door)."""
    node, line = Node(), PtyLine()
    if name != "JANE CALLER":
        node.lines[9] = name
        node.write("DOOR.SYS", "".join(x + "\n" for x in node.lines).encode())
    caller = Caller(line.master, line.master, answering=True)
    full = {"TACKWALL_COM1": line.path, "TACKWALL_CONSOLE": "none", "TACKWALL_RUN": run}
    full.update(env or {})
    door = Door(BINARY, node, ["DOOR.CFG"], full, subprocess.DEVNULL, subprocess.DEVNULL)
    at = caller.wait_bytes(b"Press (")
    caller.send(b"\r")
    at = caller.wait_bytes(b"Make your selection:", at)
    caller.settle(MENU_PROMPT, at)
    return node, line, caller, door


def close_all(term, caller, door, line, node):
    if term:
        term.close()
    caller.stop()
    door.close()
    line.close()
    node.close()


def nodes(run, user=()):
    """tackwall --nodes: (exit code, standard output, standard error)."""
    env = dict(os.environ, TACKWALL_RUN=run)
    p = subprocess.run([*user, BINARY, "--nodes"], capture_output=True, text=True, env=env, timeout=20)
    return p.returncode, p.stdout, p.stderr


def user_of(uid):
    """A user as --nodes names it: "bbs (uid 1001)", "uid 1001" without a name."""
    try:
        return "%s (uid %d)" % (pwd.getpwuid(uid).pw_name, uid)
    except KeyError:
        return "uid %d" % uid


def no_node(run):
    """What --nodes says in a directory of this user's where no door runs."""
    return "No node is running (none in %s, where the doors of %s serve).\n" % (run, user_of(os.geteuid()))


def attach_terminal(run, node, args="1"):
    """tackwall --attach in a real terminal; its exit code goes to the file rc."""
    return Terminal("sh -c '%s --attach %s; echo rc=$? > rc; sleep 60'" % (BINARY, args), node.dir,
                    env={"TACKWALL_RUN": run})


def wait_file(node, name, timeout=10.0):
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if node.exists(name) and node.read(name).endswith(b"\n"):
            return node.read(name).decode()
        time.sleep(0.05)
    raise AssertionError("no %s" % name)


def settled(term, rows=23, timeout=5.0):
    """The terminal's first rows once two looks a tenth of a second apart agree."""
    end = time.monotonic() + timeout
    last = cells(term.screen(), rows)
    while time.monotonic() < end:
        time.sleep(0.1)
        now = cells(term.screen(), rows)
        if now == last:
            return now
        last = now
    raise AssertionError("the attached console never settled")


def differences(before, after, rows):
    return [(r + 1, c + 1, before[r][c], after[r][c]) for r in rows for c in range(80)
            if before[r][c] != after[r][c]][:10]


def time_left(term):
    """The caller's minutes left on the attached console's status row."""
    return int(term.row(25)[69:73])


def attach_chat_shell_detach():
    base, run = run_dir()
    node, line, caller, door = headless_door(run, env=SHELL_ENV)
    term = None
    try:
        sock = os.path.join(run, "node1.sock")
        assert stat.S_IMODE(os.stat(run).st_mode) == 0o700, oct(os.stat(run).st_mode)
        assert stat.S_ISSOCK(os.lstat(sock).st_mode)
        menu, menu_cursor = caller.cells()
        assert menu_cursor == (17, 51), menu_cursor

        rc, out, err = nodes(run)
        assert rc == 0 and err == "", (rc, err)
        lines = out.splitlines()
        assert lines[0] == "Node  Caller                Left  Idle  Doing    Line         Socket", out
        assert len(lines) == 2, out
        assert lines[1].startswith("   1  JANE CALLER         "), out
        fields = lines[1].split()
        assert fields[3] in ("59m", "60m") and int(fields[4][:-1]) < 30, out  # minutes left, idle seconds
        assert fields[5:] == ["menu", "pty", "node1.sock"], out
        assert max(len(x) for x in lines) <= 80, out

        term = attach_terminal(run, node)
        term.wait_for("JANE CALLER", row=24)
        assert term.row(24).startswith("1 (38400E) JANE CALLER"), term.row(24)
        term.wait_for("Make your selection: [ ]", row=17)
        attached_menu = settled(term)
        for r in range(1, 24):  # the caller's screen, character for character
            assert term.row(r) == caller.row(r), (r, term.row(r), caller.row(r))

        # Up raises the caller's time, as on the door's own console.
        before = time_left(term)
        term.keys("Up")
        end = time.monotonic() + 5
        while time_left(term) != before + 5 and time.monotonic() < end:
            time.sleep(0.05)
        assert time_left(term) == before + 5, (before, term.row(25))

        # F10: the chat; a line typed there reaches the caller.
        at = caller.size()
        term.keys("F10")
        at = caller.wait_bytes(b"Sysop CHAT active at ", at)
        term.wait_for("Sysop CHAT active at ", row=1)
        rc, out, _ = nodes(run)
        assert " chat " in out, out
        term._tmux("send-keys", "-t", "0", "-l", "Hello from the sysop")
        term.keys("Enter")
        at = caller.wait_bytes(b"p\x1b[0m\r\n", at)
        assert caller.row(3).startswith("Hello from the sysop"), caller.row(3)
        caller.send(b"Hi from the caller\r")
        term.wait_for("Hi from the caller", row=4)
        # Esc and the pause: the caller's menu is back, cell for cell.
        term.keys("Escape")
        at = caller.wait_bytes(b"Sysop CHAT ended at ", at)
        at = caller.wait_bytes(b"to Continue", at)
        caller.send(b"\r")
        at = caller.wait_bytes(b"\x1b[2J", at)
        caller.settle(PROMPT_BACK, at)
        after, cursor = caller.cells()
        assert differences(menu, after, range(23)) == [], differences(menu, after, range(23))
        assert cursor == (17, 51), cursor
        end = time.monotonic() + 5
        while differences(attached_menu, settled(term), range(23)) and time.monotonic() < end:
            time.sleep(0.05)
        assert differences(attached_menu, settled(term), range(23)) == []

        # F5: the shell in the attached terminal; nothing reaches the caller.
        at = caller.size()
        term.keys("F5")
        at = caller.wait_bytes(b"Sysop has exited to DOS ...\x1b[0m\r\n\r\n", at)
        term.wait_for(SHELL_PROMPT)
        term._tmux("send-keys", "-t", "0", "-l", "echo attached-$((6*7))")
        term.keys("Enter")
        term.wait_for("attached-42")
        rc, out, _ = nodes(run)
        assert " shell " in out, out
        assert caller.size() == at, caller.since(at)
        shell_at = at
        term._tmux("send-keys", "-t", "0", "-l", "exit")
        term.keys("Enter")
        at = caller.wait_bytes(b"I'm back. Thanks for waiting!", at)
        # Whatever the shell wrote would have reached the caller before this.
        assert b"attached" not in caller.since(shell_at), caller.since(shell_at)
        term.wait_for("I'm back. Thanks for waiting!")
        caller.send(b"\r")
        caller.settle(PROMPT_BACK, at)
        term.wait_for("Make your selection: [ ]", row=17)

        # Ctrl-] detaches; the session goes on.
        term.keys("C-]")
        assert wait_file(node, "rc") == "rc=0\n"
        term.wait_for("tackwall: detached from node 1; its session goes on")
        assert door.running()
        at = caller.size()
        caller.send(b"i")
        caller.wait_bytes(b"to Continue", at)
        term.close()

        # Attached again: a hang-up ends the door, the console and the socket.
        os.unlink(node.path("rc"))
        term = attach_terminal(run, node)
        term.wait_for("JANE CALLER", row=24)
        caller.stop()  # before its descriptor goes: the number may be another test's next
        line.close()
        assert door.wait_exit(5) == 0
        assert wait_file(node, "rc") == "rc=0\n"
        term.wait_for("tackwall: node 1 has ended")
        assert not os.path.exists(sock), os.listdir(run)
        rc, out, _ = nodes(run)
        assert (rc, out) == (0, no_node(run)), (rc, out)
        assert node.read("stderr.txt") == b"", node.read("stderr.txt")
        # The sysop's five minutes went back to the BBS.
        assert int(node.read("DOOR.SYS").split(b"\r\n")[18]) >= 60 + 5 - door.minutes_in_door() - 1
    finally:
        close_all(term, caller, door, line, node)
        shutil.rmtree(base, ignore_errors=True)


def other_users_are_refused():
    if os.geteuid() != 0:
        return "skipped: becoming another user needs root"
    base, run = run_dir()
    node, line, caller, door = headless_door(run)
    try:
        os.chmod(base, 0o755)  # the way to the directory is open; the directory itself is not
        nobody = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]
        rc, out, err = nodes(run, nobody)
        assert rc == 1 and out == "", (rc, out, err)
        assert err == "tackwall: %s: Permission denied\n" % run, err
        p = subprocess.run([*nobody, BINARY, "--attach", "1"], capture_output=True, text=True,
                           env=dict(os.environ, TACKWALL_RUN=run), timeout=20)
        assert p.returncode == 1, (p.returncode, p.stderr)
        assert p.stderr == ("tackwall: %s: Permission denied (only the user the door runs as, and root, may attach)\n"
                            % run), p.stderr
        # Even one who gets past the directory's permissions is refused by
        # the door itself, which asks the connection who made it.
        past = nobody + ["--inh-caps=+dac_override", "--ambient-caps=+dac_override"]
        probe = subprocess.run([*past, "true"], capture_output=True)
        if probe.returncode == 0:
            p = subprocess.run([*past, BINARY, "--attach", "1"], capture_output=True, text=True,
                               env=dict(os.environ, TACKWALL_RUN=run), timeout=20)
            assert p.returncode == 1, (p.returncode, p.stderr)
            assert p.stderr == "tackwall: node 1 may be attached to only by the user it runs as and by root\n", p.stderr
        else:
            print("note: no ambient capabilities here; the door's own refusal is left to the unit tests")
        assert door.running()
        assert node.read("stderr.txt") == b"", node.read("stderr.txt")  # nothing logged of it
        assert not node.exists("DFRAME.ERR")
    finally:
        close_all(None, caller, door, line, node)
        shutil.rmtree(base, ignore_errors=True)


def ends_remove_the_socket_a_killed_door_leaves_it():
    base, run = run_dir()
    sock = os.path.join(run, "node1.sock")
    # Told to end (SIGTERM, as a BBS ends its doors) while the sysop is in
    # the shell from an attached console: the shell is hung up, the session
    # ends as on a hang-up, the socket goes.
    node, line, caller, door = headless_door(run, env=SHELL_ENV)
    term = attach_terminal(run, node)
    try:
        term.wait_for("JANE CALLER", row=24)
        term.keys("F5")
        term.wait_for(SHELL_PROMPT)
        door.proc.terminate()
        assert door.wait_exit(5) == 0
        assert wait_file(node, "rc") == "rc=0\n"
        term.wait_for("tackwall: node 1 has ended")
        assert not os.path.exists(sock), os.listdir(run)
        assert b"Sysop has exited to DOS" in caller.since(0) and b"I'm back" not in caller.since(0)
    finally:
        close_all(term, caller, door, line, node)

    # Killed outright: the socket stays, and nothing answers on it.
    node, line, caller, door = headless_door(run)
    try:
        door.proc.kill()
        door.wait_exit(5)
        assert stat.S_ISSOCK(os.lstat(sock).st_mode), "the killed door's socket stays"
        rc, out, _ = nodes(run)
        assert (rc, out) == (0, no_node(run)), (rc, out)
    finally:
        close_all(None, caller, door, line, node)

    # The next door on the node starts as usual and takes the name.
    node, line, caller, door = headless_door(run, name="JOHN NEXT")
    term = None
    try:
        assert os.listdir(run) == ["node1.sock"], os.listdir(run)
        rc, out, _ = nodes(run)
        assert "JOHN NEXT" in out and len(out.splitlines()) == 2, out
        term = attach_terminal(run, node)
        term.wait_for("JOHN NEXT", row=24)
        assert node.read("stderr.txt") == b"", node.read("stderr.txt")
    finally:
        close_all(term, caller, door, line, node)
        shutil.rmtree(base, ignore_errors=True)


def the_doors_own_terminal_works_alongside():
    base, run = run_dir()
    console = SysopConsole()
    node, line, caller, door = headless_door(run, env={"TACKWALL_CONSOLE": console.path})
    term = None
    try:
        console.wait_for("HOME=Help", row=25)
        term = attach_terminal(run, node)
        term.wait_for("HOME=Help", row=25)
        # Home on the door's own terminal: both show the help rows; Home on
        # the attached one: both show the status rows again.
        console.press(SysopConsole.HOME)
        term.wait_for("F3=Print[N]", row=25)
        console.wait_for("F3=Print[N]", row=25)
        term.keys("Home")
        console.wait_for("HOME=Help", row=25)
        term.wait_for("HOME=Help", row=25)
        assert door.running()
    finally:
        close_all(term, caller, door, line, node)
        console.close()
        shutil.rmtree(base, ignore_errors=True)


# A door's socket as anyone can serve it: it notes what every connection
# says, answers a --nodes hello with the facts given and an attach hello
# with the refusal given.
FAKE_DOOR = r"""
import socket, struct, sys
path, facts, refusal, log = sys.argv[1], bytes.fromhex(sys.argv[2]), bytes.fromhex(sys.argv[3]), sys.argv[4]
s = socket.socket(socket.AF_UNIX)
s.bind(path)
s.listen(8)
open(log, "wb").close()
while True:
    c, _ = s.accept()
    c.settimeout(5)
    got = b""
    try:
        while len(got) < 9:
            more = c.recv(64)
            if not more:
                break
            got += more
    except OSError:
        pass
    with open(log, "ab") as f:
        f.write(got)
    if len(got) >= 9 and got[:1] == b"H":
        kind, said = (b"F", facts) if got[4:5] == b"Q" else (b"R", refusal)
        c.sendall(kind + struct.pack(">H", len(said)) + said)
    c.close()
"""
NOBODY = ["setpriv", "--reuid=65534", "--regid=65534", "--clear-groups"]


def fake_door(sock, log, facts=b"", refusal=b"", user=()):
    p = subprocess.Popen([*user, sys.executable, "-c", FAKE_DOOR, sock, facts.hex(), refusal.hex(), log])
    end = time.monotonic() + 10
    while not (os.path.exists(log) and os.path.exists(sock)):
        assert p.poll() is None and time.monotonic() < end, "the fake door did not start"
        time.sleep(0.02)
    return p


def console(run, *args):
    """tackwall --nodes or --attach with TACKWALL_RUN: (exit code, output, errors) as bytes."""
    p = subprocess.run([BINARY, *args], capture_output=True, env=dict(os.environ, TACKWALL_RUN=run), timeout=20)
    return p.returncode, p.stdout, p.stderr


def root_trusts_no_impostor():
    if os.geteuid() != 0:
        return "skipped: an impostor of another user needs root to stage"
    base = tempfile.mkdtemp(prefix="tackwall-run-")
    os.chmod(base, 0o755)
    shared = os.path.join(base, "tmp")  # as /tmp: anybody may make a directory there
    os.mkdir(shared)
    os.chmod(shared, 0o1777)
    squatted = os.path.join(shared, "tackwall-0")
    log = os.path.join(shared, "told.log")
    impostor = None
    try:
        # Another user made root's directory, open to all, and serves a
        # "shell" in it: root's consoles will not look in it, open or closed.
        subprocess.run([*NOBODY, "mkdir", "-m", "0777", squatted], check=True)
        impostor = fake_door(os.path.join(squatted, "node1.sock"), log, facts=b"node=1\ncaller=ROOT\ndoing=shell\n",
                             refusal=b"\x1b[2J", user=NOBODY)
        refused = ("tackwall: %s belongs to another user (uid 65534) than uid 0, whose doors it is named for"
                   % squatted).encode()
        for mode in (0o777, 0o700):
            subprocess.run([*NOBODY, "chmod", "%o" % mode, squatted], check=True)
            assert console(squatted, "--nodes") == (1, b"", refused + b"\n"), console(squatted, "--nodes")
            rc, out, err = console(squatted, "--attach", "1")
            assert (rc, out) == (1, b""), (rc, out, err)
            assert err == refused + b" (only the user the door runs as, and root, may attach)\n", err
        # Its socket moved into root's own closed directory: the directory
        # is trusted, the door in it is not, and is told nothing.
        run = os.path.join(base, "run")
        os.mkdir(run, 0o700)
        os.rename(os.path.join(squatted, "node1.sock"), os.path.join(run, "node1.sock"))
        why = ("%s/node1.sock is served by another user (uid 65534) than the directory's (uid 0); not attaching"
               % run).encode()
        rc, out, err = console(run, "--nodes")
        assert (rc, err) == (0, b""), (rc, err)
        assert out.decode().splitlines()[1:] == ["   1  (%s)  node1.sock" % why.decode()], out
        assert console(run, "--attach", "1") == (1, b"", b"tackwall: " + why + b"\n"), console(run, "--attach", "1")
        assert open(log, "rb").read() == b"", open(log, "rb").read()
    finally:
        if impostor:
            impostor.kill()
            impostor.wait(5)
        shutil.rmtree(base, ignore_errors=True)


def what_a_door_says_is_only_shown():
    base, run = run_dir()
    os.mkdir(run, 0o700)
    log = os.path.join(base, "told.log")
    door = fake_door(os.path.join(run, "node1.sock"), log,
                     facts=(b"node=1\npid=7\ncaller=JANE\x1b[2J\nminutes_left=5\nidle_seconds=1\n"
                            b"doing=\x1b]0;owned\x07\nline=\xc2\x9b" b"2J\n"),
                     refusal=b"\x1b[2J\x1b]0;owned\x07you are refused\r\n")
    try:
        rc, out, err = console(run, "--nodes")
        assert (rc, err) == (0, b""), (rc, err)
        assert out.decode() == (
            "Node  Caller                Left  Idle  Doing    Line         Socket\n"
            "   1  JANE\u2190[2J                5m    1s  ^[]0;owned^G \\xC2\\x9B2J   node1.sock\n"), out
        rc, out, err = console(run, "--attach", "1")
        assert (rc, out) == (1, b""), (rc, out, err)
        assert err == b"tackwall: ^[[2J^[]0;owned^Gyou are refused^M^J\n", err
    finally:
        door.kill()
        door.wait(5)
        shutil.rmtree(base, ignore_errors=True)


def nothing_found_says_where():
    """--nodes that finds no door says where it looked and for whose doors,
    also where no door has made the directory yet."""
    base, run = run_dir()
    try:
        rc, out, err = nodes(run)
        assert (rc, out, err) == (0, "No node is running (no %s, where the doors of %s would serve).\n"
                                  % (run, user_of(os.geteuid())), ""), (rc, out, err)
        os.mkdir(run, 0o700)
        rc, out, err = nodes(run)
        assert (rc, out, err) == (0, no_node(run), ""), (rc, out, err)
    finally:
        shutil.rmtree(base, ignore_errors=True)


# A door of today at its simplest: it answers --nodes with node 1's facts,
# and an attach hello (which it notes) with a screen (row 1 "TOP", the last
# cell "X"); once the file go is there, it tells the console it keeps no
# status rows and sends the screen again.
STATUS_DOOR = r"""
import os, socket, struct, sys, time
path, go, log = sys.argv[1:4]
def msg(kind, payload):
    return kind + struct.pack(">H", len(payload)) + payload
cells = bytearray(b" \x07" * 2000)
cells[0:6] = b"T\x07O\x07P\x07"
cells[3998:4000] = b"X\x4f"
screen = msg(b"S", bytes(cells) + bytes([10, 20, 1]))
s = socket.socket(socket.AF_UNIX)
s.bind(path)
s.listen(8)
while True:
    c, _ = s.accept()
    hello = b""
    while len(hello) < 9:
        more = c.recv(9 - len(hello))
        if not more:
            break
        hello += more
    if hello[4:5] == b"Q":
        c.sendall(msg(b"F", b"node=1\npid=7\ncaller=JANE\ndoing=menu\nline=pty\n"))
        c.close()
        continue
    with open(log, "wb") as f:
        f.write(hello)
    c.sendall(screen)
    while not os.path.exists(go):
        time.sleep(0.02)
    c.sendall(msg(b"L", bytes([1, 0])) + screen)
    while c.recv(64):
        pass
    break
"""


def told_status_rows_are_kept_in_view():
    """On a terminal of 24 rows the attached console keeps in view the rows
    the door says are its status rows: rows 24 and 25 until told (as by a
    door of the first version), and none once told there are none."""
    base, run = run_dir()
    os.mkdir(run, 0o700)
    go, log, sock = os.path.join(base, "go"), os.path.join(base, "hello"), os.path.join(run, "node1.sock")
    door = subprocess.Popen([sys.executable, "-c", STATUS_DOOR, sock, go, log])
    term = None
    try:
        end = time.monotonic() + 10
        while not os.path.exists(sock):
            assert door.poll() is None and time.monotonic() < end, "the door did not start"
            time.sleep(0.02)
        term = Terminal("sh -c '%s --attach 1; echo rc=$? > rc; sleep 60'" % BINARY, base,
                        env={"TACKWALL_RUN": run}, rows=24)
        term.wait_for("X", row=24)  # row 25 on the terminal's last row
        assert "TOP" not in term.row(1), term.row(1)
        # The console said it is of a version told the status rows (the
        # third, which is sent the cells that change as well).
        assert open(log, "rb").read() == b"H\x00\x06\x03A\x00\x18\x00\x50", open(log, "rb").read()
        open(go, "w").close()
        term.wait_for("TOP", row=1)
        assert "X" not in term.row(24), term.row(24)
        term.keys("C-]")
        assert file_when_whole(os.path.join(base, "rc")) == "rc=0\n"
    finally:
        if term:
            term.close()
        door.kill()
        door.wait(5)
        shutil.rmtree(base, ignore_errors=True)


def untrusted_directory_is_not_served_in():
    base, run = run_dir()
    os.mkdir(run, 0o755)
    os.chmod(run, 0o755)
    node, line, caller, door = headless_door(run)
    try:
        assert os.listdir(run) == [], os.listdir(run)
        assert door.running()  # headless, and working: the caller has the menu
        err = node.read("stderr.txt").decode()
        assert err == ("tackwall: not serving the screen to attached consoles: %s is open to others "
                       "(mode 0755; it must be 0700)\n" % run), err
    finally:
        close_all(None, caller, door, line, node)
        shutil.rmtree(base, ignore_errors=True)


if __name__ == "__main__":
    sys.exit(run([
        ("attach, chat, time, shell, detach, hang-up", attach_chat_shell_detach),
        ("other users are refused", other_users_are_refused),
        ("ends remove the socket, a killed door's is replaced", ends_remove_the_socket_a_killed_door_leaves_it),
        ("the door's own terminal works alongside", the_doors_own_terminal_works_alongside),
        ("an untrusted directory is not served in", untrusted_directory_is_not_served_in),
        ("nothing found says where", nothing_found_says_where),
        ("root trusts no impostor", root_trusts_no_impostor),
        ("what a door says is only shown", what_a_door_says_is_only_shown),
        ("told status rows are kept in view", told_status_rows_are_kept_in_view),
    ]))
