"""A whole velmor turn in a real terminal, from the title to the farewell."""

import sys

import tmux_terminal as tt

FIXTURES = sys.argv[2]


def main():
    tt.require_tmux()
    with tt.Pane(sys.argv[1]) as pane:
        pane.wait_for_text("PRESS ANY KEY TO BEGIN")
        pane.expect(FIXTURES, "title")
        pane.keys("x")
        pane.wait_for_text("ENTER YOUR QUESTION BELOW:")
        pane.literal("Will it rain?")
        pane.keys("Enter")
        shown = pane.wait_for_text("PLACE FINGERS")
        pane.expect(FIXTURES, "question")
        gliding = pane.wait_for(lambda t: "PLACE FINGERS" not in t, timeout=10)
        verdict_at = pane.wait_for_text("THE ANSWER IS", timeout=20)
        finger_box, glide = gliding - shown, verdict_at - gliding
        print("finger box %.2f s, glide %.2f s" % (finger_box, glide))
        assert 4.8 <= finger_box <= 5.8, "finger box stood %.2f s" % finger_box
        assert 11.5 <= glide <= 13.0, "glide took %.2f s" % glide
        pane.wait_for_text("Do you want to ask another question?")
        pane.expect(FIXTURES, "verdict_yes" if "YES!!!" in pane.text() else "verdict_no")
        pane.keys("n")
        status = pane.status()
        text = pane.text()
        assert text.startswith(
            "THANK YOU FOR CONSULTING THE QUILLON VELMOR BOARD. COME BACK TO\n"
            "ASK AGAIN WHENEVER YOU NEED AN ANSWER. GOODBYE FOR NOW!!\n"), text
        farewell = text.split("\n")[:2]
        colours = pane.colours().split("\n")
        for row, line in enumerate(farewell):
            want = "".join("." if c == " " else "B" for c in line)
            assert colours[row] == want, "farewell colours: " + colours[row]
        assert all(line == "" for line in colours[2:]), "the rest is black"
        assert status == 0, "exit status %d" % status
        assert pane.modes_kept(), "terminal modes differ after the run"
        print("passed")


main()
