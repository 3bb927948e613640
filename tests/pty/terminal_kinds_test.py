"""The kind of terminal: the locale's character set, the terminal's answer
to the probe where the locale names none (an answer that comes late, after
the short wait, is still taken as the answer and never as a key), and the
colours inside GNU screen."""

import re
import signal
import threading
import time

from programs import NOTICE, VELMOR, at_page_one, at_title, each_row, ends_restored, run
from pty_session import PtySession

PROBE = b"\r\xc3\xa9\x1b[6n"
PAGE_TWO, PAGE_THREE = b"REFER TO OURSELVES AS", b"Press Any Key To End"


def answering(*steps):
    """A terminal that, once it sees the probe, sends each (after seconds,
    bytes) step in turn."""
    answered = []  # its own, as the reader may call it before the session is returned

    def on_output(session):
        if answered or PROBE not in session.output():
            return
        answered.append(True)

        def send():
            for after, data in steps:
                time.sleep(after)
                session.send(data)
        threading.Thread(target=send, daemon=True).start()
    return on_output


def page_one_stays(session):
    time.sleep(1.0)
    assert PAGE_TWO not in session.output(), "the answer read as a key"
    session.send(b"a")
    session.wait_output(PAGE_TWO)


def one_key_one_page(session):
    session.wait_output(PAGE_TWO)  # the key, not the answer
    time.sleep(0.8)
    assert PAGE_THREE not in session.output(), "the answer read as a key"


def title_stays(session):
    time.sleep(1.0)
    assert b"ENTER YOUR QUESTION" not in session.output(), "the answer read as a key"


def test_terminal_kinds():
    c_locale = {"LANG": "C"}
    late = 0.6  # past the wait at start
    # (label, program, environment, terminal's answer, probe sent, look-alikes, what follows)
    rows = [
        ("UTF-8 locale", NOTICE, {}, None, False, False, None),
        ("C locale, one column", NOTICE, c_locale, answering((0, b"\x1b[7;2R")), True, False,
         None),
        ("C locale, two columns", NOTICE, c_locale, answering((0, b"\x1b[7;3R")), True, True, None),
        ("POSIX locale, no answer", NOTICE, {"LC_ALL": "POSIX"}, None, True, False, None),
        ("C locale, a key typed before the answer", NOTICE, c_locale,
         answering((0, b"a"), (0.05, b"\x1b[7;2R")), True, False, one_key_one_page),
        ("C locale, a late answer on row 1 is no Shift+F3", NOTICE, c_locale,
         answering((late, b"\x1b[1;2R")), True, False, page_one_stays),
        ("velmor, C locale, a late answer on row 1 is no key", VELMOR, c_locale,
         answering((late, b"\x1b[1;2R")), True, False, title_stays),
        ("C locale, a late answer cut in two", NOTICE, c_locale,
         answering((late, b"\x1b[1;"), (0.01, b"2R")), True, False, page_one_stays),
        ("C locale, a key, then a late answer", NOTICE, c_locale,
         answering((0.4, b"a"), (0.3, b"\x1b[1;2R")), True, False, one_key_one_page),
        ("C locale, a late answer of two columns changes nothing", NOTICE, c_locale,
         answering((late, b"\x1b[1;3R")), True, False, page_one_stays),
    ]

    def check(label, program, env, on_output, probed, ascii, after):
        with PtySession([program], env=env, on_output=on_output) as session:
            started = time.monotonic()
            (at_page_one if program == NOTICE else at_title)(session)
            assert time.monotonic() - started < 2.0
            if after:
                after(session)
            out = session.output()
            assert (PROBE in out) == probed, "probe sent: %s" % (PROBE in out)
            if probed:
                assert out.count(b"\x1b[6n") == 1, "asked once"
                at = out.index(PROBE) + len(PROBE)
                assert out[at:at + 4] == b"\r  \r", "erased with blanks: %r" % out[:40]
                out = out[at:]
            high = [b for b in out if b >= 0x80]
            assert (not high) == ascii, "%d bytes above 0x7F" % len(high)
            session.signal(signal.SIGTERM)
            ends_restored(session, 128 + 15)

    each_row(rows, check)


def test_colours():
    """The exact palette where COLORTERM says so, but not inside GNU screen."""
    truecolour = {"COLORTERM": "truecolor"}
    rows = [("COLORTERM=truecolor", truecolour, True),
            ("COLORTERM=truecolor inside screen", dict(truecolour, STY="4242.pts-0.host"), False)]

    def check(label, env, direct):
        with PtySession([NOTICE], env=env) as session:
            at_page_one(session)
            out = session.output()
            assert (b"38;2;" in out) == direct, "24-bit colour: %s" % (not direct)
            assert direct or re.search(rb"\x1b\[[0-9;]*;40m", out), "no SGR 40"
            session.signal(signal.SIGTERM)
            ends_restored(session, 128 + 15)

    each_row(rows, check)


run(globals())
