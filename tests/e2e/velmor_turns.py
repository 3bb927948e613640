"""Steps of a velmor run in a tmux pane that several tests share."""

import time

from pty_session import awaits_key

# The clock scale of the turns that need not take their real time; one real
# turn (velmor_turn_test.py) pins the real five seconds and one second.
FAST = 8
QUESTION = "Will it rain?"  # the question of the question and verdict fixtures
PROMPT = "Do you want to ask another question?"
FAREWELL = ("THANK YOU FOR CONSULTING THE QUILLON VELMOR BOARD. COME BACK TO",
            "ASK AGAIN WHENEVER YOU NEED AN ANSWER. GOODBYE FOR NOW!!")


def title(pane, fixtures):
    """The title screen waits for its key with the cursor hidden."""
    pane.wait_for_text("PRESS ANY KEY TO BEGIN")
    pane.expect(fixtures, "title")
    pane.wait_for_cursor(shown=False)


def fresh_question_screen(pane):
    """The question screen waiting for its entry, the cursor shown at row 2,
    column 1; returns the screen (text and attributes)."""
    pane.wait_for(lambda t: t.startswith("ENTER YOUR QUESTION BELOW:\n\n") and
                  "PLACE FINGERS" not in t)
    pane.wait_for_cursor(2, 1)
    return pane.screen()


def turn(pane, fixtures, during_glide=None):
    """Types the question on a fresh question screen and follows the turn:
    the entry, the finger box, the glide (where `during_glide` is sent), the
    verdict. Returns when the question was entered, and when the glide was
    seen to begin and to end."""
    pane.literal(QUESTION)
    pane.wait_for_text(QUESTION)
    pane.wait_for_cursor(2, len(QUESTION) + 1)
    entered = time.monotonic()  # no later than the finger box shows
    pane.keys("Enter")
    pane.wait_for_text("PLACE FINGERS")
    pane.expect(fixtures, "question")
    pane.wait_for_cursor(shown=False)
    gliding = pane.wait_for(lambda t: "PLACE FINGERS" not in t, timeout=10)
    pane.wait_for_cursor(shown=False)
    if during_glide is not None:
        pane.keys(during_glide)  # the finger box is gone: the glide is on
        ended = pane.wait_for(lambda t: QUESTION not in t, timeout=20)
        return entered, gliding, ended
    ended = pane.wait_for_text(PROMPT, timeout=20)
    pane.expect(fixtures, "verdict_yes" if "YES!!!" in pane.text() else "verdict_no")
    pane.wait_for_cursor(shown=False)
    return entered, gliding, ended


def hit_any_key(pane, key="x"):
    """Ends the message on the screen with `key`, once its short pause is
    over and the program waits for the key: keys typed sooner are forgotten."""
    pane.wait_for_text("Hit any key to return to system")
    awaits_key(pane.program_pid())
    pane.keys(key)


def expect_timing(entered, gliding, ended, scale=1):
    """The finger box stood five seconds and the glide took twelve, on the
    program's clock, which runs `scale` times the real one. In real time
    both bounds hold; on a fast clock only the lower ones, that neither was
    cut short, since how much longer a loaded machine takes is noise. The
    finger box is timed from before the question was entered, so that a
    screen seen late cannot make it look short."""
    finger_box, glide = (gliding - entered) * scale, (ended - gliding) * scale
    print("finger box %.2f s, glide %.2f s (the program's time)" % (finger_box, glide))
    assert 4.8 <= finger_box, "finger box stood %.2f s" % finger_box
    assert 11.5 <= glide, "glide took %.2f s" % glide
    if scale == 1:
        assert finger_box <= 5.8, "finger box stood %.2f s" % finger_box
        assert glide <= 13.0, "glide took %.2f s" % glide


def farewell(pane):
    """The farewell: light cyan text on rows 1 and 2 of a black screen,
    nothing blinking, the cursor shown below it."""
    blank_rows = [""] * (pane.rows - len(FAREWELL))
    assert pane.text() == "".join(line + "\n" for line in FAREWELL + tuple(blank_rows)), pane.text()
    foreground = ["".join("." if c == " " else "b" for c in line) for line in FAREWELL]
    layers = "".join(name + "\n" + "".join(row + "\n" for row in rows)
                     for name, rows in (("foreground", foreground + blank_rows),
                                        ("background", [""] * pane.rows),
                                        ("blink", [""] * pane.rows)))
    assert pane.layers() == layers, "farewell colours:\n" + pane.layers()
    pane.wait_for_cursor(3, 1)  # shown at the end, after the farewell's line end
