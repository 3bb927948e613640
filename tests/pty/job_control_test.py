"""Stop, continue and the foreground: signals sent from outside, storms of
them, and the programs as jobs of a real interactive shell (bash with job
control on a terminal of its own), where a job in the background never
draws nor changes the terminal's modes, and `kill %1` ends it."""

import ctypes
import os
import random
import re
import shutil
import signal
import sys
import termios
import time

from programs import (NOTICE, NOTICE_PAGES, VELMOR, at_page_one, at_question, block_output,
                      each_row, ends_restored, run)
from pty_session import PtySession, awaits_key, first_child, process_state, wait_state
from renderer_output import SEQUENCE, SHOW_CURSOR, SYNC_BEGIN


def test_stop_and_continue():
    """SIGTSTP, SIGTTIN or SIGTTOU from outside, or Ctrl+Z typed: the
    terminal given back, stopped; continued: raw mode again and the screen
    drawn once. Ctrl+Z is never a key."""
    def check(label, number):
        with PtySession([NOTICE], job_control=True) as session:
            at_page_one(session)
            raw = session.modes_now()
            assert raw != session.modes_before, "raw mode while running"
            if number:
                session.signal(number)
            else:
                session.send(b"\x1a")
            wait_state(session.pid, "T", 2.0)
            assert session.modes_kept(), "the terminal is given back before the stop"
            mark = len(session.output())
            session.wait_output(SHOW_CURSOR, start=mark - 16)  # the cursor shown at the stop
            mark = len(session.output())
            session.signal(signal.SIGCONT)
            session.wait_output(b"Press Any Key To Continue", start=mark)
            assert session.modes_now() == raw, "raw mode again"
            redraw = session.output()[mark:]
            assert redraw.count(b"\xe2\x96\x91") >= 80, "the whole screen is drawn again"
            assert redraw.count(SYNC_BEGIN) == 1, "drawn again once"
            session.send(b"a")  # the first key after the stop: Ctrl+Z was none
            session.wait_output(NOTICE_PAGES[1], start=mark)
            session.send(b"bc")
            ends_restored(session, 0)

    each_row([("SIGTSTP", signal.SIGTSTP), ("SIGTTIN sent with kill", signal.SIGTTIN),
              ("SIGTTOU sent with kill", signal.SIGTTOU), ("Ctrl+Z typed", None)], check)


def test_leader_stops():
    """The program as its session's leader, as a terminal window may start
    it: no shell could continue it, so a stop, typed or sent, is none. The
    terminal is not given back even for an instant, nothing is drawn again,
    and the next key is the program's."""
    def check(label, stop):
        with PtySession([NOTICE]) as session:
            at_page_one(session)
            raw = session.modes_now()
            session.settle()
            mark = len(session.output())
            stop(session)
            session.settle()
            assert session.output()[mark:] == b"", "wrote %r" % session.output()[mark:][:80]
            assert session.modes_now() == raw and process_state(session.pid) == "S", \
                "modes or state changed: %s" % process_state(session.pid)
            session.send(b"a")
            session.wait_output(NOTICE_PAGES[1], start=mark)
            session.send(b"bc")
            ends_restored(session, 0)

    each_row([("Ctrl+Z typed", lambda session: session.send(b"\x1a")),
              ("SIGTSTP sent", lambda session: session.signal(signal.SIGTSTP)),
              ("SIGTTOU sent", lambda session: session.signal(signal.SIGTTOU))], check)


def test_suspend_key():
    """Ctrl+Z in velmor's question, among typed letters: the letters before
    it are taken, the program stops, and on continuing the entry holds them
    and no Ctrl+Z, whose glyph (an arrow) never shows."""
    with PtySession([VELMOR], job_control=True) as session:
        at_question(session)
        session.send(b"ab\x1a")
        wait_state(session.pid, "T", 2.0)
        assert session.modes_kept(), "the terminal is given back before the stop"
        mark = len(session.output())
        session.signal(signal.SIGCONT)
        session.wait_output(b"ENTER YOUR QUESTION BELOW:", start=mark)
        awaits_key(session.pid)  # drawn again whole, and waiting
        typed = len(session.output())
        session.send(b"c")
        session.wait_output(b"c", start=typed)
        awaits_key(session.pid)
        assert b"\xe2\x86\x92" not in session.output(), "Ctrl+Z read as a key"
        assert b"ab" in session.output()[mark:], "the letters before it kept"
        session.signal(signal.SIGTERM)
        ends_restored(session, 128 + 15)


def test_signal_storm():
    """Signals that queue up merge: one stop, one redraw; a storm ends running."""

    def three_stops(session):
        block_output(session)
        for _ in range(3):
            session.signal(signal.SIGTSTP)
            time.sleep(0.05)
        wait_state(session.pid, "T", 1.0)
        session.resume_reading()
        session.signal(signal.SIGCONT)  # one continue for the one stop

    def storm(session):
        rng = random.Random(13)
        kinds = (signal.SIGWINCH, signal.SIGTSTP, signal.SIGCONT)
        for number in [rng.choice(kinds) for _ in range(1999)] + [signal.SIGCONT]:
            session.signal(number)

    def resize_burst(session):
        session.settle()
        before = session.bytes_written()
        session.signal(signal.SIGWINCH)
        one = session.settle() - before
        block_output(session)
        before = session.bytes_written()
        for _ in range(200):
            session.signal(signal.SIGWINCH)
        session.resume_reading()
        burst = session.settle() - before
        print("   one redraw %d bytes; 200 resizes while blocked: %d bytes" % (one, burst))
        assert burst <= 2 * one + 4096, "200 resizes wrote %d bytes, one redraw %d" % (burst, one)

    # (label, terminal size, what is done)
    rows = [
        ("three stops 50 ms apart, one continue", (25, 80), three_stops),
        ("2000 random resizes, stops and continues", (40, 120), storm),
        ("200 resizes while the output is blocked", (300, 300), resize_burst),
    ]

    def check(label, size, act):
        with PtySession([NOTICE], rows=size[0], columns=size[1], job_control=True) as session:
            at_page_one(session)
            act(session)
            mark = len(session.output())
            session.send(b"a")  # running, not stopped: the next page comes
            session.wait_output(NOTICE_PAGES[1], start=mark)
            session.signal(signal.SIGTERM)
            ends_restored(session, 128 + 15)

    each_row(rows, check)


class Shell:
    """An interactive shell with job control on a terminal of its own, as a
    user has it, without its start-up files: bash (job changes reported at
    once, set -b), zsh or dash."""

    PROMPT = b"<ready>"
    ARGUMENTS = {"bash": ["--norc", "--noprofile", "-i"], "zsh": ["-f", "-i"], "dash": ["-i"]}

    def __init__(self, name="bash"):
        self.pty = PtySession([shutil.which(name)] + self.ARGUMENTS[name],
                              env={"PS1": self.PROMPT.decode(), "HISTFILE": "/dev/null",
                                   "TERM": "xterm", "PROMPT_COMMAND": ""})
        self.prompts = 0
        self.await_prompt()
        if name == "bash":
            self.run("set -b")

    def await_prompt(self, timeout=15.0):
        end = time.monotonic() + timeout
        while self.pty.output().count(self.PROMPT) <= self.prompts:
            assert time.monotonic() < end, "no prompt; output ends %r" % self.pty.output()[-200:]
            time.sleep(0.02)
        self.prompts = self.pty.output().count(self.PROMPT)

    def await_end(self, job):
        """Waits until the job has ended, reaped or not. Under load bash now
        and then misses a child's end and leaves it a zombie for good; any
        SIGCHLD makes it reap, so one is sent for a zombie left a second."""
        wait_state(job, (None, "Z"))
        try:
            wait_state(job, (None,), timeout=1.0)
        except AssertionError:  # still a zombie
            os.kill(self.pty.pid, signal.SIGCHLD)

    def mark(self):
        return len(self.pty.output())

    def type(self, line):
        self.pty.send(line.encode() + b"\r")

    def run(self, line):
        self.type(line)
        self.await_prompt()

    def start(self, program, background):
        """Starts a job and returns its process id."""
        if background:
            mark = self.mark()
            self.run(program + " & echo job=$!")
            return int(re.search(rb"job=(\d+)", self.pty.output()[mark:]).group(1))
        self.type(program)
        return first_child(self.pty.pid)

    def modes_are_raw(self):
        """The program's raw mode: no signal keys, no output processing. The
        shell's own modes, at its prompt and for a command, keep both."""
        modes = self.pty.modes_now()
        return not modes[3] & termios.ISIG and not modes[1] & termios.OPOST

    def wait_output(self, needle, start, timeout=15.0):
        self.pty.wait_output(needle, timeout=timeout, start=start)

    def drew_since(self, mark):
        """Whether a program sent any of its sequences (the shell sends none of
        them): a drawing, attributes, the cursor moved or shown."""
        return SEQUENCE.search(self.pty.output()[mark:]) is not None

    def close(self):
        self.pty.close()


def test_shell_jobs():
    """Each row starts velmor as a job, stops it in one way or another, and
    then ends it with `kill %1` (or a crash) or brings it back with `fg`."""
    title = b"PRESS ANY KEY TO BEGIN"

    def background(shell, job):  # velmor &: stopped at once, nothing drawn
        pass

    def tstp(shell, job):  # kill -TSTP, as Ctrl+Z would in a program that takes it
        os.kill(job, signal.SIGTSTP)
        wait_state(job, "T")
        shell.await_prompt()  # the shell has the terminal again

    def tstp_bg(shell, job):  # then bg: running in the background, so stopped again
        tstp(shell, job)
        shell.run("bg")  # the continue makes it run: a stop now is its own
        wait_state(job, "T")

    def ctrl_z(shell, job):  # Ctrl+Z typed: the program gives the terminal back and stops
        shell.pty.send(b"\x1a")
        wait_state(job, "T")
        shell.await_prompt()

    def sigstop(shell, job):  # a stop the program cannot see; the shell takes its modes back
        os.kill(job, signal.SIGSTOP)
        wait_state(job, "T")
        shell.await_prompt()

    # (label, started in the background, how it is stopped, how it goes on)
    rows = [
        ("velmor &, kill %1", True, background, "kill"),
        ("velmor &, fg", True, background, "fg"),
        ("velmor, kill -TSTP, kill %1", False, tstp, "kill"),
        ("velmor, kill -TSTP, fg", False, tstp, "fg"),
        ("velmor, kill -TSTP, bg, kill %1", False, tstp_bg, "kill"),
        ("velmor, kill -TSTP, bg, fg", False, tstp_bg, "fg"),
        ("velmor, Ctrl+Z, kill %1", False, ctrl_z, "kill"),
        ("velmor, Ctrl+Z, fg", False, ctrl_z, "fg"),
        ("velmor, kill -STOP, kill %1", False, sigstop, "kill"),
        ("velmor, kill -STOP, fg", False, sigstop, "fg"),
        ("velmor, kill -STOP, a crash in the background", False, sigstop, "crash"),
    ]

    def check(label, in_background, stop, then):
        shell = Shell()
        try:
            mark = shell.mark()
            job = shell.start(VELMOR, in_background)
            if not in_background:
                shell.wait_output(title, start=mark)
                assert shell.modes_are_raw(), "raw mode in the foreground"
            stop(shell, job)
            wait_state(job, "T")
            stopped = shell.mark()
            assert not shell.modes_are_raw(), "the shell's modes while the job is stopped"
            if in_background:
                assert not shell.drew_since(mark), "drew from the background"
            if then in ("kill", "crash"):
                if then == "crash":
                    os.kill(job, signal.SIGSEGV)
                    shell.type("bg")
                else:
                    shell.type("kill %1")
                # Ended first (bash may not have reaped it yet): bash says how a
                # job ended before its next prompt, so an end that comes after the
                # one it prints shows after the next.
                shell.await_end(job)
                shell.type("")
                shell.wait_output(b"Exit 143" if then == "kill" else b"Segmentation fault",
                                  start=stopped)
                wait_state(job, (None,))
                assert not shell.drew_since(stopped), "drew after the stop"
                assert not shell.modes_are_raw(), "the shell's modes after the end"
                return
            shell.type("fg")
            shell.wait_output(title, start=stopped)
            awaits_key(job)
            assert shell.modes_are_raw(), "raw mode again in the foreground"
            drawn = shell.pty.output()[stopped:]
            assert drawn.count(SYNC_BEGIN) == 1, "drawn %d times" % drawn.count(SYNC_BEGIN)
            shell.pty.send(b"\x1c")  # Break, then a key: the end
            shell.wait_output(b"Hit any key to return to system", start=stopped)
            awaits_key(job)  # past the pause before the key is taken
            shell.pty.send(b"k")
            shell.await_end(job)
            shell.await_prompt()
            wait_state(job, (None,))
            assert not shell.modes_are_raw(), "the shell's modes after the end"
        finally:
            shell.close()

    each_row(rows, check)


def test_shells_kill():
    """What ends a stopped background job in each shell: bash and zsh end it
    with `kill %1` (they continue it after the SIGTERM); dash sends no
    SIGCONT, so the job stays stopped until `kill -CONT %1` or `fg`."""
    # (label, shell, the commands in turn, whether the job is still there after each)
    rows = [
        ("bash: kill %1", "bash", [("kill %1", False)]),
        ("zsh: kill %1", "zsh", [("kill %1", False)]),
        ("dash: kill %1, then kill -CONT %1", "dash", [("kill %1", True), ("kill -CONT %1", False)]),
        ("dash: kill %1, then fg", "dash", [("kill %1", True), ("fg", False)]),
    ]

    missing = [name for name in ("bash", "zsh", "dash") if shutil.which(name) is None]

    def check(label, name, steps):
        if name in missing:
            print("   %s is not installed: the row is skipped" % name)
            return
        shell = Shell(name)
        try:
            job = shell.start(VELMOR, True)
            wait_state(job, "T")  # in the background it stops before it draws
            for command, stays in steps:
                shell.run(command)
                shell.run("echo done")  # the command has acted: the shell runs the next
                if stays:
                    assert process_state(job) == "T", "state %s after %s" % (
                        process_state(job), command)
                else:
                    wait_state(job, (None, "Z"))
            assert not shell.modes_are_raw(), "the shell's modes after the end"
        finally:
            shell.close()

    each_row(rows, check)
    if missing:
        print("skipped: %s missing (apt-get install %s)" % (", ".join(missing), " ".join(missing)))
        sys.exit(77)


def test_nested_shell():
    """velmor & in a shell started from a shell, then `exit` twice: the inner
    shell ends and its stopped job with it. The job must never draw over the
    outer shell. With the signals the shell sends ignored, the orphaned job
    ends as on a hang-up."""
    # The test adopts the orphaned job, to read its exit status.
    PR_SET_CHILD_SUBREAPER = 36
    ctypes.CDLL(None, use_errno=True).prctl(PR_SET_CHILD_SUBREAPER, 1, 0, 0, 0)

    # (label, the inner shell's setting before the job, its exit status)
    rows = [
        ("the inner shell ends its stopped job", "", 128 + 15),
        ("SIGHUP and SIGTERM ignored: orphaned, it ends as on a hang-up", 'trap "" HUP TERM', 128 + 1),
    ]

    def check(label, setting, status):
        shell = Shell()
        try:
            shell.run("bash --norc --noprofile -i")
            if setting:
                shell.run(setting)
            job = shell.start(VELMOR, True)
            wait_state(job, "T")
            mark = shell.mark()
            shell.run("exit")  # "There are stopped jobs."
            shell.run("exit")
            end = time.monotonic() + 15
            while True:
                try:
                    pid, code = os.waitpid(job, os.WNOHANG)  # adopted once the inner shell ends
                except ChildProcessError:
                    pid = 0
                if pid:
                    break
                assert time.monotonic() < end, "the job is still there: %s" % process_state(job)
                time.sleep(0.02)
            got = os.waitstatus_to_exitcode(code)
            assert got == status, "exit status %d, wanted %d" % (got, status)
            shell.type("echo outer' 'shell")
            shell.wait_output(b"outer shell\r\n", start=mark)
            assert not shell.drew_since(mark), "drew over the outer shell"
            assert not shell.modes_are_raw(), "the outer shell's modes"
        finally:
            shell.close()

    each_row(rows, check)


run(globals())
