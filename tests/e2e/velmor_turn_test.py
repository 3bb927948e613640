"""A whole velmor turn in a real terminal in 24-bit colour, from the title
to the farewell."""

import sys

import tmux_terminal as tt
import velmor_turns as vt

FIXTURES = sys.argv[2]
FAREWELL = ("THANK YOU FOR CONSULTING THE QUILLON VELMOR BOARD. COME BACK TO",
            "ASK AGAIN WHENEVER YOU NEED AN ANSWER. GOODBYE FOR NOW!!")


def farewell_layers():
    """Light cyan text on rows 1 and 2 of a black screen, nothing blinking."""
    foreground = ["".join("." if c == " " else "b" for c in line) for line in FAREWELL]
    foreground += [""] * 23
    return "".join(name + "\n" + "".join(row + "\n" for row in rows)
                   for name, rows in (("foreground", foreground), ("background", [""] * 25),
                                      ("blink", [""] * 25)))


def main():
    tt.require_tmux()
    with tt.Pane(sys.argv[1], env={"COLORTERM": "truecolor"}) as pane:
        vt.title(pane, FIXTURES)
        pane.keys("x")
        vt.fresh_question_screen(pane)
        vt.expect_timing(*vt.turn(pane, FIXTURES))
        pane.keys("n")
        status = pane.status()
        assert pane.text() == "".join(line + "\n" for line in FAREWELL) + "\n" * 23, pane.text()
        assert pane.layers() == farewell_layers(), "farewell colours:\n" + pane.layers()
        assert status == 0, "exit status %d" % status
        assert pane.modes_kept(), "terminal modes differ after the run"
        pane.wait_for_cursor(3, 1)  # shown at the end, after the farewell's line end
        print("passed")


main()
