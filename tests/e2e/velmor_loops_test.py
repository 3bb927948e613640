"""velmor's later turns in a real terminal in the 16 colours: "y" typed
during the glide and "Y" at the prompt each start another turn on a cleared
question screen, without the title; Break at the question ends the run.
The turns run on a fast clock."""

import sys

import tmux_terminal as tt
import velmor_turns as vt

FIXTURES = sys.argv[2]


def main():
    tt.require_tmux()
    with tt.Pane(sys.argv[1], clock_scale=vt.FAST) as pane:
        vt.title(pane, FIXTURES)
        pane.keys("x")
        fresh = vt.fresh_question_screen(pane)

        # A key typed during the glide waits, and answers the prompt the
        # moment it is printed: the next turn comes when the glide ends.
        vt.expect_timing(*vt.turn(pane, FIXTURES, during_glide="y"), scale=vt.FAST)
        assert vt.fresh_question_screen(pane) == fresh, "after y:\n%s%s" % pane.screen()

        vt.turn(pane, FIXTURES)
        pane.keys("Y")
        assert vt.fresh_question_screen(pane) == fresh, "after Y:\n%s%s" % pane.screen()

        # Ctrl+\ is Break in the entry: the message, a key, status 0.
        pane.literal("ab")
        pane.keys("C-\\")
        pane.wait_for_text("Hit any key to return to system")
        pane.wait_for_cursor(shown=False)
        # Both lines in the entry's light red, below the prompt, over the
        # empty row 3; the boards stay.
        text, layers = (screen.split("\n") for screen in fresh)
        for row, line in ((2, "ab*Break*"), (3, "Hit any key to return to system")):
            text[row - 1] = line
            layers[row] = "".join("." if c == " " else "c" for c in line)
        assert pane.screen() == ("\n".join(text), "\n".join(layers)), "%s%s" % pane.screen()
        vt.hit_any_key(pane)
        status = pane.status()
        assert status == 0, "exit status %d" % status
        assert pane.modes_kept(), "terminal modes differ after the run"
        pane.wait_for_cursor(4, 1)
        print("passed")


main()
