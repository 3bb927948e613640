"""The programs under test, and the steps the pty tests of every theme share:
reaching a screen, walking notice's pages, checking an end, filling the
terminal's buffer, and running a table of rows so that every failing row is
reported, not only the first."""

import re
import signal
import sys
import time

from pty_session import scaled_clock
from renderer_output import CURSOR_PLACE, GIVEN_BACK, HIDE_CURSOR, SHOW_CURSOR

# Each test file is run as: FILE SCENARIO VELMOR NOTICE FAULT_PROGRAM [FAILING_CALL]
VELMOR, NOTICE, FAULT = sys.argv[2], sys.argv[3], sys.argv[4]
FAILING_CALL = sys.argv[5] if len(sys.argv) > 5 else None

TITLE_CURSOR = (19, 1)  # below "PRESS ANY KEY TO BEGIN", where velmor's title waits
# notice's three pages, each by a text only it shows.
NOTICE_PAGES = (b"Press Any Key To Continue", b"REFER TO OURSELVES AS", b"Press Any Key To End")


def scaled(scale=20):
    """The environment that runs a program's clocks and waits `scale` times fast."""
    environment = scaled_clock(scale)
    assert environment, "QUILLON_SCALED_CLOCK names no preload"
    return environment


def given_back(output):
    """Whether the output leaves the attributes reset (CSI m or CSI 0 m, then
    at most a cursor position and the cursor shown) and the cursor shown."""
    shown = output.rfind(SHOW_CURSOR) > output.rfind(HIDE_CURSOR)
    return bool(GIVEN_BACK.search(output)) and shown


def final_cursor(output, columns=80, rows=25):
    """Where the output leaves the cursor: its last cursor position (CUP),
    followed through the moves, line feeds (which scroll on the last row)
    and glyphs after it."""
    places = list(CURSOR_PLACE.finditer(output))
    if not places:
        return None
    row, column = int(places[-1].group(1) or 1), int(places[-1].group(2) or 1)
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
            at += sequence.end()
            continue
        c = rest[at]
        if c in "\r\n\b":
            column = 1 if c == "\r" else column - 1 if c == "\b" else column
            row = min(row + (c == "\n"), rows)
        elif c >= " ":
            column = min(column + 1, columns)  # a glyph in the last column: the cursor stays
        at += 1
    return row, column


def ends_restored(session, status, cursor=None, timeout=10.0, echoed=b""):
    """`echoed`: what the terminal echoes of keys arriving after the end."""
    got = session.wait_exit(timeout)
    assert got == status, "exit status %d, wanted %d" % (got, status)
    assert session.modes_kept(), "terminal modes differ after the end"
    output = session.output().replace(echoed or b"\0", b"")
    for cut in range(len(echoed) - 1, 0, -1):  # an echo whose rest is still to be read
        if output.endswith(echoed[:cut]):
            output = output[:-cut]
            break
    assert given_back(output), "no reset at the end: %r" % output[-80:]
    if cursor:
        place = final_cursor(session.output())
        assert place == cursor, "the cursor is left at %s, not %s; ends %r" % (
            place, cursor, output[-80:])


def at_title(session):
    session.wait_output(b"PRESS ANY KEY TO BEGIN")


def at_question(session):
    session.wait_output(b"PRESS ANY KEY TO BEGIN")
    session.send(b"x")
    session.wait_output(b"ENTER YOUR QUESTION BELOW:")


def at_page_one(session):
    session.wait_output(NOTICE_PAGES[0])


def to_page(session, page, at=1):
    """From page `at`, one key a page, each waited for, to `page` (2 or 3)."""
    for number in range(at + 1, page + 1):
        mark = len(session.output())
        session.send(b"ab"[number - 2:number - 1])
        session.wait_output(NOTICE_PAGES[number - 1], start=mark)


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


def each_row(rows, check):
    """Runs `check(*row)` for every row, each labelled by its first field, and
    reports every row that fails, by an assertion or by any other error,
    before failing itself."""
    failed = []
    for row in rows:
        try:
            check(*row)
            print("ok:", row[0])
        except Exception as e:  # every row is run, whatever one raises
            what = "" if isinstance(e, AssertionError) else type(e).__name__ + ": "
            print("FAIL: %s: %s%s" % (row[0], what, e))
            failed.append(row[0])
    assert not failed, "%d of %d rows failed: %s" % (len(failed), len(rows), "; ".join(failed))


def run(scenarios):
    """Runs the scenario the command line names, from a test file's globals."""
    tests = {name[5:]: f for name, f in scenarios.items() if name.startswith("test_")}
    tests[sys.argv[1]]()
