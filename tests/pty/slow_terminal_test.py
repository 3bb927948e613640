"""Terminals that are slow, small or huge: one that stops reading still lets
every signal act within a second; the wrong size waits for room; a claimed
size of 10000x10000 keeps memory and output bounded."""

import signal
import time

from programs import (NOTICE, VELMOR, at_page_one, at_question, at_title, block_output, each_row,
                      ends_restored, given_back, run)
from pty_session import PtySession, wait_state
from renderer_output import RESIZE_REQUEST, SYNC_BEGIN, foreign_output


def test_stops_reading():
    """A terminal that stops reading: signals still act within a second, and
    the terminal gets back what can be given back."""
    # (label, program, how to reach the point, signal, exit status; None: a stop)
    rows = [
        ("notice: SIGTERM", NOTICE, at_page_one, signal.SIGTERM, 128 + 15),
        ("velmor: SIGHUP", VELMOR, at_question, signal.SIGHUP, 128 + 1),
        ("velmor: SIGUSR2", VELMOR, at_title, signal.SIGUSR2, 128 + 12),
        ("velmor: SIGQUIT (a crash)", VELMOR, at_title, signal.SIGQUIT, 128 + 3),
        ("notice: SIGINT (Break)", NOTICE, at_page_one, signal.SIGINT, 255),
        ("notice: SIGTSTP", NOTICE, at_page_one, signal.SIGTSTP, None),
    ]

    def check(label, program, reach, number, status):
        with PtySession([program], job_control=status is None) as session:
            reach(session)
            block_output(session)
            sent = time.monotonic()
            session.signal(number)
            if status is None:
                took = wait_state(session.pid, "T", 1.0)
                assert session.modes_kept(), "the terminal is given back before the stop"
                mark = len(session.output())
                session.resume_reading()
                time.sleep(0.3)
                given = session.output()[mark:]
                assert given_back(given), given[-80:]
                mark = len(session.output())
                session.signal(signal.SIGCONT)
                session.wait_output(b"Press Any Key To Continue", start=mark)
                assert not session.modes_kept(), "raw mode again"
                session.send(b"abc")
                ends_restored(session, 0)
                print("   stopped %.2f s after it was sent, and drew again" % took)
                return
            got = session.wait_exit(timeout=3.0)
            took = session.ended - sent
            assert got == status, "exit status %d, wanted %d" % (got, status)
            assert took < 1.0, "ended %.2f s after the signal" % took
            assert session.modes_kept(), "terminal modes differ after the end"
            session.resume_reading()
            time.sleep(0.3)
            output = session.output()
            assert given_back(output), "no reset at the end: %r" % output[-80:]
            print("   ended %.2f s after it was sent" % took)

    each_row(rows, check)


def test_size():
    with PtySession([NOTICE], rows=20, columns=60) as session:
        session.wait_output(b"60x20")
        out = session.output()
        assert out.count(RESIZE_REQUEST) == 1, "one request to become 80x25"
        assert b"Please make the terminal 80x25." in out
        assert b"Press Any Key" not in out, "the page waits for room"
        time.sleep(0.2)
        mark = len(session.output())
        session.resize(25, 80)  # the kernel sends SIGWINCH
        session.wait_output(b"Press Any Key To Continue", start=mark)
        grown = session.output()[mark:]
        assert grown.count(SYNC_BEGIN) == 1, "drawn at once, in one update"
        mark = len(session.output())
        session.resize(30, 100)
        session.wait_output(b"Press Any Key To Continue", start=mark)
        larger = session.output()[mark:]
        assert larger.count(b" " * 100) >= 30 - 25, "black around the screen, to the last row"
        assert session.output().count(RESIZE_REQUEST) == 1
        session.send(b"abc")
        ends_restored(session, 0)
        foreign = foreign_output(session.output())
        assert not foreign, "only the renderer's own output, the size notice's included: " + foreign
        print("ok: size")


def test_huge_size():
    """A terminal claiming 10000x10000: memory and output stay bounded, only
    the renderer's own sequences go out, and SIGTERM still ends the program
    at once."""
    with PtySession([NOTICE], rows=10000, columns=10000) as session:
        session.wait_output(SYNC_BEGIN, timeout=30)  # the first drawing has begun
        first = session.settle(timeout=60)
        session.signal(signal.SIGWINCH)  # drawn again...
        deadline = time.monotonic() + 30
        while session.bytes_written() < first + 64 and time.monotonic() < deadline:
            time.sleep(0.01)
        redraw = session.settle(timeout=60) - first
        drawn = session.output()
        session.signal(signal.SIGWINCH)
        time.sleep(0.2)  # ...and while the next drawing is under way, SIGTERM
        resident = session.resident_kib()
        sent = time.monotonic()
        session.signal(signal.SIGTERM)
        status = session.wait_exit(timeout=5)
        took = session.ended - sent
        print("10000x10000: peak resident %d KiB, first drawing %d bytes, a redraw %d bytes, "
              "ended %.2f s after SIGTERM" % (resident, first, redraw, took))
        assert status == 128 + 15, "exit status %d" % status
        assert took < 1.0, "ended %.2f s after SIGTERM" % took
        assert session.modes_kept(), "terminal modes differ after the end"
        assert resident < 8 * 1024, "peak resident %d KiB" % resident
        assert first <= 1_100_000, "the first drawing wrote %d bytes" % first
        assert redraw <= 1_100_000, "a redraw wrote %d bytes" % redraw
        foreign = foreign_output(drawn)
        assert not foreign, "only the renderer's own output, its erases included: " + foreign


run(globals())
