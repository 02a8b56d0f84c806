"""The guide's recipes as a BBS machine would carry them out: the command
lines, configuration blocks and start-up files read from the sysop guide
and from examples/, and a machine of the BBS's own in a directory, where the
guide's paths (/sbbs, /srv, /home/wwiv, ...) lie and /usr/bin/tackwall is
the program under test."""
import atexit
import json
import os
import re
import shlex
import shutil
import socket
import tempfile
import time

SOURCE = os.path.dirname(os.path.dirname(os.path.dirname(os.path.abspath(__file__))))
GUIDE = os.path.join(SOURCE, "docs", "sysop-guide.md")
EXAMPLES = os.path.join(SOURCE, "examples")
PROGRAM = "/usr/bin/tackwall"  # where the package puts the door, as every recipe names it
BBS_UID = 65534  # the user the BBS runs its doors as, when the tests run as root


def guide_text():
    with open(GUIDE, encoding="utf-8") as f:
        return f.read()


def section(heading):
    """The guide's text under a heading ("## Recipes for Linux BBSes",
    "### WWIV"), up to the next heading of its level or above."""
    text = guide_text()
    level = heading.split(" ")[0]
    at = text.index("\n" + heading + "\n")
    rest = text[at + len(heading) + 2:]
    ends = [m.start() for m in re.finditer(r"^#{1,%d} " % len(level), rest, re.M)]
    return rest[:ends[0]] if ends else rest


def intro(heading):
    """A section's own text, before its first subheading."""
    text = section(heading)
    m = re.search(r"^#+ ", text, re.M)
    return text[:m.start()] if m else text


def code_blocks(text):
    """The indented code blocks of a piece of Markdown, each as its lines
    with the indentation taken off."""
    blocks, current = [], []

    def flush():
        while current and not current[-1].strip():
            current.pop()
        if current:
            indent = min(len(x) - len(x.lstrip()) for x in current if x.strip())
            blocks.append([x[indent:] for x in current])
        current.clear()

    for line in text.split("\n"):
        if line.startswith("    ") or (current and not line.strip()):
            current.append(line)
        else:
            flush()
    flush()
    return blocks


def one(items, what):
    assert len(items) == 1, "the guide should have one %s, has %r" % (what, items)
    return items[0]


def command_lines(text):
    """The one-line code blocks of a text: the command lines it shows."""
    return [b[0] for b in code_blocks(text) if len(b) == 1]


def door_cfg(text, first_line_has):
    """The four-line door.cfg block whose line 1 holds first_line_has."""
    return one([b for b in code_blocks(text) if len(b) == 4 and first_line_has in b[0]], "door.cfg for " + first_line_has)


def bullet(text, starts):
    """The list item of text that starts with starts, continuation and code included."""
    items = re.split(r"^(?=- )", text, flags=re.M)
    return one([i for i in items if i.startswith(starts)], "item " + starts)


def hjson_field(block, name):
    """The value of name: in an hjson block as the guide writes one."""
    return one([line.split(":", 1)[1].strip() for line in block if line.strip().startswith(name + ":")], name)


def example(name):
    with open(os.path.join(EXAMPLES, name), encoding="utf-8") as f:
        return f.read()


def unit(name):
    """A systemd unit of the examples: {setting: [values]} over all its sections."""
    out = {}
    for line in example(name).splitlines():
        line = line.strip()
        if line and not line.startswith(("#", ";", "[")):
            key, value = line.split("=", 1)
            out.setdefault(key.strip(), []).append(value.strip())
    return out


def free_port():
    with socket.create_server(("127.0.0.1", 0)) as s:
        return s.getsockname()[1]


def wait_listening(port, timeout=10.0):
    """Waits until something listens on the loopback TCP port (as
    /proc/net/tcp shows it: no connection is made to find out)."""
    wanted = ":%04X" % port
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        with open("/proc/net/tcp") as f:
            for row in f.read().splitlines()[1:]:
                fields = row.split()
                if fields[1].endswith(wanted) and fields[3] == "0A":
                    return
        time.sleep(0.02)
    raise AssertionError("nothing listens on port %d" % port)


def file_when_it_holds(path, text, timeout=10.0):
    """A file's text, once it holds text."""
    end = time.monotonic() + timeout
    while True:
        with open(path, "rb") as f:
            got = f.read().decode("utf-8", "replace")
        if text in got:
            return got
        assert time.monotonic() < end, "%s never held %r: %r" % (path, text, got)
        time.sleep(0.02)


class Machine:
    """The BBS's machine in a directory of its own: every absolute path of a
    recipe but the program's and the system's own (/usr/bin/env, /bin/sh)
    lies under root."""

    ROOTS = ("/sbbs/", "/srv/", "/home/wwiv", "/opt/enigma-bbs/")

    def __init__(self, binary):
        self.binary = binary
        self.root = tempfile.mkdtemp(prefix="tackwall-recipe-")
        atexit.register(self.close)  # also when a test fails before its own clean-up
        self.tmp = self.mkdir("/tmp")  # TMPDIR of the door's wrappers
        # Where the doors serve their screens (TACKWALL_RUN): the door makes it.
        self.run = os.path.join(self.root, "run")

    def here(self, path):
        """Where a path of the recipes is on this machine."""
        if path == PROGRAM:
            return self.binary
        assert path.startswith(self.ROOTS) or path == "/tmp", path
        return self.root + path

    def localize(self, text):
        """A recipe's text with its paths as they are on this machine."""
        text = re.sub(r"(?<![\w./-])%s(?![\w.-])" % re.escape(PROGRAM), lambda m: self.binary, text)
        roots = "|".join(re.escape(r) for r in self.ROOTS)
        return re.sub(r"(?<![\w./-])(%s)" % roots, lambda m: self.root + m.group(1), text)

    def mkdir(self, path):
        d = self.root + path
        os.makedirs(d, exist_ok=True)
        return d

    def write(self, path, data, mode=0o644):
        full = self.here(path)
        os.makedirs(os.path.dirname(full), exist_ok=True)
        with open(full, "wb") as f:
            f.write(data if isinstance(data, bytes) else data.encode())
        os.chmod(full, mode)
        return full

    def read(self, path):
        with open(self.here(path), "rb") as f:
            return f.read()

    def door_directory(self, path, cfg_lines):
        """The door's directory as the guide sets it up: the examples'
        SETUP.DAT and the guide's door.cfg (written with an editor's LF)."""
        self.mkdir(path)
        shutil.copy(os.path.join(EXAMPLES, "SETUP.DAT"), self.here(path + "/SETUP.DAT"))
        self.write(path + "/door.cfg", "".join(self.localize(x) + "\n" for x in cfg_lines))

    def wrapper(self, name, into):
        """An example script copied into a directory and its paths set, as
        the guide says to; the script's path."""
        text = example(name)
        for path in (PROGRAM, "/srv/tackwall"):
            assert re.search(r"^\w+=%s$" % re.escape(path), text, re.M), (name, path)
        return self.write(into + "/" + name, self.localize(text), 0o755)

    def hand_over(self):
        """Everything the BBS made is its doors' user's: when the tests run
        as root, that user is nobody."""
        if os.geteuid() != 0:
            return
        for d, dirs, files in os.walk(self.root):
            for name in [d] + [os.path.join(d, x) for x in dirs + files]:
                os.chown(name, BBS_UID, BBS_UID)

    def close(self):
        shutil.rmtree(self.root, ignore_errors=True)


def as_bbs_user(argv):
    """argv run as the user the BBS runs its doors as: nobody when the tests
    run as root, the tests' own user otherwise."""
    if os.geteuid() != 0:
        return list(argv)
    return ["setpriv", "--reuid=%d" % BBS_UID, "--regid=%d" % BBS_UID, "--clear-groups", *argv]


def split(line, codes):
    """A command line as a BBS runs it: its codes (%H, %R, %n, ...) put in,
    then split at blanks into the program and its arguments."""
    for code, value in codes.items():
        line = line.replace(code, value)
    return shlex.split(line)


def args_list(value):
    """An hjson array of strings as the guide writes one."""
    return json.loads(value)
