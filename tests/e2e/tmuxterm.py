"""A real terminal for end-to-end tests, 80 x 25 unless asked otherwise: tmux
on a private server."""
import itertools
import os
import shutil
import subprocess
import tempfile
import time

import pyte

_servers = itertools.count(int(time.monotonic() * 1000) % 100000)


class Terminal:
    def __init__(self, command, cwd, env=None, rows=25):
        self.rows = rows
        # A server of its own, also for terminals opened at once on threads,
        # on a socket in a scratch directory of its own; a door started in
        # it serves its screen there too, unless told where.
        self.scratch = tempfile.mkdtemp(prefix="tackwall-tmux-")
        self.sock = os.path.join(self.scratch, "tmux-%d" % next(_servers))
        full_env = dict(os.environ)
        full_env["TACKWALL_RUN"] = os.path.join(self.scratch, "run")
        full_env.update(env or {})
        full_env["TERM"] = "screen"
        self._tmux("new-session", "-d", "-x", "80", "-y", str(rows), "-c", cwd, command, env=full_env)
        self._tmux("set-option", "-g", "remain-on-exit", "on")

    def _tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-S", self.sock, *args], check=True, capture_output=True, env=env).stdout

    def keys(self, *keys):
        self._tmux("send-keys", "-t", "0", *keys)

    def screen(self):
        """The pane as a pyte screen: characters and colours by cell."""
        raw = self._tmux("capture-pane", "-p", "-e", "-t", "0").decode("utf-8", "replace")
        scr = pyte.Screen(80, self.rows)
        stream = pyte.Stream(scr)
        stream.feed(raw.replace("\n", "\r\n").rstrip("\r\n"))
        return scr

    def row(self, r):
        scr = self.screen()
        return "".join(scr.buffer[r - 1][c].data for c in range(80))

    def wait_for(self, text, row=None, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            scr = self.screen()
            rows = range(1, self.rows + 1) if row is None else [row]
            for r in rows:
                if text in "".join(scr.buffer[r - 1][c].data for c in range(80)):
                    return scr
            time.sleep(0.05)
        raise AssertionError("never saw %r; screen:\n%s" % (text, "\n".join(self.screen().display)))

    def close(self):
        subprocess.run(["tmux", "-S", self.sock, "kill-server"], capture_output=True)
        shutil.rmtree(self.scratch, ignore_errors=True)


def file_when_whole(path, timeout=15.0):
    """The text of a file a shell writes after the command in the terminal
    has ended (rc, stty.txt), once it is there and ends its last line."""
    end = time.monotonic() + timeout
    while time.monotonic() < end:
        if os.path.exists(path):
            with open(path) as f:
                text = f.read()
            if text.endswith("\n"):
                return text
        time.sleep(0.05)
    raise AssertionError("no %s" % path)


def workdir(setup_from):
    d = tempfile.mkdtemp(prefix="tackwall-e2e-")
    shutil.copy(os.path.join(setup_from, "SETUP.DAT"), d)
    return d
