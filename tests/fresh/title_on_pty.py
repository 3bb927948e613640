"""Runs a command (the README's run command in the fresh root) on a
pseudo-terminal of 80x25 until velmor's title screen shows, then leaves
velmor with Break and a key, and expects status 0. What the command printed
before the title (installing, building) is passed on."""

import os
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "pty"))
from pty_session import PtySession  # noqa: E402

TITLE = b"PRESS ANY KEY TO BEGIN"
LEAVE = b"Hit any key to return to system"


def main():
    started = time.monotonic()
    with PtySession(sys.argv[1:], env={"TERM": "xterm-256color"}) as s:
        try:
            s.wait_output(TITLE, timeout=float(os.environ.get("FRESH_TITLE_TIMEOUT", "1200")))
        finally:
            before = s.output().split(b"\x1b", 1)[0]
            sys.stdout.write(before.decode("utf-8", "replace").replace("\r\n", "\n"))
            sys.stdout.flush()
        print("title_on_pty: the title screen shows after %.0f s" % (time.monotonic() - started))
        s.send(b"\x1c")  # Ctrl+\, Break
        s.wait_output(LEAVE)
        time.sleep(1.0)  # a key counts only after the message's short pause
        s.send(b"x")
        status = s.wait_exit()
        assert status == 0, "velmor ended with status %d after Break and a key" % status
        print("title_on_pty: velmor left with Ctrl+\\ and a key, status 0")


main()
