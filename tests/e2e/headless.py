"""A real browser for end-to-end tests: Debian's chromium, headless, driven
over its DevTools pipe (descriptors 3 and 4), so that a page is laid out at
exactly the width asked for, measured by a script run in it, and
photographed whole; and a reader for the PNG files it gives back."""
import base64
import json
import os
import shutil
import struct
import subprocess
import zlib


class Browser:
    def __init__(self, profile):
        chromium = shutil.which("chromium") or shutil.which("chromium-browser")
        assert chromium, "chromium is not on PATH"
        args = [chromium, "--headless", "--disable-gpu", "--disable-quic", "--no-first-run",
                "--disable-background-networking", "--disable-component-update", "--disable-sync",
                "--user-data-dir=" + profile, "--remote-debugging-pipe", "about:blank"]
        if os.geteuid() == 0:
            args.insert(1, "--no-sandbox")
        to_read, to_write = os.pipe()
        from_read, from_write = os.pipe()

        def as_three_and_four():
            # Copies first: either end may already be descriptor 3 or 4.
            reads, writes = os.dup(to_read), os.dup(from_write)
            os.dup2(reads, 3)
            os.dup2(writes, 4)

        self.proc = subprocess.Popen(args, stdin=subprocess.DEVNULL, stdout=subprocess.DEVNULL,
                                     stderr=subprocess.DEVNULL, pass_fds=(3, 4), preexec_fn=as_three_and_four)
        os.close(to_read)
        os.close(from_write)
        self.out, self.inp = to_write, from_read
        self.pending, self.last_id, self.events = b"", 0, []
        target = self.call("Target.createTarget", url="about:blank")["targetId"]
        self.session = self.call("Target.attachToTarget", targetId=target, flatten=True)["sessionId"]
        self.page("Page.enable")

    def _message(self):
        while b"\0" not in self.pending:
            chunk = os.read(self.inp, 1 << 16)
            assert chunk, "chromium closed its end of the pipe"
            self.pending += chunk
        message, self.pending = self.pending.split(b"\0", 1)
        return json.loads(message)

    def call(self, method, session=None, **params):
        self.last_id += 1
        message = {"id": self.last_id, "method": method, "params": params}
        if session:
            message["sessionId"] = session
        os.write(self.out, json.dumps(message).encode() + b"\0")
        while True:
            m = self._message()
            if m.get("id") == self.last_id:
                assert "error" not in m, (method, m)
                return m["result"]
            self.events.append(m)

    def page(self, method, **params):
        return self.call(method, self.session, **params)

    def _wait_for(self, event):
        while True:
            for i, m in enumerate(self.events):
                if m.get("method") == event:
                    return self.events.pop(i)
            self.events.append(self._message())

    def _viewport(self, width, height):
        self.page("Emulation.setDeviceMetricsOverride", width=width, height=height, deviceScaleFactor=1,
                  mobile=False)

    def load(self, url, width, height=800):
        """The page laid out in a window `width` CSS pixels wide."""
        self._viewport(width, height)
        self.events.clear()
        self.page("Page.navigate", url=url)
        self._wait_for("Page.loadEventFired")

    def evaluate(self, expression):
        r = self.page("Runtime.evaluate", expression=expression, returnByValue=True)
        assert "exceptionDetails" not in r, r["exceptionDetails"]
        return r["result"]["value"]

    def screenshot(self, path, width, height):
        """The page as shown in a window width x height, one pixel a CSS pixel."""
        self._viewport(width, height)
        data = self.page("Page.captureScreenshot", format="png")["data"]
        with open(path, "wb") as f:
            f.write(base64.b64decode(data))

    def close(self):
        os.close(self.out)
        try:
            self.proc.wait(timeout=15)
        except subprocess.TimeoutExpired:
            self.proc.kill()
            self.proc.wait()
        os.close(self.inp)


class Png:
    """An 8-bit RGB or RGBA PNG file's pixels: at(x, y) is (r, g, b)."""

    def __init__(self, path):
        with open(path, "rb") as f:
            data = f.read()
        assert data[:8] == b"\x89PNG\r\n\x1a\n", path
        at, chunks = 8, []
        while at < len(data):
            length, kind = struct.unpack(">I4s", data[at:at + 8])
            body = data[at + 8:at + 8 + length]
            if kind == b"IHDR":
                self.width, self.height, depth, colour_type, _, _, interlace = struct.unpack(">IIBBBBB", body)
                assert depth == 8 and colour_type in (2, 6) and interlace == 0, (depth, colour_type, interlace)
                self.bpp = 3 if colour_type == 2 else 4
            elif kind == b"IDAT":
                chunks.append(body)
            at += 12 + length
        raw = zlib.decompress(b"".join(chunks))
        stride, bpp = self.width * self.bpp, self.bpp
        self.rows, above = [], bytearray(stride)
        for y in range(self.height):
            start = y * (stride + 1)
            kind, line = raw[start], bytearray(raw[start + 1:start + 1 + stride])
            for i in range(stride):
                left = line[i - bpp] if i >= bpp else 0
                up, up_left = above[i], (above[i - bpp] if i >= bpp else 0)
                if kind == 1:
                    line[i] = (line[i] + left) & 255
                elif kind == 2:
                    line[i] = (line[i] + up) & 255
                elif kind == 3:
                    line[i] = (line[i] + (left + up) // 2) & 255
                elif kind == 4:
                    p = left + up - up_left
                    pa, pb, pc = abs(p - left), abs(p - up), abs(p - up_left)
                    line[i] = (line[i] + (left if pa <= pb and pa <= pc else up if pb <= pc else up_left)) & 255
            self.rows.append(line)
            above = line

    def at(self, x, y):
        i = x * self.bpp
        return tuple(self.rows[y][i:i + 3])
