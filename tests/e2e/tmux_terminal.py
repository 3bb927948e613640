"""A program run in a real terminal (a tmux pane) and read back as a
person sees it: the text of each row, the colours and blink of each cell,
and the cursor."""

import os
import re
import shlex
import shutil
import subprocess
import sys
import tempfile
import time

from pty_session import children, scaled_clock

SKIP = 77  # ctest counts this exit status as skipped

# ANSI colour index to text-mode colour: blue and red bits swap.
def _text_mode(ansi):
    m = ansi & 7
    return ((m & 2) | ((m & 1) << 2) | ((m & 4) >> 2)) + (ansi & 8)

_PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
            0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
_SGR = re.compile(r"\x1b\[([0-9;:]*)m")
_CUBE = (0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF)


def _entry_colour(n):
    """The text-mode colour that entry n (16-255) of the 256-colour palette
    stands for: the one within 10 of it on each channel, else -1."""
    if n >= 232:
        rgb = (8 + 10 * (n - 232),) * 3
    else:
        rgb = (_CUBE[(n - 16) // 36], _CUBE[(n - 16) // 6 % 6], _CUBE[(n - 16) % 6])
    for colour, want in enumerate(_PALETTE):
        if all(abs(c - (want >> s & 0xFF)) <= 10 for c, s in zip(rgb, (16, 8, 0))):
            return colour
    return -1


def require_tmux():
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped (apt-get install tmux)")
        sys.exit(SKIP)


def clock_preload(scale):
    """The variables that run a program's clock `scale` times fast, as shell
    assignments; none for the real clock."""
    if scale == 1:
        return ""
    environment = scaled_clock(scale)
    if not environment:
        print("QUILLON_SCALED_CLOCK is not set (ctest sets it): the turns run in real time")
        return ""
    return "".join("%s=%s " % (name, shlex.quote(value)) for name, value in environment.items())


class Pane:
    """One program in its own tmux server, 80x25 unless told otherwise. With
    `clock_scale`, the program (and only the program: not tmux, not the
    shell around it) runs on a clock that many times fast, its pauses that
    many times shorter."""

    def __init__(self, program, env=None, columns=80, rows=25, clock_scale=1):
        self.rows = min(rows, 25)  # rows of the screen the pane can show
        self.dir = tempfile.mkdtemp(prefix="e2e-")
        self.socket = os.path.join(self.dir, "tmux")
        wrapper = os.path.join(self.dir, "run.sh")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nstty -g > "$1/before"\n%s"$2"\necho $? > "$1/status.tmp"\n'
                    'stty -g > "$1/after"\nmv "$1/status.tmp" "$1/status"\nexec sleep 600\n'
                    % clock_preload(clock_scale))
        os.chmod(wrapper, 0o755)
        environment = dict(os.environ)
        environment.pop("COLORTERM", None)
        environment.pop("TMUX", None)
        environment.update(env or {})
        self._tmux("-f", "/dev/null", "new-session", "-d", "-x", str(columns), "-y", str(rows),
                   wrapper + " " + self.dir + " " + program, env=environment)

    def _tmux(self, *args, env=None):
        return subprocess.run(["tmux", "-u", "-S", self.socket, *args], check=True, env=env,
                              stdout=subprocess.PIPE, text=True).stdout

    def resize(self, columns, rows):
        self._tmux("resize-window", "-x", str(columns), "-y", str(rows))
        self.rows = min(rows, 25)

    def keys(self, *keys):
        self._tmux("send-keys", *keys)

    def literal(self, text):
        self._tmux("send-keys", "-l", text)

    def text(self):
        lines = self._tmux("capture-pane", "-p").split("\n")[:self.rows]
        return "".join(line.rstrip(" ") + "\n" for line in lines)

    def layers(self):
        """The foreground, background and blink of every cell, in the
        fixtures' format: a header line and 25 rows per section, trailing '.'
        removed; '?' where a cell shows no text-mode colour (the terminal's
        default colours, or a colour outside the palette). A blank's
        foreground cannot be seen ('.'); its blink is read as shown."""
        return self.screen()[1]

    def screen(self):
        """The text and the attribute layers, read at one instant."""
        sections = {"foreground": [], "background": [], "blink": []}
        text = ""
        pen = _Pen()  # attributes carry over from one row to the next
        # -N keeps the trailing cells, so their background is seen too.
        for line in self._tmux("capture-pane", "-p", "-e", "-N").split("\n")[:self.rows]:
            cells, at, row = [], 0, ""
            while at < len(line):
                m = _SGR.match(line, at)
                if m:
                    pen.apply(m.group(1))
                    at = m.end()
                    continue
                cells.append((line[at] in _BLANKS, pen.fg, pen.bg, pen.blink))
                row += line[at]
                at += 1
            text += row.rstrip(" ") + "\n"
            # The 80 columns of the screen; cells never written have no colours.
            cells = (cells + [(True, None, None, False)] * 80)[:80]
            marks = {name: "" for name in sections}
            for blank, fg, bg, blink in cells:
                marks["foreground"] += "." if blank else _hex(fg)
                marks["background"] += "." if bg == 0 else _hex(bg)
                marks["blink"] += "*" if blink else "."  # a blank must show steady too
            for name, row in marks.items():
                sections[name].append(row.rstrip("."))
        return text, "".join(name + "\n" + "".join(row + "\n" for row in rows)
                             for name, rows in sections.items())

    def program_pid(self):
        """The process id of the program the pane runs (a child of its wrapper)."""
        return children(int(self._tmux("display-message", "-p", "#{pane_pid}")))[0]

    def cursor(self):
        """(row, column, shown) of the pane's cursor, counted from 1."""
        y, x, shown = self._tmux("display-message", "-p",
                                 "#{cursor_y} #{cursor_x} #{cursor_flag}").split()
        return int(y) + 1, int(x) + 1, shown == "1"

    def wait_for_cursor(self, row=None, column=None, shown=True, timeout=5.0):
        """Waits until the cursor is shown at (row, column), or is hidden."""
        end = time.monotonic() + timeout
        while True:
            at = self.cursor()
            if at[2] == shown and (not shown or at[:2] == (row, column)):
                return
            if time.monotonic() > end:
                raise AssertionError("cursor at %s, wanted %s" % (at, (row, column, shown)))
            time.sleep(0.02)

    def expect(self, fixtures, name, settle=2.0, top=1, ended=False):
        """The pane shows the fixture `name`: its text, colours and blink,
        from screen row `top` on (a pane of 24 rows shows rows 1-24 or 2-25).
        While the program waits, the cells the fixture marks blinking show
        steady, all with their glyph or all as blanks (the program blinks
        them itself); once it has `ended`, with the terminal's blink. The
        terminal may still be taking in the update that drew it, so the
        screen has `settle` seconds to come to match."""
        wanted = [(_view(text, top, self.rows), _view(layers, top, self.rows))
                  for text, layers in fixture_phases(fixtures, name, ended)]
        end = time.monotonic() + settle
        while True:
            text, layers = self.screen()
            if (text, layers) in wanted or time.monotonic() > end:
                break
            time.sleep(0.05)
        # Held against the phase its text shows, else the glyphs' phase.
        want_text, want_layers = next((w for w in wanted if w[0] == text), wanted[0])
        assert text == want_text, "%s text differs:\n%s" % (name, text)
        assert layers == want_layers, "%s colours differ:\n%s" % (
            name, _difference(layers, want_layers))

    def expect_blinking(self, fixtures, name, top=1, seconds=1.6):
        """While the program waits on the fixture `name` (shown from row
        `top` on), its blinking cells are seen with their glyph and as blanks
        in turn, and the screen shows nothing else."""
        phases = [(_view(text, top, self.rows), _view(layers, top, self.rows))
                  for text, layers in fixture_phases(fixtures, name, ended=False)]
        seen = set()
        end = time.monotonic() + seconds
        while time.monotonic() < end:
            screen = self.screen()
            assert screen in phases, "%s while it blinks:\n%s%s" % ((name,) + screen)
            seen.add(phases.index(screen))
            time.sleep(0.05)
        assert seen == {0, 1}, "the blinking cells showed only %s" % (
            "their glyph" if seen == {0} else "blanks")

    def wait_for(self, predicate, timeout=10.0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            text = self.text()
            if predicate(text):
                return time.monotonic()
            time.sleep(0.02)
        raise AssertionError("timed out; the screen shows:\n" + self.text())

    def wait_for_text(self, needle, timeout=10.0):
        return self.wait_for(lambda text: needle in text, timeout)

    def status(self, timeout=10.0):
        path = os.path.join(self.dir, "status")
        end = time.monotonic() + timeout
        while not os.path.exists(path):
            if time.monotonic() > end:
                raise AssertionError("the program did not end")
            time.sleep(0.02)
        with open(path) as f:
            return int(f.read())

    def modes_kept(self):
        with open(os.path.join(self.dir, "before")) as b, open(os.path.join(self.dir, "after")) as a:
            return b.read() == a.read()

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()

    def close(self):
        subprocess.run(["tmux", "-S", self.socket, "kill-server"], stderr=subprocess.DEVNULL)
        shutil.rmtree(self.dir, ignore_errors=True)


class _Pen:
    """The SGR state as tmux writes it in a captured pane: None for the
    terminal's default colours, else a text-mode colour number (-1 for an
    RGB colour outside the palette)."""

    def __init__(self):
        self.fg, self.bg, self.blink = None, None, False

    def apply(self, params):
        values = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
        i = 0
        while i < len(values):
            v = values[i]
            if v == 0:
                self.__init__()
            elif v in (5, 6):
                self.blink = True
            elif v == 25:
                self.blink = False
            elif 30 <= v <= 37:
                self.fg = _text_mode(v - 30)
            elif 90 <= v <= 97:
                self.fg = _text_mode(v - 90 + 8)
            elif 40 <= v <= 47:
                self.bg = _text_mode(v - 40)
            elif 100 <= v <= 107:
                self.bg = _text_mode(v - 100 + 8)
            elif v == 39:
                self.fg = None
            elif v == 49:
                self.bg = None
            elif v in (38, 48) and i + 1 < len(values):
                if values[i + 1] == 5:
                    n = values[i + 2]
                    colour = _text_mode(n) if n < 16 else _entry_colour(n)
                    i += 2
                else:
                    rgb = (values[i + 2] << 16) | (values[i + 3] << 8) | values[i + 4]
                    colour = _PALETTE.index(rgb) if rgb in _PALETTE else -1
                    i += 4
                if v == 38:
                    self.fg = colour
                else:
                    self.bg = colour
            i += 1


_BLANKS = " \u00a0"


def _hex(colour):
    return "%x" % colour if colour is not None and 0 <= colour < 16 else "?"


_SECTIONS = ("foreground", "background", "blink")


def fixture_phases(fixtures, name, ended):
    """The fixture `name` as (text, layers) the way a terminal shows it: once
    the program has ended, as it is; while it waits, in each phase of the
    program's own blink: each cell marked blinking steady, with its glyph,
    or a blank in its background."""
    text = read(os.path.join(fixtures, name + ".txt"))
    layers = read(os.path.join(fixtures, name + ".colours"))
    if ended:
        return [(text, layers)]
    return [_blink_phase(text, layers, hidden) for hidden in (False, True)]


def _blink_phase(text, layers, hidden):
    rows = [row.ljust(80) for row in text.split("\n")[:25]]
    lines = layers.split("\n")
    at = {name: _SECTIONS.index(name) * 26 + 1 for name in _SECTIONS}
    for row in range(25):
        blink = lines[at["blink"] + row].ljust(80, ".")
        fg = list(lines[at["foreground"] + row].ljust(80, "."))
        glyphs = list(rows[row])
        for column, mark in enumerate(blink):
            if mark == "*" and hidden:
                glyphs[column], fg[column] = " ", "."
        rows[row] = "".join(glyphs).rstrip(" ")
        lines[at["foreground"] + row] = "".join(fg).rstrip(".")
        lines[at["blink"] + row] = blink.replace("*", ".").rstrip(".")
    return "".join(row + "\n" for row in rows), "\n".join(lines)


def _view(fixture, top, rows):
    """The rows `top` to `top + rows - 1` of a fixture's text, or of each
    section of its layers."""
    lines = fixture.split("\n")
    if lines[0] not in _SECTIONS:
        return "".join(line + "\n" for line in lines[top - 1:top - 1 + rows])
    out = ""
    for at in range(0, 26 * len(_SECTIONS), 26):
        out += lines[at] + "\n" + "".join(line + "\n" for line in lines[at + top:at + top + rows])
    return out


def _difference(shown, wanted):
    """The rows of two layer texts that differ, each shown and wanted."""
    out, section, row = [], "?", 0
    for a, b in zip(shown.split("\n"), wanted.split("\n")):
        if b in _SECTIONS:
            section, row = b, 0
            continue
        row += 1
        if a != b:
            out.append("%s row %d\n  shown:  %s\n  wanted: %s" % (section, row, a, b))
    return "\n".join(out) or shown


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()
