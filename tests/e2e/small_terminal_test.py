"""velmor on terminals smaller than 80x25, in tmux (notice's pages at 80x24
are among its own end-to-end tests).

80x24, the default size of most terminals: every screen is shown, 24 of
its 25 rows, and the rows follow the cursor at each key wait. 60x20: only
the size notice shows, and keys typed under it do nothing but ring the bell.
"""

import os
import sys
import time

import tmux_terminal as tt
import velmor_turns as vt

VELMOR, VELMOR_FIXTURES = sys.argv[1], sys.argv[2]


def velmor_at_80x24():
    with tt.Pane(VELMOR, rows=24, clock_scale=vt.FAST) as pane:
        vt.title(pane, VELMOR_FIXTURES)
        pane.keys("x")
        vt.fresh_question_screen(pane)
        vt.turn(pane, VELMOR_FIXTURES)
        pane.keys("n")
        assert pane.status() == 0
        vt.farewell(pane)
        assert pane.modes_kept()
    print("ok: velmor at 80x24")


def wait_for_bell(log, timeout=5.0):
    """Waits until the terminal's output, logged to `log`, rings the bell."""
    end = time.monotonic() + timeout
    while True:
        if os.path.exists(log):
            with open(log, "rb") as f:
                if b"\a" in f.read():
                    return
        assert time.monotonic() < end, "the keys under the notice rang no bell"
        time.sleep(0.02)


def keys_under_the_size_notice():
    with tt.Pane(VELMOR, rows=20, columns=60) as pane:
        log = os.path.join(pane.dir, "output")
        pane._tmux("pipe-pane", "-o", "cat >> " + log)
        pane.wait_for_text("It is 60x20 now.")
        pane.keys("x")  # would leave the title screen
        pane.literal("hello")
        pane.keys("Enter")
        wait_for_bell(log)
        assert "It is 60x20 now." in pane.text()
        pane.resize(80, 25)
        pane.wait_for_text("PRESS ANY KEY TO BEGIN")
        pane.expect(VELMOR_FIXTURES, "title")
        # Had the keys typed under the notice waited, they would have left
        # the title and typed the question by now: the next key finds the
        # question screen with its entry still empty.
        pane.keys("x")
        vt.fresh_question_screen(pane)
        pane.keys("C-\\")  # Break at the question
        vt.hit_any_key(pane, "k")
        assert pane.status() == 0
    print("ok: keys under the size notice")


def main():
    tt.require_tmux()
    velmor_at_80x24()
    keys_under_the_size_notice()
    print("passed")


main()
