"""Terminal emulation for the end-to-end tests: pyte, with what a real
terminal does where pyte falls short, and the PC colours of its cells."""
import sys

try:
    import pyte
except ImportError:  # an interpreter other than the system's: Debian's python3-pyte
    sys.path.append("/usr/lib/python3/dist-packages")
    import pyte


class FullEraseScreen(pyte.Screen):
    """An erase reaches every cell, also those never written, as on a real
    terminal (pyte by itself erases only the cells it holds)."""

    def erase_in_display(self, how=0, *args, **kwargs):
        for y in range(self.lines):
            line = self.buffer[y]
            for x in range(self.columns):
                line[x] = line[x]
        super().erase_in_display(how)


class RepeatingScreen(FullEraseScreen):
    """pyte as a real terminal behaves where pyte itself falls short: REP
    (CSI n b), which ncurses uses for runs of one character; an erase that
    reaches every cell (FullEraseScreen); bright colours 90-97 that set the
    colour and nothing else; and blink, kept in the strikethrough flag of a
    cell (nothing here draws strikethrough)."""

    last = " "

    def draw(self, data):
        if data:
            self.last = data[-1]
        super().draw(data)

    def repeat_last(self, count=1, *args, **kwargs):
        self.draw(self.last * max(count, 1))

    def select_graphic_rendition(self, *attrs, **kwargs):
        out = []
        for a in attrs:
            if 90 <= a <= 97:
                out += [38, 5, a - 90 + 8]
            elif 100 <= a <= 107:
                out += [48, 5, a - 100 + 8]
            else:
                out.append({5: 9, 25: 29}.get(a, a))
        super().select_graphic_rendition(*out)


def cells(screen, lines=None):
    """Every cell of the screen's first lines rows (all of them by default) as
    (character, foreground, background, bold, reverse), row by row."""
    count = screen.lines if lines is None else lines
    return [
        [(c.data, c.fg, c.bg, c.bold, c.reverse) for c in (screen.buffer[y][x] for x in range(screen.columns))]
        for y in range(count)
    ]


# Terminal colours (ANSI order) as PC colour numbers.
ANSI_TO_PC = [0, 4, 2, 6, 1, 5, 3, 7]
ANSI_NAMES = ["black", "red", "green", "brown", "blue", "magenta", "cyan", "white"]


def pc_colour(name, bold):
    """The PC colour a cell shows: a bold colour of eight is the bright one,
    colours 8-15 of the 256 are bright by themselves."""
    if name in ANSI_NAMES:
        return ANSI_TO_PC[ANSI_NAMES.index(name)] + (8 if bold else 0)
    if name in pyte.graphics.FG_BG_256[:16]:
        i = pyte.graphics.FG_BG_256.index(name)
        return ANSI_TO_PC[i % 8] + (8 if i >= 8 else 0) + (100 if bold else 0)
    return name


class Stream(pyte.ByteStream):
    csi = dict(pyte.ByteStream.csi, b="repeat_last")
