"""What the renderer may send, as the pty tests read it: the rows of
test_support/renderer_output.txt, which the C++ tests read too. Tests that
check what reaches the terminal take their patterns from here."""

import os
import re

_ROWS_FILE = os.path.join(os.path.dirname(os.path.abspath(__file__)), "..", "..",
                          "test_support", "renderer_output.txt")


def _read_rows(path):
    """Each row's name and expression, in the file's order."""
    rows = {}
    with open(path, "rb") as f:
        for line in f:
            if line.strip() and not line.startswith(b"#"):
                name, expression = line.split()[:2]
                rows[name.decode()] = expression
    return rows


ROWS = _read_rows(_ROWS_FILE)


def _literal(name):
    """The bytes of a row that stands for one sequence only."""
    expression = ROWS[name]
    text = re.sub(rb"\\x([0-9a-fA-F]{2})", lambda m: bytes([int(m.group(1), 16)]), expression)
    text = re.sub(rb"\\(.)", rb"\1", text)
    assert re.fullmatch(expression, text), "%s is not one sequence" % name
    return text


# Any one of the renderer's escape sequences.
SEQUENCE = re.compile(b"|".join(b"(?:%s)" % e for e in ROWS.values() if e.startswith(b"\\x1b")))
# Any run of what the renderer sends: escape sequences, controls and glyphs.
_OWN_RUN = re.compile(b"(?:%s)*" % b"|".join(b"(?:%s)" % e for e in ROWS.values()))

SYNC_BEGIN = _literal("sync_begin")  # every drawing the programs make begins so
SHOW_CURSOR, HIDE_CURSOR = _literal("show_cursor"), _literal("hide_cursor")
RESIZE_REQUEST = _literal("resize_request")  # to become 80x25
# A cursor position (CUP): its row and column, each maybe left out.
CURSOR_PLACE = re.compile(ROWS["cursor_position"])
# The end of a run: the attributes reset, then at most a cursor position, the
# cursor shown, and a line end (CR LF) where the cursor was not in column 1,
# its LF output as CR LF where the terminal's own modes are back already.
GIVEN_BACK = re.compile(b"(?:%s)(?:%s)?(?:%s)?(?:\r\r?\n)?$" % (
    ROWS["reset"], ROWS["cursor_position"], ROWS["show_cursor"]))


def foreign_output(output):
    """Where `output` first holds something the renderer never sends, and
    what; empty when it holds nothing else."""
    at = _OWN_RUN.match(output).end()
    if at == len(output):
        return ""
    return "at byte %d, nothing the renderer sends: %r" % (at, output[at:at + 12])
