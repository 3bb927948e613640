"""The programs under bad conditions, on a pseudo-terminal: every way out
gives the terminal back; a terminal that goes away, none at all, a stop
and a continue, the wrong size, a huge paste, hostile bytes."""

import os
import re
import signal
import subprocess
import sys
import time

from pty_session import PtySession

VELMOR, NOTICE, FAULT = sys.argv[2], sys.argv[3], sys.argv[4]
RESET, SHOW_CURSOR = b"\x1b[0m", b"\x1b[?25h"


def ends_restored(session, status):
    got = session.wait_exit()
    assert got == status, "exit status %d, wanted %d" % (got, status)
    assert session.modes_kept(), "terminal modes differ after the end"
    tail = session.output()[-80:]
    assert RESET in tail and SHOW_CURSOR in tail, "no reset at the end: %r" % tail


def at_question(session):
    session.wait_output(b"PRESS ANY KEY TO BEGIN")
    session.send(b"x")
    session.wait_output(b"ENTER YOUR QUESTION BELOW:")


def at_page_one(session):
    session.wait_output(b"Press Any Key To Continue")


def test_exit_paths():
    # (label, program, how to reach the point, what to do there, status)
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

    rows = [
        ("notice: normal end", NOTICE, at_page_one, keys(b"a", b"b", b"c"), 0),
        ("notice: Ctrl+\\", NOTICE, at_page_one, keys(b"\x1c"), 255),
        ("notice: SIGINT", NOTICE, at_page_one, signal_then(signal.SIGINT), 255),
        ("notice: SIGTERM", NOTICE, at_page_one, signal_then(signal.SIGTERM), 128 + 15),
        ("notice: SIGHUP", NOTICE, at_page_one, signal_then(signal.SIGHUP), 128 + 1),
        ("notice: SIGSEGV", NOTICE, at_page_one, signal_then(signal.SIGSEGV), 128 + 11),
        ("velmor: farewell", VELMOR, at_question, keys(b"\r", b"n"), 0),
        ("velmor: Ctrl+\\ at the question", VELMOR, at_question, keys(b"\x1c", b"k"), 0),
        ("velmor: Ctrl+C at the question", VELMOR, at_question, keys(b"\x03", b"k"), 0),
        ("velmor: SIGINT at the question", VELMOR, at_question, signal_then(signal.SIGINT, b"k"), 0),
        ("velmor: SIGTERM", VELMOR, at_question, signal_then(signal.SIGTERM), 128 + 15),
        ("velmor: SIGHUP", VELMOR, at_question, signal_then(signal.SIGHUP), 128 + 1),
        ("velmor: SIGABRT", VELMOR, at_question, signal_then(signal.SIGABRT), 128 + 6),
        ("velmor: SIGSEGV", VELMOR, at_question, signal_then(signal.SIGSEGV), 128 + 11),
        ("a fault through the library", FAULT,
         lambda s: s.wait_output(b"Hit any key to return to system"), keys(b"k"), 1),
    ]
    for label, program, reach, act, status in rows:
        with PtySession([program]) as session:
            try:
                reach(session)
                act(session)
                if label == "velmor: farewell":
                    session.wait_output(b"GOODBYE FOR NOW!!", timeout=25)
                ends_restored(session, status)
            except AssertionError as e:
                raise AssertionError("%s: %s" % (label, e))
            print("ok:", label)


def test_terminal_goes_away():
    for program, reach in ((VELMOR, at_question), (NOTICE, at_page_one)):
        session = PtySession([program])
        try:
            reach(session)
            session.hang_up()
            gone = time.monotonic()
            status = session.wait_exit(timeout=1.0)
            assert time.monotonic() - gone < 1.0
            assert status == 128 + 1, "status %d" % status
            print("ok: %s ends when its terminal goes away" % os.path.basename(program))
        finally:
            session.close()


def test_no_terminal():
    for program in (VELMOR, NOTICE):
        started = time.monotonic()
        run = subprocess.run(["setsid", "-w", program], stdin=subprocess.DEVNULL,
                             stdout=subprocess.PIPE, stderr=subprocess.PIPE, timeout=5)
        assert time.monotonic() - started < 1.0
        assert run.returncode == 1, run.returncode
        lines = run.stderr.decode().splitlines()
        assert len(lines) == 1 and "terminal" in lines[0], lines
        assert run.stdout == b""
        print("ok: %s without a terminal: %s" % (os.path.basename(program), lines[0]))


def test_stop_and_continue():
    with PtySession([NOTICE], job_control=True) as session:
        at_page_one(session)
        raw = session.modes_now()
        assert raw != session.modes_before, "raw mode while running"
        session.signal(signal.SIGTSTP)
        deadline = time.monotonic() + 2
        while session.process_state() != "T":
            assert time.monotonic() < deadline, "it did not stop"
            time.sleep(0.01)
        assert session.modes_kept(), "the terminal is given back before the stop"
        mark = len(session.output())
        session.signal(signal.SIGCONT)
        session.wait_output(b"Press Any Key To Continue", start=mark)
        assert session.modes_now() == raw, "raw mode again"
        redraw = session.output()[mark:]
        assert redraw.count(b"\xe2\x96\x91") >= 80, "the whole screen is drawn again"
        session.send(b"abc")
        ends_restored(session, 0)
        print("ok: stop and continue")


def test_size():
    with PtySession([NOTICE], rows=20, columns=60) as session:
        session.wait_output(b"60x20")
        out = session.output()
        assert out.count(b"\x1b[8;25;80t") == 1, "one request to become 80x25"
        assert b"Please make the terminal 80x25." in out
        assert b"Press Any Key" not in out, "the page waits for room"
        time.sleep(0.2)
        mark = len(session.output())
        session.resize(25, 80)  # the kernel sends SIGWINCH
        session.wait_output(b"Press Any Key To Continue", start=mark)
        grown = session.output()[mark:]
        assert grown.count(b"\x1b[?2026h") == 1, "drawn at once, in one update"
        mark = len(session.output())
        session.resize(30, 100)
        session.wait_output(b"Press Any Key To Continue", start=mark)
        larger = session.output()[mark:]
        assert b"\x1b[30;1H" in larger, "black around the screen, to the last row"
        assert session.output().count(b"\x1b[8;25;80t") == 1
        session.send(b"abc")
        ends_restored(session, 0)
        print("ok: size")


def test_paste():
    with PtySession([VELMOR]) as session:
        at_question(session)
        paste = (b"0123456789" * 1_000_000)  # 10 MB
        writer_done = []

        def write_all():
            view = memoryview(paste)
            while view:
                try:
                    n = os.write(session.master, view[:65536])
                except OSError:
                    break
                view = view[n:]
            writer_done.append(True)

        import threading
        writer = threading.Thread(target=write_all, daemon=True)
        writer.start()
        writer.join(timeout=60)
        assert writer_done, "the program stopped reading"
        time.sleep(0.5)
        assert session.resident_kib() < 8 * 1024, "peak resident %d KiB" % session.resident_kib()
        session.send(b"\r")
        session.wait_output(b"PLACE FINGERS", timeout=10)
        out = session.output()
        assert session.process_state() in "SR"
        print("ok: 10 MB paste, peak resident %d KiB, cpu %.2f s" %
              (session.resident_kib(), session.cpu_seconds()))
        session.signal(signal.SIGTERM)
        ends_restored(session, 128 + 15)


def test_hostile_input():
    """Whatever is typed, only the renderer's own sequences and glyphs go out."""
    allowed = re.compile(rb"\x1b\[(\?2026[hl]|\?25[hl]|[0-9;]*[HmC]|8;25;80t)")
    import random
    rng = random.Random(5)
    junk = bytes(rng.randrange(256) for _ in range(20000))
    junk += b"\x1b]0;title\x07\x1b[2J\x1bc\x1b[?1049h\x1bP+q\x1b\\\x9b31m"
    with PtySession([VELMOR]) as session:
        at_question(session)
        mark = len(session.output())
        for i in range(0, len(junk), 512):
            session.send(junk[i:i + 512].replace(b"\r", b"").replace(b"\n", b"")
                         .replace(b"\x03", b"").replace(b"\x1c", b""))
        time.sleep(1)
        out = session.output()[mark:]
        stripped = allowed.sub(b"", out).replace(b"\x07", b"")
        bad = [b for b in stripped if b < 0x20 or b == 0x7F]
        assert not bad, "control bytes reached the terminal: %r" % bytes(bad[:20])
        stripped.decode("utf-8")  # and all of it is well-formed UTF-8
        session.signal(signal.SIGTERM)
        ends_restored(session, 128 + 15)
        print("ok: hostile input")


TESTS = {name[5:]: f for name, f in globals().items() if name.startswith("test_")}
TESTS[sys.argv[1]]()
