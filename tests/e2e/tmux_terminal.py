"""A program run in a real terminal (a tmux pane) and read back as a
person sees it: the text of each row and the colour of each cell."""

import os
import re
import shutil
import subprocess
import sys
import tempfile
import time

SKIP = 77  # ctest counts this exit status as skipped

# ANSI colour index to text-mode colour: blue and red bits swap.
def _text_mode(ansi):
    m = ansi & 7
    return ((m & 2) | ((m & 1) << 2) | ((m & 4) >> 2)) + (ansi & 8)

_PALETTE = [0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
            0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF]
_SGR = re.compile(r"\x1b\[([0-9;:]*)m")


def require_tmux():
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped (apt-get install tmux)")
        sys.exit(SKIP)


class Pane:
    """One program in its own tmux server, 80x25 unless told otherwise."""

    def __init__(self, program, env=None, columns=80, rows=25):
        self.dir = tempfile.mkdtemp(prefix="e2e-")
        self.socket = os.path.join(self.dir, "tmux")
        wrapper = os.path.join(self.dir, "run.sh")
        with open(wrapper, "w") as f:
            f.write('#!/bin/sh\nstty -g > "$1/before"\n"$2"\necho $? > "$1/status.tmp"\n'
                    'stty -g > "$1/after"\nmv "$1/status.tmp" "$1/status"\nexec sleep 600\n')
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

    def keys(self, *keys):
        self._tmux("send-keys", *keys)

    def literal(self, text):
        self._tmux("send-keys", "-l", text)

    def text(self):
        lines = self._tmux("capture-pane", "-p").split("\n")[:25]
        return "".join(line.rstrip(" ") + "\n" for line in lines)

    def colours(self):
        """Per row: the text-mode foreground (hex) of each visible cell, '.' for a
        blank on black, '?' for a blank on another background."""
        out = []
        fg, bg = None, 0  # attributes carry over from one row to the next
        for line in self._tmux("capture-pane", "-p", "-e").split("\n")[:25]:
            row, at = "", 0
            while at < len(line):
                m = _SGR.match(line, at)
                if m:
                    fg, bg = _apply(m.group(1), fg, bg)
                    at = m.end()
                    continue
                ch = line[at]
                at += 1
                if ch in " \u00a0":
                    row += "." if bg == 0 else "?"
                else:
                    row += "%X" % fg if fg is not None else "?"
            out.append(row.rstrip(".") + "\n")
        return "".join(out)

    def escapes_of_row(self, row):
        """Row `row` (from 1) as captured with its escape sequences."""
        return self._tmux("capture-pane", "-p", "-e").split("\n")[row - 1]

    def expect(self, fixtures, name):
        """The pane shows the fixture `name`: its text and its colour layer."""
        text, colours = self.text(), self.colours()
        want_text = read(os.path.join(fixtures, name + ".txt"))
        want_colours = read(os.path.join(fixtures, name + ".colours"))
        assert text == want_text, "%s text differs:\n%s" % (name, text)
        assert colours == want_colours, "%s colours differ:\n%s" % (name, colours)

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


def _apply(params, fg, bg):
    values = [int(p) if p else 0 for p in re.split("[;:]", params)] if params else [0]
    i = 0
    while i < len(values):
        v = values[i]
        if v == 0:
            fg, bg = None, 0
        elif 30 <= v <= 37:
            fg = _text_mode(v - 30)
        elif 90 <= v <= 97:
            fg = _text_mode(v - 90 + 8)
        elif 40 <= v <= 47:
            bg = _text_mode(v - 40)
        elif v in (38, 48) and i + 1 < len(values):
            if values[i + 1] == 5:
                colour = _from_256(values[i + 2])
                i += 2
            else:
                colour = _PALETTE.index((values[i + 2] << 16) | (values[i + 3] << 8) | values[i + 4])
                i += 4
            if v == 38:
                fg = colour
            else:
                bg = colour
        elif v == 39:
            fg = None
        elif v == 49:
            bg = None
        i += 1
    return fg, bg


def _from_256(n):
    if n < 16:
        return _text_mode(n)
    raise AssertionError("colour %d is outside the 16 colours" % n)


def read(path):
    with open(path, encoding="utf-8") as f:
        return f.read()
