#!/usr/bin/env python3
"""The guide's recipes, word for word: each door line of "Recipes for Linux
BBSes" read out of the guide (and each wrapper, unit and inetd line out of
examples/), started as its BBS starts it, with a caller at the other end who
reaches the title and the main menu and leaves; then the drop file as the
BBS finds it afterwards.

The test plays each BBS's part as the recipe describes it: the directory it
starts the door in, the drop file it writes, the descriptors it hands over
and the variables it sets. Synchronet: its stdio line on a pty, its socket
line and its %H line on a socket without telnet, DOOR32.SYS with comm type 2
in the node directory and SBBSNNUM. ENiGMA½: the door's menu entry, its
wrapper connecting to the port ENiGMA½ listens on. WWIV: chains started in
WWIV's own directory with WWIV_INSTANCE set, DOOR.SYS under e/<node>/temp
naming port 0; the %H line with the raw telnet socket of a real telnet
client, the STDIO line on a pty with a UTF-8 terminal. With no BBS:
caller.sh under systemd-socket-activate as the units say, as inetd runs it,
and under socat, each with a real telnet client; then the wall tools' cron
line. A recipe edited without this test fails here."""
import os
import re
import shutil
import socket
import subprocess
import sys
import time

sys.path.insert(0, os.path.dirname(os.path.abspath(__file__)))
from doorline import DOOR_SYS, Caller, door_sys_written_back, minute_now, run, sized_pty  # noqa: E402
import recipebook as rb  # noqa: E402
from tmuxterm import Terminal  # noqa: E402

BINARY = os.path.abspath(sys.argv[1])
TELNET = shutil.which("inetutils-telnet") or shutil.which("telnet")
BOX = "\u2554"  # the title's top left corner, as the caller's terminal shows it
BBS_NAME = "My BBS"  # door.cfg line 2 in the guide


class PaneCaller:
    """A real telnet client in tmux as the caller."""

    def __init__(self, port, cwd):
        assert TELNET, "no telnet client installed"
        self.term = Terminal("%s 127.0.0.1 %d" % (TELNET, port), cwd)

    def wait_for(self, text, row=None, timeout=10.0):
        self.term.wait_for(text, row=row, timeout=timeout)

    def row(self, r):
        return self.term.row(r)

    def enter(self):
        self.term.keys("Enter")

    def key(self, k):
        self.term.keys(k)

    def cursor(self):
        y, x = self.term._tmux("display-message", "-p", "-t", "0", "#{cursor_y} #{cursor_x}").decode().split()
        return int(y) + 1, int(x) + 1

    def close(self):
        self.term.close()


class LineCaller:
    """The caller's terminal emulator on a descriptor (doorline.Caller)."""

    def __init__(self, fd, **kw):
        self.c = Caller(fd, fd, **kw)

    def wait_for(self, text, row=None, timeout=10.0):
        self.c.wait_for(text, row=row, timeout=timeout)

    def row(self, r):
        return self.c.row(r)

    def enter(self):
        self.c.send(b"\r")

    def key(self, k):
        self.c.send(k.encode())

    def cursor(self):
        return self.c.cells()[1]

    def close(self):
        self.c.stop()


def wait_cursor(caller, row, col, timeout=10.0):
    end = time.monotonic() + timeout
    while caller.cursor() != (row, col):
        assert time.monotonic() < end, "the cursor never came to %d,%d: %r" % (row, col, caller.cursor())
        time.sleep(0.02)


def visit(caller):
    """The title, the main menu, Q and the goodbye, as any caller sees them."""
    caller.wait_for("Put it on the Tackwall!", row=16, timeout=15)
    caller.wait_for("Press (ENTER) to Continue", row=23)
    assert BOX in caller.row(6), caller.row(6)  # the title's box, in the caller's own character set
    caller.enter()
    caller.wait_for("Make your selection: [ ]", row=17)
    caller.wait_for("M a i n  M e n u", row=7)
    # The menu throws away what was typed while it was drawn: the caller
    # types once its cursor is at the choice's cell.
    wait_cursor(caller, 17, 51)
    caller.key("q")
    caller.wait_for("Thank you for playing!", row=9)
    caller.enter()
    caller.wait_for("Please wait while %s reloads." % BBS_NAME, timeout=15)


class Started:
    """A recipe's command started as its BBS starts it, as the BBS's user;
    standard error into a file, unless the BBS gives it elsewhere."""

    def __init__(self, machine, argv, cwd, env, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=None,
                 pass_fds=()):
        self.err_path = os.path.join(machine.root, "stderr-%d.txt" % id(self))
        self._err = open(self.err_path, "wb")
        base = {"PATH": "/usr/bin:/bin", "HOME": "/", "LANG": "C", "TACKWALL_RUN": machine.run}
        base.update(env)
        self.started_minute = minute_now()
        self.proc = subprocess.Popen(rb.as_bbs_user(argv), cwd=cwd, env=base, stdin=stdin, stdout=stdout,
                                     stderr=self._err if stderr is None else stderr, pass_fds=pass_fds)

    def wait(self, timeout=15):
        return self.proc.wait(timeout)

    def stderr(self):
        with open(self.err_path, "rb") as f:
            return f.read()

    def minutes(self):
        return {0, (minute_now() - self.started_minute) % 1440}

    def close(self):
        if self.proc.poll() is None:
            self.proc.kill()
            self.proc.wait(5)
        self._err.close()


def door_ended_cleanly(machine, door_dir, started=None):
    """No error logged in the door's directory, the screen served in the run
    directory of the BBS's environment; with started, the door's own exit
    code and nothing on its standard error."""
    assert not os.path.exists(machine.here(door_dir + "/DFRAME.ERR")), machine.read(door_dir + "/DFRAME.ERR")
    assert os.path.isdir(machine.run)  # the door served its screen where the BBS's environment said
    if started:
        assert started.wait() == 0
        assert started.stderr() == b"", started.stderr()


def connection():
    """A loopback TCP connection: (the BBS's end, the caller's end)."""
    with socket.create_server(("127.0.0.1", 0)) as server:
        caller = socket.create_connection(server.getsockname())
        bbs, _ = server.accept()
    return bbs, caller


def telnet_connection(cwd):
    """A real telnet client connected to a socket the BBS accepted: (the
    BBS's end, the client)."""
    with socket.create_server(("127.0.0.1", 0)) as server:
        client = PaneCaller(server.getsockname()[1], cwd)
        server.settimeout(10)
        bbs, _ = server.accept()
    return bbs, client


# --- Synchronet ---------------------------------------------------------

SYNC_START = "/sbbs/xtrn/tackwall"
SYNC_NODE = "/sbbs/node1"


def synchronet_lines():
    """The Synchronet section's door lines: {"stdio", "socket", "%H"}."""
    text = rb.section("### Synchronet")
    lines = [x for x in rb.command_lines(text) if x.startswith(rb.PROGRAM) or x.startswith("/usr/bin/env ")]
    kinds = {}
    for x in lines:
        kinds["%H" if "%H" in x else "stdio" if " /FD" in x else "socket"] = x
    assert len(kinds) == len(lines) == 3, lines
    for field, answer in (("Start-up Directory", "`%s`" % SYNC_START), ("Native Executable", "Yes"),
                          ("Echo Keyboard Input", "No"), ("WWIV Color Codes", "No"),
                          ("Translate Character Set", "Yes"), ("Lowercase Filename", "Yes")):
        assert re.search(r"^\| %s \| %s" % (re.escape(field), re.escape(answer)), text, re.M), field
    return kinds, text


def synchronet(kind):
    def test():
        kinds, text = synchronet_lines()
        line = kinds[kind]
        # Synchronet cuts a command line at 100 characters, with the node
        # directory put in.
        assert len(line) <= 100 and len(line.replace("%n", SYNC_NODE + "/")) <= 100, line
        m = rb.Machine(BINARY)
        m.door_directory(SYNC_START, rb.door_cfg(text, "door32.sys"))
        m.mkdir("/sbbs/ctrl")
        m.mkdir(SYNC_NODE)
        bbs_end = caller_end = slave = None
        caller = started = None
        try:
            if kind == "stdio":
                master, slave = sized_pty()
                handle = 7  # Synchronet's own socket, not open in the door
            else:
                bbs_end, caller_end = connection()
                handle = bbs_end.fileno()
            drop = "2\r\n%d\r\n38400\r\nSynchronet 3.22a\r\n5\r\nJane Caller\r\nJane\r\n50\r\n60\r\n1\r\n1\r\n" % handle
            m.write(SYNC_NODE + "/door32.sys", drop)
            m.hand_over()
            argv = [m.localize(a) for a in rb.split(line, {"%n": SYNC_NODE + "/", "%H": str(handle)})]
            env = {"SBBSNNUM": "1", "SBBSNODE": m.here(SYNC_NODE + "/"), "SBBSCTRL": m.here("/sbbs/ctrl/")}
            if kind == "stdio":
                started = Started(m, argv, m.here(SYNC_START), env, slave, slave, slave)
                os.close(slave)
                slave = None
                caller = LineCaller(master, answering=True)
            else:
                started = Started(m, argv, m.here(SYNC_START), env, pass_fds=(handle,))
                bbs_end.close()
                bbs_end = None
                caller = LineCaller(caller_end.fileno(), answering=True)
            visit(caller)
            door_ended_cleanly(m, SYNC_START, started)
            # Telnet is Synchronet's: nothing of it from the door.
            assert b"\xff" not in caller.c.since(0), caller.c.since(0)[:120]
            # DOOR32.SYS is never written back: the node directory as the BBS left it.
            assert os.listdir(m.here(SYNC_NODE)) == ["door32.sys"], os.listdir(m.here(SYNC_NODE))
            assert m.read(SYNC_NODE + "/door32.sys") == drop.encode()
            return line
        finally:
            if caller:
                caller.close()
            if started:
                started.close()
            for s in (bbs_end, caller_end):
                if s:
                    s.close()
            if kind == "stdio":
                os.close(master)
                if slave is not None:
                    os.close(slave)
            m.close()
    return test


# --- ENiGMA½ ------------------------------------------------------------

DOOR_DIR = "/srv/tackwall"


def drop_cfg():
    """The door.cfg of the recipes that give --drop: its line 1 is not a drop file."""
    cfg = rb.door_cfg(rb.intro("## Recipes for Linux BBSes"), "--drop")
    assert cfg[1] == BBS_NAME, cfg
    return cfg


def enigma_entry():
    text = rb.section("### ENiGMA\u00bd")
    blocks = rb.code_blocks(text)
    door = rb.one([b for b in blocks if "module: abracadabra" in "\n".join(b)], "abracadabra entry")
    key = door[0].split(":")[0]
    config = {f: rb.hjson_field(door, f) for f in ("name", "dropFileType", "cmd", "args", "io")}
    assert config["io"] == "socket" and config["name"], config
    menu = rb.one([b for b in blocks if any("action: @menu:" in x for x in b)], "menu command")
    assert rb.hjson_field(menu, "action") == "@menu:" + key, (menu, key)
    idle = rb.one([b for b in blocks if any("idleLogoutSeconds" in x for x in b)], "idle setting")
    assert int(rb.hjson_field(idle, "idleLogoutSeconds")) > 300, idle  # above the door's idle time-out
    assert "users.idleLogoutSeconds" in text
    return config


def enigma():
    config = enigma_entry()
    assert config["dropFileType"] == "DOOR32", config
    m = rb.Machine(BINARY)
    m.door_directory(DOOR_DIR, drop_cfg())
    cmd = m.wrapper(os.path.basename(config["cmd"]), DOOR_DIR)
    assert cmd == m.here(config["cmd"]), (cmd, config["cmd"])
    drop_path = "/opt/enigma-bbs/drop/node1/DOOR32.SYS"
    drop = "2\r\n0\r\n38400\r\nENiGMA 1/2\r\n5\r\nJane Caller\r\nJane\r\n50\r\n60\r\n1\r\n1\r\n"
    m.write(drop_path, drop)
    m.hand_over()
    server = socket.create_server(("127.0.0.1", 0))
    caller = started = caller_end = None
    try:
        codes = {"{srvPort}": str(server.getsockname()[1]), "{dropFilePath}": m.here(drop_path)}
        args = [rb.split(a, codes)[0] for a in rb.args_list(config["args"])]
        # ENiGMA½ starts cmd in the directory that holds it.
        started = Started(m, [cmd, *args], os.path.dirname(cmd), {})
        server.settimeout(10)
        caller_end, _ = server.accept()
        caller = LineCaller(caller_end.fileno(), answering=True)
        visit(caller)
        door_ended_cleanly(m, DOOR_DIR, started)
        assert m.read(drop_path) == drop.encode()
        return "%s %s" % (config["cmd"], " ".join(rb.args_list(config["args"])))
    finally:
        if caller:
            caller.close()
        if started:
            started.close()
        if caller_end:
            caller_end.close()
        server.close()
        m.close()


# --- WWIV ---------------------------------------------------------------

WWIV_ROOT = "/home/wwiv"
WWIV_DROP = WWIV_ROOT + "/e/1/temp/DOOR.SYS"
# DOOR.SYS as WWIV writes it: port 0 in line 1, as for a local caller.
WWIV_DOOR_SYS = ["COM0:"] + DOOR_SYS[1:]


def wwiv_lines():
    text = rb.section("### WWIV")
    lines = {}
    for mode in ("DOOR32 (Socket)", "STDIO"):
        lines[mode] = rb.one(rb.command_lines(rb.bullet(text, '- Exec Mode "%s"' % mode)), mode)
    assert "//CE" in text and "WWIV_INSTANCE" in text and "e/<node>/temp/" in text
    return lines


def wwiv(mode):
    def test():
        line = wwiv_lines()[mode]
        m = rb.Machine(BINARY)
        m.door_directory(DOOR_DIR, drop_cfg())
        script = rb.split(line, {})[0]
        assert os.path.dirname(script) == DOOR_DIR, line
        m.wrapper(os.path.basename(script), DOOR_DIR)
        m.mkdir(WWIV_ROOT)
        m.write(WWIV_DROP, "".join(x + "\r\n" for x in WWIV_DOOR_SYS))
        m.hand_over()
        env = {"WWIV_INSTANCE": "1"}
        caller = started = bbs_end = master = None
        try:
            if mode == "STDIO":
                master, slave = sized_pty()
                argv = [m.localize(a) for a in rb.split(line, {"%R": WWIV_DROP})]
                started = Started(m, argv, m.here(WWIV_ROOT), env, slave, slave, slave)
                os.close(slave)
                # A UTF-8 terminal that answers the door's questions itself.
                caller = LineCaller(master, answering=False, charset="utf-8", reports=True)
            else:
                bbs_end, caller = telnet_connection(m.root)
                k = bbs_end.fileno()
                argv = [m.localize(a) for a in rb.split(line, {"%H": str(k), "%R": WWIV_DROP})]
                started = Started(m, argv, m.here(WWIV_ROOT), env, pass_fds=(k,))
                bbs_end.close()
                bbs_end = None
            visit(caller)
            door_ended_cleanly(m, DOOR_DIR, started)
            # Written back where WWIV wrote it, with the port it had.
            got = m.read(WWIV_DROP)
            assert got in {door_sys_written_back(WWIV_DOOR_SYS, n) for n in started.minutes()}, got
            return line
        finally:
            if caller:
                caller.close()
            if started:
                started.close()
            if bbs_end:
                bbs_end.close()
            if master is not None:
                os.close(master)
            m.close()
    return test


# --- No BBS: systemd, inetd, socat --------------------------------------

def guest_directory(m):
    """The door's directory as the guide's set-up makes it: caller.sh, the
    examples' SETUP.DAT and the door.cfg of the recipes."""
    m.door_directory(DOOR_DIR, drop_cfg())
    m.wrapper("caller.sh", DOOR_DIR)
    m.hand_over()


def caller_cleaned_up(m, timeout=5.0):
    """caller.sh's private directory goes once the door has ended."""
    end = time.monotonic() + timeout
    while os.listdir(m.tmp):
        assert time.monotonic() < end, os.listdir(m.tmp)
        time.sleep(0.02)


def cron_line():
    """The wall tools' cron command, run in the door's directory as the
    door's user: all is well after a session, so it prints nothing."""
    block = rb.one([b for b in rb.code_blocks(rb.section("## The wall tools")) if "--wall check" in "\n".join(b)],
                   "cron line")
    entry = [x for x in block if not x.startswith("#")]
    fields = rb.one(entry, "cron entry").split(None, 5)
    assert fields[5].startswith("cd %s && %s --wall" % (DOOR_DIR, rb.PROGRAM)), fields
    return fields[5]


def run_cron(m):
    command = cron_line()
    done = subprocess.run(rb.as_bbs_user(["/bin/sh", "-c", m.localize(command)]), cwd="/", capture_output=True,
                          env={"PATH": "/usr/bin:/bin", "HOME": "/"}, timeout=30)
    assert (done.returncode, done.stdout, done.stderr) == (0, b"", b""), done


def systemd():
    socket_unit, service = rb.unit("tackwall.socket"), rb.unit("tackwall@.service")
    assert socket_unit["Accept"] == ["yes"], socket_unit
    listen = rb.one(socket_unit["ListenStream"], "ListenStream")
    assert listen.isdigit() and "`ListenStream=%s`" % listen in rb.section("### inetd, systemd or socat, with no BBS")
    assert service["StandardInput"] == ["socket"] and service["StandardError"] == ["journal"], service
    assert rb.one(service["User"], "User") != "root"
    m = rb.Machine(BINARY)
    guest_directory(m)
    port = rb.free_port()
    argv = ["systemd-socket-activate", "--accept", "--inetd", "-l", "127.0.0.1:%d" % port]
    for e in service.get("Environment", []):
        argv += ["-E", e]
    # The wrapper makes its directory in TMPDIR, and the door serves its
    # screen in TACKWALL_RUN: here both are the test's own.
    argv += ["-E", "TMPDIR=" + m.tmp, "-E", "TACKWALL_RUN=" + m.run]
    argv += rb.as_bbs_user(rb.split(m.localize(rb.one(service["ExecStart"], "ExecStart")), {}))
    assert shutil.which(argv[0]), "systemd-socket-activate (Debian package systemd) is not installed"
    log = open(os.path.join(m.root, "activate.log"), "wb")
    activate = subprocess.Popen(argv, cwd="/", stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL, stderr=log)
    caller = None
    try:
        rb.wait_listening(port)
        caller = PaneCaller(port, m.root)
        visit(caller)
        said = rb.file_when_it_holds(log.name, "died with code")
        assert re.search(r"^Child \d+ died with code 0$", said, re.M), said
        assert "tackwall:" not in said, said  # nothing from the door on the journal's side
        door_ended_cleanly(m, DOOR_DIR)
        caller_cleaned_up(m)
        run_cron(m)
        return "ListenStream=%s, Accept=yes" % listen
    finally:
        if caller:
            caller.close()
        activate.kill()
        activate.wait(5)
        log.close()
        m.close()


def inetd():
    entry = rb.one([x for x in rb.example("inetd.conf").splitlines() if x.strip() and not x.startswith("#")],
                   "inetd.conf line")
    fields = entry.split()
    service, kind, proto, wait, user, server = fields[:6]
    assert (kind, proto, wait) == ("stream", "tcp", "nowait") and user != "root", fields
    assert socket.getservbyname(service, "tcp") > 0, service
    # The guide shows the same line.
    guide = rb.section("### inetd, systemd or socat, with no BBS")
    assert any(x.split() == fields for x in rb.command_lines(guide)), fields
    m = rb.Machine(BINARY)
    guest_directory(m)
    bbs_end, caller = telnet_connection(m.root)
    started = None
    try:
        # As inetd runs a nowait server: the connection as standard input,
        # output and error, the program with the line's arguments.
        started = Started(m, [m.localize(server), *fields[7:]], "/", {"TMPDIR": m.tmp}, bbs_end, bbs_end, bbs_end)
        bbs_end.close()
        bbs_end = None
        visit(caller)
        assert started.wait() == 0
        door_ended_cleanly(m, DOOR_DIR)
        caller_cleaned_up(m)
        return entry
    finally:
        caller.close()
        if started:
            started.close()
        if bbs_end:
            bbs_end.close()
        m.close()


def inetd_failure():
    """caller.sh failing under inetd (here: no TMPDIR to make its directory
    in) says nothing of it on the caller's connection, standard error
    included, and hangs up."""
    server = rb.one([x for x in rb.example("inetd.conf").splitlines() if x.strip() and not x.startswith("#")],
                    "inetd.conf line").split()[5]
    m = rb.Machine(BINARY)
    guest_directory(m)
    bbs_end, caller_end = socket.socketpair()
    started = None
    try:
        missing = os.path.join(m.tmp, "gone")
        started = Started(m, [m.localize(server)], "/", {"TMPDIR": missing}, bbs_end, bbs_end, bbs_end)
        bbs_end.close()
        bbs_end = None
        assert started.wait() != 0
        caller_end.settimeout(5)
        got = b""
        while True:
            piece = caller_end.recv(4096)
            if not piece:
                break
            got += piece
        assert got == b"", got
        return "exit %d, nothing sent" % started.wait()
    finally:
        if started:
            started.close()
        for s in (bbs_end, caller_end):
            if s:
                s.close()
        m.close()


def socat():
    guide = rb.section("### inetd, systemd or socat, with no BBS")
    line = rb.one([x for x in rb.command_lines(guide) if " socat " in x or x.startswith("socat ")], "socat line")
    words = rb.split(line, {})
    assert words[:3] == ["sudo", "-u", "bbs"], words
    words = words[3:]
    assert shutil.which(words[0]), "socat is not installed"
    m = rb.Machine(BINARY)
    guest_directory(m)
    port = rb.free_port()
    # The listening address on a free loopback port; the rest as written.
    listen = re.sub(r"^TCP-LISTEN:\d+", "TCP-LISTEN:%d" % port, words[1]) + ",bind=127.0.0.1"
    assert listen != words[1] + ",bind=127.0.0.1", words[1]
    relay = Started(m, [words[0], listen, *(m.localize(w) for w in words[2:])], "/", {"TMPDIR": m.tmp})
    caller = None
    try:
        rb.wait_listening(port)
        caller = PaneCaller(port, m.root)
        visit(caller)
        end = time.monotonic() + 10
        while subprocess.run(["pgrep", "-P", str(relay.proc.pid)], capture_output=True).returncode == 0:
            assert time.monotonic() < end, "the connection's socat is still running"
            time.sleep(0.02)
        door_ended_cleanly(m, DOOR_DIR)
        caller_cleaned_up(m)
        assert relay.stderr() == b"", relay.stderr()
        return line
    finally:
        if caller:
            caller.close()
        relay.close()
        m.close()


def paths():
    """Every program path of the recipes and the wall tools is the
    package's; the examples they name are shipped."""
    text = rb.section("## Recipes for Linux BBSes") + rb.section("## The wall tools")
    code = "\n".join("\n".join(b) for b in rb.code_blocks(text))
    named = set(re.findall(r"/[\w/]*bin/tackwall\b", code))
    assert named == {rb.PROGRAM}, named
    assert "/usr/local/" not in code
    # The source install's paths are said once, in the text.
    assert "`/usr/local/bin/tackwall`" in rb.intro("## Recipes for Linux BBSes")
    for name in re.findall(r"`([\w@.-]+\.(?:sh|socket|service|conf))`", text):
        assert os.path.exists(os.path.join(rb.EXAMPLES, name)), name
    return "%d examples named" % len(set(re.findall(r"`([\w@.-]+\.(?:sh|socket|service|conf))`", text)))


if __name__ == "__main__":
    sys.exit(run([
        ("the recipes' paths", paths),
        ("Synchronet, I/O Method Standard", synchronet("stdio")),
        ("Synchronet, I/O Method Socket", synchronet("socket")),
        ("Synchronet, the socket as %H", synchronet("%H")),
        ("ENiGMA\u00bd, io: socket", enigma),
        ("WWIV, Exec Mode DOOR32 (Socket)", wwiv("DOOR32 (Socket)")),
        ("WWIV, Exec Mode STDIO", wwiv("STDIO")),
        ("systemd socket unit", systemd),
        ("inetd", inetd),
        ("inetd, caller.sh failing", inetd_failure),
        ("socat", socat),
    ]))
