"""notice's three pages in a real terminal, as a user sees them."""

import os
import sys

import tmux_terminal as tt

FIXTURES = sys.argv[2]


def expect_page_one(pane):
    pane.wait_for_text("Press Any Key To Continue")
    rows = pane.text().split("\n")
    assert rows[24] == " " * 29 + "Press Any Key To Continue", rows[24]
    with_prompt = tt.read(os.path.join(FIXTURES, "page1.txt")).split("\n")
    assert rows[:24] == with_prompt[:24], "page 1 differs:\n" + pane.text()


def main():
    tt.require_tmux()
    for colorterm in ("", "truecolor"):
        with tt.Pane(sys.argv[1], env={"COLORTERM": colorterm} if colorterm else None) as pane:
            expect_page_one(pane)
            pane.keys("x")
            pane.wait_for_text("REFER TO OURSELVES AS")
            pane.expect(FIXTURES, "page2")
            assert "\x1b[5m" in pane.escapes_of_row(5), "QUILLON blinks"
            pane.keys("x")
            pane.wait_for_text("Press Any Key To End")
            pane.expect(FIXTURES, "page3")
            pane.keys("x")
            assert pane.status() == 0
            assert pane.modes_kept(), "terminal modes differ after the run"
            pane.expect(FIXTURES, "page3")  # page 3 stays

    # A key without a character code counts twice: page 1 goes straight to page 3.
    with tt.Pane(sys.argv[1]) as pane:
        expect_page_one(pane)
        pane.keys("Down")
        pane.wait_for_text("Press Any Key To End")
        pane.expect(FIXTURES, "page3")
        pane.keys("F5")
        assert pane.status() == 0

    # Ctrl+\ is Break: ^C, a scrolled screen, status 255.
    with tt.Pane(sys.argv[1]) as pane:
        expect_page_one(pane)
        pane.keys("C-\\")
        status = pane.status()
        assert status == 255, "exit status %d" % status
        rows = pane.text().split("\n")
        assert rows[23] == " " * 29 + "Press Any Key To Continue^C", rows[23]
        assert rows[24] == "", rows[24]
        assert pane.modes_kept()
    print("passed")


main()
