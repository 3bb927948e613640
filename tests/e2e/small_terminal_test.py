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
    with tt.Pane(VELMOR, rows=24) as pane:
        vt.title(pane, VELMOR_FIXTURES)
        pane.keys("x")
        vt.fresh_question_screen(pane)
        vt.turn(pane, VELMOR_FIXTURES)
        pane.keys("n")
        assert pane.status() == 0
        vt.farewell(pane)
        assert pane.modes_kept()
    print("ok: velmor at 80x24")


def keys_under_the_size_notice():
    with tt.Pane(VELMOR, rows=20, columns=60) as pane:
        log = os.path.join(pane.dir, "output")
        pane._tmux("pipe-pane", "-o", "cat >> " + log)
        pane.wait_for_text("It is 60x20 now.")
        time.sleep(0.3)
        pane.keys("x")  # would leave the title screen
        pane.literal("hello")
        pane.keys("Enter")
        time.sleep(0.5)
        with open(log, "rb") as f:
            bells = f.read().count(b"\a")
        assert bells >= 1, "the keys rang the bell"
        assert "It is 60x20 now." in pane.text()
        pane.resize(80, 25)
        pane.wait_for_text("PRESS ANY KEY TO BEGIN")
        pane.expect(VELMOR_FIXTURES, "title")  # unchanged by the keys typed under the notice
        pane.keys("x")
        pane.wait_for_text("ENTER YOUR QUESTION BELOW:")
        pane.keys("C-\\")  # Break at the question
        pane.wait_for_text("Hit any key to return to system")
        time.sleep(0.7)
        pane.keys("k")
        assert pane.status() == 0
    print("ok: keys under the size notice")


def main():
    tt.require_tmux()
    velmor_at_80x24()
    keys_under_the_size_notice()
    print("passed")


main()
