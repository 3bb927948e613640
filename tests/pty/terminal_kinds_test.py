"""The kind of terminal: the locale's character set, the terminal's answer
to the probe where the locale names none (an answer that comes late, after
the short wait, is still taken as the answer and never as a key), and the
colours: 24-bit, 256 or 16, inside GNU screen and in tmux."""

import os
import re
import shutil
import signal
import subprocess
import sys
import tempfile
import threading
import time

from programs import (NOTICE, VELMOR, at_page_one, at_title, each_row, ends_restored, run,
                      to_page)
from pty_session import PtySession

PROBE = b"\r\xc3\xa9\x1b[6n"


def answering(*steps):
    """A terminal that, once it sees the probe, sends each (after seconds,
    bytes) step in turn; `on_output.sent` is set once all have gone."""
    answered = []  # its own, as the reader may call it before the session is returned

    def on_output(session):
        if answered or PROBE not in session.output():
            return
        answered.append(True)

        def send():
            for after, data in steps:
                time.sleep(after)
                session.send(data)
            on_output.sent.set()
        threading.Thread(target=send, daemon=True).start()
    on_output.sent = threading.Event()
    return on_output


def counts_one_key(typed_before):
    """notice has taken `typed_before` keys and the answer, and is on the page
    those keys alone bring: with two keys more it is on page 3, and Break
    there ends it with 255. Had the answer counted as a key, the second key
    would have ended it, with 0, before the Break came."""
    def after(session, answer):
        answer.sent.wait(5)
        to_page(session, 3, at=typed_before + 1)
        session.send(b"\x1c")
        return 255
    return after


def title_stays(session, answer):
    """The key after the answer brings the question screen, and the key after
    that is the entry's first letter, echoed alone. Had the answer been a
    key, the first would have been the entry's first letter."""
    answer.sent.wait(5)
    session.send(b"%")
    session.wait_output(b"ENTER YOUR QUESTION BELOW:")
    mark = len(session.output())
    session.send(b"~")
    session.wait_output(b"~", start=mark)
    assert b"%" not in session.output(), "the answer read as a key"
    session.signal(signal.SIGTERM)
    return 128 + 15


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
         answering((0, b"a"), (0.05, b"\x1b[7;2R")), True, False, counts_one_key(1)),
        ("C locale, a late answer on row 1 is no Shift+F3", NOTICE, c_locale,
         answering((late, b"\x1b[1;2R")), True, False, counts_one_key(0)),
        ("velmor, C locale, a late answer on row 1 is no key", VELMOR, c_locale,
         answering((late, b"\x1b[1;2R")), True, False, title_stays),
        ("C locale, a late answer cut in two", NOTICE, c_locale,
         answering((late, b"\x1b[1;"), (0.01, b"2R")), True, False, counts_one_key(0)),
        ("C locale, a key, then a late answer", NOTICE, c_locale,
         answering((0.4, b"a"), (0.3, b"\x1b[1;2R")), True, False, counts_one_key(1)),
        ("C locale, a late answer of two columns changes nothing", NOTICE, c_locale,
         answering((late, b"\x1b[1;3R")), True, False, counts_one_key(0)),
    ]

    def check(label, program, env, on_output, probed, ascii, after):
        with PtySession([program], env=env, on_output=on_output) as session:
            started = time.monotonic()
            (at_page_one if program == NOTICE else at_title)(session)
            assert time.monotonic() - started < 2.0
            status = after(session, on_output) if after else None
            out = session.output()
            assert (PROBE in out) == probed, "probe sent: %s" % (PROBE in out)
            if probed:
                assert out.count(b"\x1b[6n") == 1, "asked once"
                at = out.index(PROBE) + len(PROBE)
                assert out[at:at + 4] == b"\r  \r", "erased with blanks: %r" % out[:40]
                out = out[at:]
            high = [b for b in out if b >= 0x80]
            assert (not high) == ascii, "%d bytes above 0x7F" % len(high)
            if status is None:
                session.signal(signal.SIGTERM)
            ends_restored(session, status or 128 + 15)

    each_row(rows, check)


def test_colours():
    """The exact palette where COLORTERM says so, but not inside GNU screen;
    the 256-colour palette's nearest entries where TERM ends in -256color;
    else the 16 ANSI colours. Background black is each mode's own."""
    truecolour = {"COLORTERM": "truecolor", "TERM": "xterm-256color"}
    # (label, environment, the SGR of background black, of page 1's yellow frame)
    rows = [("COLORTERM=truecolor", truecolour, b"48;2;0;0;0", b"38;2;255;255;85"),
            ("COLORTERM=truecolor inside screen", dict(truecolour, TERM="screen", STY="1.pts-0.h"),
             b"40", b"93"),
            ("inside screen set up for 256 colours", dict(truecolour, TERM="screen-256color",
                                                          STY="1.pts-0.h"),
             b"48;5;16", b"38;5;227"),
            ("TERM=xterm-256color", {"TERM": "xterm-256color"}, b"48;5;16", b"38;5;227"),
            ("TERM=xterm", {"TERM": "xterm"}, b"40", b"93"),
            ("TERM=linux", {"TERM": "linux"}, b"40", b"93")]

    def check(label, env, black, yellow):
        with PtySession([NOTICE], env=env) as session:
            at_page_one(session)
            sgrs = re.findall(rb"\x1b\[([0-9;]*)m", session.output())
            params = b";" + b";".join(sgrs) + b";"
            assert b";" + black + b";" in params, "no %r among %r" % (black, sgrs[:6])
            assert b";" + yellow + b";" in params, "no %r among %r" % (yellow, sgrs[:6])
            for other in (b"38;2;", b"38;5;"):
                assert other in yellow or other not in params, "%r sent too" % other
            session.signal(signal.SIGTERM)
            ends_restored(session, 128 + 15)

    each_row(rows, check)


def test_tmux_colours():
    """In tmux (TERM=tmux-256color, no 24-bit colour), as tmux itself holds
    the screen: each cell of notice's page 1 in the palette entry the renderer
    chose, read back with capture-pane -e."""
    if shutil.which("tmux") is None:
        print("tmux is not installed: skipped (apt-get install tmux)")
        sys.exit(77)
    folder = tempfile.mkdtemp(prefix="pty-tmux-")
    socket = os.path.join(folder, "tmux")
    env = {k: v for k, v in os.environ.items() if k not in ("COLORTERM", "TMUX")}
    tmux = ["tmux", "-u", "-S", socket]
    try:
        subprocess.run(tmux + ["-f", "/dev/null", "new-session", "-d", "-x", "80", "-y", "25",
                               NOTICE + "; sleep 60"], env=env, check=True)
        end = time.monotonic() + 10
        while True:
            shown = subprocess.run(tmux + ["capture-pane", "-p", "-e"], check=True, text=True,
                                   stdout=subprocess.PIPE).stdout
            if "Press Any Key To Continue" in shown:
                break
            assert time.monotonic() < end, "page 1 never showed:\n" + shown
            time.sleep(0.05)
        colours = set(re.findall(r"\x1b\[[0-9;]*?[34]8;5;(\d+)", shown))
        assert "227" in colours and "16" in colours, "entries shown: %s" % sorted(colours)
        assert not re.search(r"\x1b\[[0-9;]*[34]8;2;", shown), "24-bit colour in tmux"
        print("ok: tmux shows page 1 in entries %s" % ", ".join(sorted(colours, key=int)))
    finally:
        subprocess.run(tmux + ["kill-server"], stderr=subprocess.DEVNULL)
        shutil.rmtree(folder, ignore_errors=True)


run(globals())
