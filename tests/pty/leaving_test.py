"""Every way out of the programs on a pseudo-terminal gives the terminal back:
the normal ends, Break, a fault, every signal that ends them, a terminal that
goes away or was never there, keys still arriving at the end, and a start
that cannot take the terminal."""

import os
import select
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from programs import (FAILING_CALL, FAULT, NOTICE, NOTICE_PAGES, TITLE_CURSOR, VELMOR, at_page_one,
                      at_question, at_title, each_row, ends_restored, run, scaled, to_page)
from pty_session import PtySession, awaits_key, in_last_pause, wait_state

# Where each end leaves the cursor: column 1, of the row below where the
# image had it unless it was there already. On the last row the line end
# scrolls, and the cursor stays on that row.
LAST_ROW = (25, 1)
AFTER_FAREWELL = (3, 1)  # below its two lines


def keys(*chunks):
    """Each chunk once the program waits for a key with nothing else to wait
    for: chunks that bring no new screen between them."""
    def act(s):
        for chunk in chunks:
            awaits_key(s.pid)
            s.send(chunk)
    return act


MESSAGE = b"Hit any key to return to system"


def then_key(marker, key):
    """Once `marker` shows and the program waits for a key, past its pause, `key`."""
    def act(s):
        s.wait_output(marker)
        awaits_key(s.pid)
        s.send(key)
    return act


def signal_then(number, *then):
    def act(s):
        s.signal(number)
        for step in then:
            step(s)
    return act


def test_exit_paths():
    def farewell(s):
        keys(b"\r")(s)
        then_key(b"Do you want to ask another question?", b"n")(s)
        s.wait_output(b"GOODBYE FOR NOW!!")

    def break_key(key):
        return lambda s: (keys(key)(s), then_key(MESSAGE, b"k")(s))

    # (label, program, how to reach the point, what to do there, status[, cursor[, how
    # the output ends]])
    rows = [
        # The page stays, the prompt below it.
        ("notice: normal end, the line ended", NOTICE, at_page_one,
         lambda s: (to_page(s, 3), s.send(b"c")), 0, LAST_ROW, b"\x1b[m\r\n"),
        ("notice: Ctrl+\\, ^C ends its line itself", NOTICE, at_page_one, keys(b"\x1c"), 255,
         LAST_ROW),
        ("notice: SIGINT", NOTICE, at_page_one, signal_then(signal.SIGINT), 255),
        ("notice: SIGTERM", NOTICE, at_page_one, signal_then(signal.SIGTERM), 128 + 15),
        ("notice: SIGHUP", NOTICE, at_page_one, signal_then(signal.SIGHUP), 128 + 1),
        ("notice: SIGSEGV", NOTICE, at_page_one, signal_then(signal.SIGSEGV), 128 + 11),
        ("velmor: farewell, its line ended already", VELMOR, at_question, farewell, 0,
         AFTER_FAREWELL),
        ("velmor: Ctrl+\\ at the question", VELMOR, at_question, break_key(b"\x1c"), 0, (4, 1)),
        ("velmor: SIGTERM in the question's entry, the line ended", VELMOR, at_question,
         lambda s: (s.send(b"Will"), s.wait_output(b"Will"), s.signal(signal.SIGTERM)),
         128 + 15, (3, 1)),
        ("velmor: Ctrl+C at the question", VELMOR, at_question, break_key(b"\x03"), 0),
        ("velmor: SIGINT at the question", VELMOR, at_question,
         signal_then(signal.SIGINT, then_key(MESSAGE, b"k")), 0),
        ("velmor: SIGTERM", VELMOR, at_question, signal_then(signal.SIGTERM), 128 + 15),
        ("velmor: SIGHUP", VELMOR, at_question, signal_then(signal.SIGHUP), 128 + 1),
        ("velmor: SIGABRT", VELMOR, at_question, signal_then(signal.SIGABRT), 128 + 6),
        ("velmor: SIGSEGV", VELMOR, at_question, signal_then(signal.SIGSEGV), 128 + 11),
        ("a fault through the library", FAULT, lambda s: None, then_key(MESSAGE, b"k"), 1),
        # Every signal whose default ends the program, the real-time ones
        # included; those whose default is a core dump as a crash. Each
        # leaves the cursor where the image has it.
        ("velmor: SIGTERM at the title", VELMOR, at_title, signal_then(signal.SIGTERM), 128 + 15,
         TITLE_CURSOR),
        ("velmor: SIGUSR1 at the title", VELMOR, at_title, signal_then(signal.SIGUSR1), 128 + 10,
         TITLE_CURSOR),
        ("velmor: SIGRTMIN+3 at the title", VELMOR, at_title,
         signal_then(signal.SIGRTMIN + 3), 128 + signal.SIGRTMIN + 3, TITLE_CURSOR),
        ("velmor: SIGXCPU at the title", VELMOR, at_title, signal_then(signal.SIGXCPU), 128 + 24,
         TITLE_CURSOR),
        ("velmor: SIGQUIT at the title", VELMOR, at_title, signal_then(signal.SIGQUIT), 128 + 3,
         TITLE_CURSOR),
    ]

    def check(label, program, reach, act, status, cursor=None, ends=None):
        # velmor's turns on the scaled clock: the pauses and the glide, 17 s, in under one.
        with PtySession([program], env=scaled()) as session:
            reach(session)
            act(session)
            ends_restored(session, status, cursor)
            if ends:
                out = session.output()
                assert out.endswith(ends), "ends %r" % out[-20:]

    each_row(rows, check)


def test_signal_at_the_end():
    """A terminating signal that comes after the ending key but before the
    program has ended is never reported as success: 128 + its number."""
    def notice_end(session):
        at_page_one(session)
        to_page(session, 3)
        awaits_key(session.pid)
        session.send(b"c")

    def velmor_break_message(session):  # velmor's quick end with status 0
        at_question(session)
        session.send(b"\x1c")
        then_key(MESSAGE, b"k")(session)

    # (label, program, the way to the ending key, signal). The signal comes
    # once the program is in the last pause of its end, after the ending key
    # and its last screen.
    rows = [("%s, %s in the end's last pause" % (name, signal.Signals(number).name),
             program, way, number)
            for name, program, way in (("notice's third key", NOTICE, notice_end),
                                       ("velmor's key after Break", VELMOR, velmor_break_message))
            for number in (signal.SIGTERM, signal.SIGHUP)]

    def check(label, program, way, number, runs=3):
        for run_ in range(runs):
            # The programs' clocks four times slow: the end's last pause, 20 ms,
            # lasts 80 ms, long enough to be seen on a loaded machine.
            with PtySession([program], env=scaled(0.25)) as session:
                way(session)
                in_last_pause(session.pid)
                session.signal(number)
                got = session.wait_exit()
                assert got == 128 + number, "run %d: exit status %d" % (run_ + 1, got)
                assert session.modes_kept(), "run %d: modes differ after the end" % (run_ + 1)

    each_row(rows, check)


def test_ignored_at_start():
    """A signal ignored at start (nohup, a background job) stays ignored; the
    others still end the program, and a hang-up of the terminal too."""
    def hang_up(session):
        session.hang_up()  # the terminal is gone: its modes cannot be read
        assert session.wait_exit(timeout=2.0) == 128 + 1

    def ends(number, status):
        def end(session):
            session.signal(number)
            assert session.wait_exit(timeout=2.0) == status, "status %d" % session.status
            assert session.modes_kept(), "terminal modes differ after the end"
        return end

    # (label, ignored at start, signal sent that must change nothing, how it then ends)
    rows = [
        ("SIGHUP ignored (nohup)", (signal.SIGHUP,), signal.SIGHUP, ends(signal.SIGTERM, 143)),
        ("SIGHUP ignored, the terminal hangs up", (signal.SIGHUP,), signal.SIGHUP, hang_up),
        ("SIGINT and SIGQUIT ignored (a background job)", (signal.SIGINT, signal.SIGQUIT),
         signal.SIGINT, ends(signal.SIGUSR1, 128 + 10)),
        ("SIGQUIT ignored", (signal.SIGQUIT,), signal.SIGQUIT, ends(signal.SIGINT, 255)),
    ]

    def check(label, ignored, first, end):
        with PtySession([NOTICE], ignored=ignored) as session:
            at_page_one(session)
            session.signal(first)
            session.send(b"a")  # the signal changed nothing: the key turns the page
            session.wait_output(NOTICE_PAGES[1])
            end(session)

    each_row(rows, check)


def test_terminal_goes_away():
    def check(label, program, reach):
        with PtySession([program]) as session:
            reach(session)
            session.hang_up()
            gone = time.monotonic()
            status = session.wait_exit(timeout=1.0)
            assert time.monotonic() - gone < 1.0
            assert status == 128 + 1, "status %d" % status

    each_row([("velmor at the question", VELMOR, at_question),
              ("notice at its first page", NOTICE, at_page_one)], check)


def test_no_controlling_terminal():
    """Standard input and output one terminal, but none controlling: the
    program runs on them, a whole notice run, and gives the modes back."""
    def setsid(program, folder):
        return [shutil.which("setsid"), "-w", program]

    def su_nobody(program, folder):  # the terminal is root's: nobody cannot open it by its name
        # A copy that nobody may run, wherever the build is (under /root, say).
        os.chmod(folder, 0o755)
        return [shutil.which("su"), "nobody", "-s", "/bin/sh", "-c", shutil.copy(program, folder)]

    # (label, command line, needs root)
    rows = [("setsid", setsid, False), ("su nobody -c, the terminal root's", su_nobody, True)]
    skipped = []

    def check(label, command, needs_root):
        if needs_root and (os.geteuid() != 0 or shutil.which("su") is None):
            skipped.append(label)
            return
        with tempfile.TemporaryDirectory() as folder, PtySession(command(NOTICE, folder)) as session:
            at_page_one(session)
            to_page(session, 3)
            session.send(b"c")
            ends_restored(session, 0, LAST_ROW)

    each_row(rows, check)
    if skipped:
        print("skipped (not root, or no su): " + "; ".join(skipped))
        sys.exit(77)


def test_no_terminal():
    def check(label, program):
        started = time.monotonic()
        run_ = subprocess.run(["setsid", "-w", program], stdin=subprocess.DEVNULL,
                              stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=5)
        assert time.monotonic() - started < 1.0
        assert run_.returncode == 1, run_.returncode
        lines = run_.stderr.decode().splitlines()
        assert len(lines) == 1 and "terminal" in lines[0], lines
        assert run_.stdout == b""
        print("   %s" % lines[0])

    each_row([("velmor", VELMOR), ("notice", NOTICE)], check)


def test_exit_race():
    """Leaving ends the same way however input keeps arriving: the signal
    keys pasted while the terminal's modes come back stop and kill nothing."""
    # (label, key, its echo once the terminal's modes are back, runs, statuses).
    # Ctrl+\ read together with "k" is a Break, which comes first: 255.
    rows = [("Ctrl+Z", b"\x1a", b"^Z", 20, (0,)), ("Ctrl+C", b"\x03", b"^C", 5, (0,)),
            ("Ctrl+\\", b"\x1c", b"^\\", 5, (0, 255))]

    def check(label, key, echo, runs, statuses):
        for run_ in range(runs):
            with PtySession([NOTICE], job_control=True) as session:
                try:
                    at_page_one(session)
                    to_page(session, 3)

                    def paste():
                        try:
                            os.write(session.master, b"k" + key * 200_000)
                        except OSError:
                            pass
                    threading.Thread(target=paste, daemon=True).start()
                    status = session.wait_exit(timeout=3.0)
                    assert status in statuses, "exit status %d" % status
                    ends_restored(session, status, echoed=echo)
                except AssertionError as e:
                    raise AssertionError("run %d: %s" % (run_ + 1, e))

    each_row(rows, check)


def test_crash_at_the_end():
    """A crash in the last milliseconds of the end, while the terminal's modes
    come back, still leaves them exactly as they were."""
    # (label, milliseconds between the last key and the crash, runs)
    rows = [("%d ms after the last key" % ms, ms, 3) for ms in (0, 2, 5, 10, 15, 20, 30)]

    def check(label, ms, runs):
        for run_ in range(runs):
            with PtySession([NOTICE]) as session:
                at_page_one(session)
                to_page(session, 3)
                session.send(b"c")
                time.sleep(ms / 1000)
                try:
                    session.signal(signal.SIGBUS)
                except ProcessLookupError:
                    pass  # already gone
                status = session.wait_exit()
                assert status in (0, 128 + signal.SIGBUS), "run %d: status %d" % (run_ + 1, status)
                assert session.modes_kept(), "run %d: modes differ after the end" % (run_ + 1)

    each_row(rows, check)


def test_typed_ahead():
    """Keys the program never read are dropped at its end: none reach the
    shell. They are typed while it is stopped, then a signal ends it."""
    # (label, program, how to reach the point, the signal that ends it, status)
    rows = [
        ("notice: SIGTERM", NOTICE, at_page_one, signal.SIGTERM, 128 + 15),
        ("notice: SIGINT (Break)", NOTICE, at_page_one, signal.SIGINT, 255),
        ("velmor: SIGHUP at the question", VELMOR, at_question, signal.SIGHUP, 128 + 1),
    ]

    def check(label, program, reach, number, status):
        with PtySession([program]) as session:
            reach(session)
            session.signal(signal.SIGSTOP)
            wait_state(session.pid, "T", 2.0)
            session.send(b"echo typed ahead\r")
            time.sleep(0.2)
            session.signal(number)
            session.signal(signal.SIGCONT)
            ends_restored(session, status)
            shell = os.open(os.ttyname(session.slave), os.O_RDONLY | os.O_NONBLOCK | os.O_NOCTTY)
            try:
                left = os.read(shell, 4096) if select.select([shell], [], [], 0.2)[0] else b""
            except BlockingIOError:
                left = b""
            finally:
                os.close(shell)
            assert left == b"", "the shell would read %r" % left

    each_row(rows, check)


def test_start_failures():
    """A start that cannot take the terminal says why on one line and ends
    with status 1, the terminal untouched."""
    # (label, the call that fails, what the message says)
    rows = [
        ("the terminal's modes refused", "tcsetattr", b"cannot set the terminal's modes"),
        ("a handler refused", "sigaction", b"cannot handle signal"),
        ("no stack for the handlers", "sigaltstack", b"cannot set up a stack"),
    ]

    def check(label, call, message):
        env = {"LD_PRELOAD": FAILING_CALL, "QUILLON_FAILING_CALL": call}
        with PtySession([VELMOR], env=env) as session:
            assert session.wait_exit(timeout=5.0) == 1, "exit status %d" % session.status
            assert session.modes_kept(), "terminal modes differ"
            lines = session.output().splitlines()  # standard error is the terminal too
            assert len(lines) == 1 and lines[0].startswith(b"velmor: " + message), lines
            assert b"\x1b" not in lines[0], "drew %r" % lines[0]
            print("   %s" % lines[0].decode())

    each_row(rows, check)


run(globals())
