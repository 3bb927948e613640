"""Every way out of the programs on a pseudo-terminal gives the terminal back:
the normal ends, Break, a fault, every signal that ends them, a terminal that
goes away or was never there, keys still arriving at the end, and a start
that cannot take the terminal."""

import os
import select
import signal
import subprocess
import threading
import time

from programs import (FAILING_CALL, FAULT, NOTICE, TITLE_CURSOR, VELMOR, at_page_one, at_question,
                      at_title, each_row, ends_restored, run, wait_state)
from pty_session import PtySession


def keys(*chunks):
    def act(s):
        for chunk in chunks:
            time.sleep(0.7)  # past the short pause before "Hit any key"
            s.send(chunk)
    return act


def signal_then(number, *chunks):
    def act(s):
        s.signal(number)
        keys(*chunks)(s)
    return act


def test_exit_paths():
    def farewell(s):
        keys(b"\r", b"n")(s)
        s.wait_output(b"GOODBYE FOR NOW!!", timeout=25)

    # (label, program, how to reach the point, what to do there, status[, cursor])
    rows = [
        ("notice: normal end", NOTICE, at_page_one, keys(b"a", b"b", b"c"), 0),
        ("notice: Ctrl+\\", NOTICE, at_page_one, keys(b"\x1c"), 255),
        ("notice: SIGINT", NOTICE, at_page_one, signal_then(signal.SIGINT), 255),
        ("notice: SIGTERM", NOTICE, at_page_one, signal_then(signal.SIGTERM), 128 + 15),
        ("notice: SIGHUP", NOTICE, at_page_one, signal_then(signal.SIGHUP), 128 + 1),
        ("notice: SIGSEGV", NOTICE, at_page_one, signal_then(signal.SIGSEGV), 128 + 11),
        ("velmor: farewell", VELMOR, at_question, farewell, 0),
        ("velmor: Ctrl+\\ at the question", VELMOR, at_question, keys(b"\x1c", b"k"), 0),
        ("velmor: Ctrl+C at the question", VELMOR, at_question, keys(b"\x03", b"k"), 0),
        ("velmor: SIGINT at the question", VELMOR, at_question, signal_then(signal.SIGINT, b"k"), 0),
        ("velmor: SIGTERM", VELMOR, at_question, signal_then(signal.SIGTERM), 128 + 15),
        ("velmor: SIGHUP", VELMOR, at_question, signal_then(signal.SIGHUP), 128 + 1),
        ("velmor: SIGABRT", VELMOR, at_question, signal_then(signal.SIGABRT), 128 + 6),
        ("velmor: SIGSEGV", VELMOR, at_question, signal_then(signal.SIGSEGV), 128 + 11),
        ("a fault through the library", FAULT,
         lambda s: s.wait_output(b"Hit any key to return to system"), keys(b"k"), 1),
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

    def check(label, program, reach, act, status, cursor=None):
        with PtySession([program]) as session:
            reach(session)
            act(session)
            ends_restored(session, status, cursor)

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
            time.sleep(0.5)
            assert session.process_state() in "SR", "it ended"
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
                    session.send(b"a")
                    session.wait_output(b"REFER TO OURSELVES AS")
                    session.send(b"b")
                    session.wait_output(b"Press Any Key To End")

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
                session.send(b"a")
                session.wait_output(b"REFER TO OURSELVES AS")
                session.send(b"b")
                session.wait_output(b"Press Any Key To End")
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
