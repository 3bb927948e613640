"""The renderer's output grammar as the pty tests read it: the one place that
says which escape sequences the programs send. Tests that check what reaches
the terminal take their patterns from here."""

import re

# Every escape sequence the renderer writes: synchronized output and the
# cursor shown or hidden (DECSET/DECRST 2026, 25), SGR, the cursor moves (CUP,
# CUU, CUD, CUF, CUB, CHA, VPA), the scroll region (DECSTBM) and the request
# to become 80x25.
SEQUENCE = re.compile(rb"\x1b\[(\?2026[hl]|\?25[hl]|[0-9;]*[HmABCDGdr]|8;25;80t)")
# The control bytes it moves the cursor with besides: BS, LF and CR.
CONTROLS = b"\b\n\r"

SHOW_CURSOR, HIDE_CURSOR = b"\x1b[?25h", b"\x1b[?25l"  # DECTCEM on, off
# The end of a run: the attributes reset (SGR 0, its parameter maybe left
# out), then at most a cursor position (CUP) and the cursor shown.
GIVEN_BACK = re.compile(rb"\x1b\[0?m(\x1b\[[0-9;]*H)?(\x1b\[\?25h)?$")
# A cursor position (CUP), its counts maybe left out.
CURSOR_PLACE = re.compile(rb"\x1b\[(\d*)(?:;(\d*))?H")
