"""A whole velmor turn in a real terminal in 24-bit colour, from the title
to the farewell."""

import sys

import tmux_terminal as tt
import velmor_turns as vt

FIXTURES = sys.argv[2]


def main():
    tt.require_tmux()
    with tt.Pane(sys.argv[1], env={"COLORTERM": "truecolor"}) as pane:
        vt.title(pane, FIXTURES)
        pane.keys("x")
        vt.fresh_question_screen(pane)
        vt.expect_timing(*vt.turn(pane, FIXTURES))
        pane.keys("n")
        status = pane.status()
        vt.farewell(pane)
        assert status == 0, "exit status %d" % status
        assert pane.modes_kept(), "terminal modes differ after the run"
        print("passed")


main()
