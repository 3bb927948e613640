"""Runs a command (the README's run command in the fresh root) on a
pseudo-terminal of 80x25 until velmor's title screen shows, then leaves
velmor with Break and a key, and expects status 0. What the command prints
before the program starts (installing, building) is passed on as it comes,
and each of its lines must start at column 1."""

import os
import re
import shutil
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "pty"))
from pty_session import PtySession, awaits_key, children, process_state  # noqa: E402

TITLE = b"PRESS ANY KEY TO BEGIN"
LEAVE = b"Hit any key to return to system"


def pass_on_until_title(session, timeout):
    """Passes on the plain text before the program's first escape sequence
    and waits for the title."""
    end, passed = time.monotonic() + timeout, 0
    while time.monotonic() < end:
        output = session.output()
        plain = output.split(b"\x1b", 1)[0]
        if len(plain) > passed:
            sys.stdout.write(plain[passed:].decode("utf-8", "replace").replace("\r\n", "\n"))
            sys.stdout.flush()
            passed = len(plain)
        if TITLE in output:
            # A line feed without its carriage return: the terminal's output
            # processing was off, and the next line started where this one ended.
            staircase = re.search(rb"(?<!\r)\n", plain)
            assert not staircase, "a line does not start at column 1: %r" % plain
            return
        if process_state(session.pid) == "Z":
            break  # the command ended without the title
        time.sleep(0.2)
    raise AssertionError("the title screen never came; output ends %r" % output[-600:])


def velmor_pid(pid):
    """velmor's process: the command's own, where its shell runs velmor in
    its place, or the child that a shell starts for scripts/play.sh, which
    then runs velmor in its own place."""
    with open("/proc/%d/comm" % pid) as f:
        return pid if f.read().strip() == "velmor" else children(pid)[0]


def main():
    argv = [shutil.which(sys.argv[1])] + sys.argv[2:]
    started = time.monotonic()
    with PtySession(argv, env={"TERM": "xterm-256color"}) as s:
        pass_on_until_title(s, float(os.environ.get("FRESH_TITLE_TIMEOUT", "600")))
        print("title_on_pty: the title screen shows after %.0f s" % (time.monotonic() - started))
        s.send(b"\x1c")  # Ctrl+\, Break
        s.wait_output(LEAVE)
        awaits_key(velmor_pid(s.pid))  # a key counts only after the message's short pause
        s.send(b"x")
        status = s.wait_exit()
        assert status == 0, "velmor ended with status %d after Break and a key" % status
        print("title_on_pty: velmor left with Ctrl+\\ and a key, status 0")


main()
