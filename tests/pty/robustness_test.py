"""The programs under bad conditions, on a pseudo-terminal: every way out
gives the terminal back; a terminal that goes away, none at all, a stop
and a continue, the wrong size, a huge paste, hostile bytes."""

import os
import random
import re
import signal
import subprocess
import sys
import threading
import time

from pty_session import PtySession

VELMOR, NOTICE, FAULT = sys.argv[2], sys.argv[3], sys.argv[4]
SHOW_CURSOR, HIDE_CURSOR = b"\x1b[?25h", b"\x1b[?25l"


def given_back(output):
    """Whether the output leaves the attributes reset (CSI m or CSI 0 m, then
    at most a cursor position and the cursor shown) and the cursor shown."""
    reset = re.search(rb"\x1b\[0?m(\x1b\[[0-9;]*H)?(\x1b\[\?25h)?$", output)
    return bool(reset) and output.rfind(SHOW_CURSOR) > output.rfind(HIDE_CURSOR)


TITLE_CURSOR = (19, 1)  # below "PRESS ANY KEY TO BEGIN", where velmor's title waits


def final_cursor(output, columns=80):
    """Where the output leaves the cursor: its last cursor position (CUP),
    followed through the moves, line feeds and glyphs after it."""
    places = list(re.finditer(rb"\x1b\[(\d*)(?:;(\d*))?H", output))
    if not places:
        return None
    row, column = int(places[-1].group(1) or 1), int(places[-1].group(2) or 1)
    pending = False  # a glyph in the last column: the cursor waits there to wrap
    rest = output[places[-1].end():].decode("utf-8", "replace")
    moves = {"A": (-1, 0), "B": (1, 0), "C": (0, 1), "D": (0, -1)}
    at = 0
    while at < len(rest):
        sequence = re.match(r"\x1b\[([0-9;?]*)([@-~])", rest[at:])
        if sequence:
            count = int(sequence.group(1)) if sequence.group(1).isdigit() else 1
            final = sequence.group(2)
            if final in moves:
                row, column = row + moves[final][0] * count, column + moves[final][1] * count
            elif final == "G":
                column = count
            elif final == "d":
                row = count
            elif final == "r":
                row, column = 1, 1  # DECSTBM homes the cursor
            pending = pending and final in "mhl"
            at += sequence.end()
            continue
        c = rest[at]
        if c in "\r\n\b":
            column = 1 if c == "\r" else column - 1 if c == "\b" else column
            row += c == "\n"
            pending = False
        elif c >= " ":
            pending = column == columns
            column = min(column + 1, columns)
        at += 1
    return row, column


def ends_restored(session, status, cursor=None, timeout=10.0, echoed=b""):
    """`echoed`: what the terminal echoes of keys arriving after the end."""
    got = session.wait_exit(timeout)
    assert got == status, "exit status %d, wanted %d" % (got, status)
    assert session.modes_kept(), "terminal modes differ after the end"
    output = session.output().replace(echoed or b"\0", b"")
    assert given_back(output), "no reset at the end: %r" % output[-80:]
    if cursor:
        place = final_cursor(session.output())
        assert place == cursor, "the cursor is left at %s, not %s; ends %r" % (place, cursor, tail)


def at_title(session):
    session.wait_output(b"PRESS ANY KEY TO BEGIN")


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
    for label, program, reach, act, status, *cursor in rows:
        with PtySession([program]) as session:
            try:
                reach(session)
                act(session)
                if label == "velmor: farewell":
                    session.wait_output(b"GOODBYE FOR NOW!!", timeout=25)
                ends_restored(session, status, *cursor)
            except AssertionError as e:
                raise AssertionError("%s: %s" % (label, e))
            print("ok:", label)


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
    for label, ignored, first, end in rows:
        with PtySession([NOTICE], ignored=ignored) as session:
            try:
                at_page_one(session)
                session.signal(first)
                time.sleep(0.5)
                assert session.process_state() in "SR", "it ended"
                end(session)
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
        assert redraw.count(b"\x1b[?2026h") == 1, "drawn again once"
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
        assert larger.count(b" " * 100) >= 30 - 25, "black around the screen, to the last row"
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
    allowed = re.compile(rb"\x1b\[(\?2026[hl]|\?25[hl]|[0-9;]*[HmABCDGdr]|8;25;80t)|[\b\n\r]")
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


def wait_state(session, wanted, timeout):
    """Waits until the process is in a state; the time it took."""
    started = time.monotonic()
    while True:
        state = session.process_state()
        if state == wanted:
            return time.monotonic() - started
        assert time.monotonic() - started < timeout, "state %s after %.1f s" % (state, timeout)
        time.sleep(0.01)


def block_output(session):
    """The terminal stops reading; redraws fill its buffer until the
    program's writes block."""
    session.pause_reading()
    end = time.monotonic() + 10
    last, quiet = session.bytes_written(), 0
    while time.monotonic() < end:
        session.signal(signal.SIGWINCH)  # the whole screen drawn again
        time.sleep(0.05)
        now = session.bytes_written()
        quiet = quiet + 1 if now - last < 64 else 0
        last = now
        if quiet >= 6:
            return
    raise AssertionError("the program's writes never blocked")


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
    for label, program, reach, number, status in rows:
        with PtySession([program], job_control=status is None) as session:
            try:
                reach(session)
                block_output(session)
                sent = time.monotonic()
                session.signal(number)
                if status is None:
                    took = wait_state(session, "T", 1.0)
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
                    print("ok: %s stops %.2f s after it is sent, and draws again" % (label, took))
                    continue
                got = session.wait_exit(timeout=3.0)
                took = session.ended - sent
                assert got == status, "exit status %d, wanted %d" % (got, status)
                assert took < 1.0, "ended %.2f s after the signal" % took
                assert session.modes_kept(), "terminal modes differ after the end"
                session.resume_reading()
                time.sleep(0.3)
                output = session.output()
                assert given_back(output), "no reset at the end: %r" % output[-80:]
                print("ok: %s ends %.2f s after it is sent" % (label, took))
            except AssertionError as e:
                raise AssertionError("%s: %s" % (label, e))


def test_signal_storm():
    """Signals that queue up merge: one stop, one redraw; a storm ends running."""

    def three_stops(session):
        block_output(session)
        for _ in range(3):
            session.signal(signal.SIGTSTP)
            time.sleep(0.05)
        wait_state(session, "T", 1.0)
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
    for label, (rows_, columns), act in rows:
        with PtySession([NOTICE], rows=rows_, columns=columns, job_control=True) as session:
            try:
                at_page_one(session)
                act(session)
                time.sleep(1.0)
                assert session.process_state() != "T", "stopped at the end"
                session.signal(signal.SIGTERM)
                ends_restored(session, 128 + 15)
            except AssertionError as e:
                raise AssertionError("%s: %s" % (label, e))
            print("ok: %s: running at the end" % label)


def test_huge_size():
    """A terminal claiming 10000x10000: memory and output stay bounded, and
    SIGTERM still ends the program at once."""
    with PtySession([NOTICE], rows=10000, columns=10000) as session:
        session.wait_output(b"\x1b[?2026h", timeout=30)  # the first drawing has begun
        first = session.settle(timeout=60)
        session.signal(signal.SIGWINCH)  # drawn again...
        deadline = time.monotonic() + 30
        while session.bytes_written() < first + 64 and time.monotonic() < deadline:
            time.sleep(0.01)
        redraw = session.settle(timeout=60) - first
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


def test_exit_race():
    """Leaving ends the same way however input keeps arriving: the signal
    keys pasted while the terminal's modes come back stop and kill nothing."""
    # (label, key, its echo once the terminal's modes are back, runs, statuses).
    # Ctrl+\ read together with "k" is a Break, which comes first: 255.
    rows = [("Ctrl+Z", b"\x1a", b"^Z", 20, (0,)), ("Ctrl+C", b"\x03", b"^C", 5, (0,)),
            ("Ctrl+\\", b"\x1c", b"^\\", 5, (0, 255))]
    for label, key, echo, runs, statuses in rows:
        for run in range(runs):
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
                    raise AssertionError("%s, run %d: %s" % (label, run + 1, e))
        print("ok: %d runs of \"k\" then 200,000 times %s" % (runs, label))


def test_terminal_kinds():
    """The locale's character set, the terminal's answer where it names
    none, and the colours inside GNU screen."""
    probe = b"\r\xc3\xa9\x1b[6n"

    def answers(column, first=b""):
        answered = []  # its own, as the reader may call it before the session is returned

        def on_output(session):
            if not answered and probe in session.output():
                answered.append(True)
                session.send(first)
                time.sleep(0.05)
                session.send(b"\x1b[7;%dR" % column)
        return on_output

    c_locale = {"LANG": "C"}
    # (label, environment, terminal's answer, probe sent, look-alikes, key typed in it)
    rows = [
        ("UTF-8 locale", {}, None, False, False, b""),
        ("C locale, one column", c_locale, answers(2), True, False, b""),
        ("C locale, two columns", c_locale, answers(3), True, True, b""),
        ("POSIX locale, no answer", {"LC_ALL": "POSIX"}, None, True, False, b""),
        ("C locale, a key typed before the answer", c_locale, answers(2, b"a"), True, False, b"a"),
    ]
    for label, env, on_output, probed, ascii, typed in rows:
        with PtySession([NOTICE], env=env, on_output=on_output) as session:
            try:
                started = time.monotonic()
                at_page_one(session)
                assert time.monotonic() - started < 2.0
                if typed:
                    session.wait_output(b"REFER TO OURSELVES AS")  # the key, not the answer
                    time.sleep(0.5)
                    assert b"Press Any Key To End" not in session.output(), "the answer as a key"
                out = session.output()
                assert (probe in out) == probed, "probe sent: %s" % (probe in out)
                if probed:
                    assert out.count(b"\x1b[6n") == 1, "asked once"
                    after = out.index(probe) + len(probe)
                    assert out[after:after + 4] == b"\r  \r", "erased with blanks: %r" % out[:40]
                    out = out[after:]
                high = [b for b in out if b >= 0x80]
                assert (not high) == ascii, "%d bytes above 0x7F" % len(high)
                session.signal(signal.SIGTERM)
                ends_restored(session, 128 + 15)
            except AssertionError as e:
                raise AssertionError("%s: %s" % (label, e))
            print("ok:", label)

    truecolour = {"COLORTERM": "truecolor"}
    for label, env, direct in (("COLORTERM=truecolor", truecolour, True),
                               ("COLORTERM=truecolor inside screen",
                                dict(truecolour, STY="4242.pts-0.host"), False)):
        with PtySession([NOTICE], env=env) as session:
            at_page_one(session)
            out = session.output()
            assert (b"38;2;" in out) == direct, "%s: 24-bit colour %s" % (label, not direct)
            assert direct or re.search(rb"\x1b\[[0-9;]*;40m", out), "%s: no SGR 40" % label
            session.signal(signal.SIGTERM)
            ends_restored(session, 128 + 15)
            print("ok:", label)


TESTS = {name[5:]: f for name, f in globals().items() if name.startswith("test_")}
TESTS[sys.argv[1]]()
