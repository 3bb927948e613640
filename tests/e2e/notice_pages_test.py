"""notice's three pages in a real terminal, as a user sees them."""

import os
import signal
import sys

import tmux_terminal as tt

FIXTURES = sys.argv[2]
PROMPT_END = (25, 55)  # the cursor stays after page 1's prompt on every page


def expect_page(pane, number, waits_for, top=1, ended=False):
    """The page shown from screen row `top` on, the cursor after the prompt."""
    pane.wait_for_text(waits_for)
    pane.expect(FIXTURES, "page%d" % number, top=top, ended=ended)
    pane.wait_for_cursor(PROMPT_END[0] - top + 1, PROMPT_END[1])


def expect_left(pane, number, top=1):
    """After the end the page stays, one row higher: the cursor was after the
    prompt on the last row, and the line end for the shell's prompt scrolls.
    The row it brings in, in the terminal's own colours, is the shell's."""
    pane.rows -= 1
    pane.expect(FIXTURES, "page%d" % number, top=top + 1, ended=True)
    pane.rows += 1
    pane.wait_for_cursor(pane.rows, 1)


def main():
    tt.require_tmux()
    # Both colour modes a tmux pane offers, through all three pages: 256
    # colours, by the pane's TERM (tmux-256color), and true colour, by
    # COLORTERM. In the 256 colours every key is Ctrl+C: in a real terminal
    # it is an ordinary key that moves on one page, since the terminal's
    # signal keys are off. On a terminal of 24 rows, the default of most,
    # each page shows its rows 2-25, prompt and cursor on the last row.
    for colorterm, key, rows in (("", "C-c", 25), ("truecolor", "x", 25), ("", "x", 24)):
        env = {"COLORTERM": colorterm} if colorterm else None
        top = 2 if rows == 24 else 1
        with tt.Pane(sys.argv[1], env=env, rows=rows) as pane:
            expect_page(pane, 1, "Press Any Key To Continue", top)
            pane.keys(key)
            expect_page(pane, 2, "REFER TO OURSELVES AS", top)
            pane.expect_blinking(FIXTURES, "page2", top)  # its blinking name, in any terminal
            pane.keys(key)
            expect_page(pane, 3, "Press Any Key To End", top)
            pane.keys(key)
            status = pane.status()
            assert status == 0, "exit status %d with %s" % (status, key)
            assert pane.modes_kept(), "terminal modes differ after the run"
            expect_left(pane, 3, top)

    # Ended on page 2, by a signal: its blinking name is left to the terminal's blink.
    with tt.Pane(sys.argv[1]) as pane:
        expect_page(pane, 1, "Press Any Key To Continue")
        pane.keys("x")
        expect_page(pane, 2, "REFER TO OURSELVES AS")
        os.kill(pane.program_pid(), signal.SIGTERM)
        assert pane.status() == 128 + signal.SIGTERM
        expect_left(pane, 2)
        assert pane.modes_kept()

    # A key without a character code counts twice: page 1 goes straight to page 3.
    with tt.Pane(sys.argv[1]) as pane:
        expect_page(pane, 1, "Press Any Key To Continue")
        pane.keys("Down")
        expect_page(pane, 3, "Press Any Key To End")
        pane.keys("F5")
        assert pane.status() == 0

    # Ctrl+\ is Break: ^C, a scrolled screen, status 255.
    with tt.Pane(sys.argv[1]) as pane:
        expect_page(pane, 1, "Press Any Key To Continue")
        pane.keys("C-\\")
        status = pane.status()
        assert status == 255, "exit status %d" % status
        rows = pane.text().split("\n")
        page = tt.read(FIXTURES + "/page1.txt").split("\n")
        assert rows[:23] == page[1:24], "the page scrolled up one row:\n" + pane.text()
        assert rows[23] == " " * 29 + "Press Any Key To Continue^C", rows[23]
        assert rows[24] == "", rows[24]
        assert pane.modes_kept()
        pane.wait_for_cursor(25, 1)
    print("passed")


main()
