"""The renderer's output grammar as the pty tests read it: the one place that
says which escape sequences the programs send. Tests that check what reaches
the terminal take their patterns from here."""

import re

# Every escape sequence the renderer writes: synchronized output and the
# cursor shown or hidden (DECSET/DECRST 2026, 25), cursor moves, SGR and CUF,
# and the request to become 80x25.
SEQUENCE = re.compile(rb"\x1b\[(\?2026[hl]|\?25[hl]|[0-9;]*[HmC]|8;25;80t)")

# A cursor position (CUP), and a run of attribute and mode changes.
CURSOR_PLACE = re.compile(rb"\x1b\[(\d+);(\d+)H")
MODES_AND_ATTRIBUTES = re.compile(rb"(\x1b\[[0-9;?]*[mhl])*")
