"""What arrives at the keyboard: a 10 MB paste keeps memory bounded and the
program reading, and whatever bytes are typed, only the renderer's own
sequences and glyphs reach the terminal."""

import os
import random
import signal
import threading
import time

from programs import VELMOR, at_question, ends_restored, run
from pty_session import PtySession, process_state
from renderer_output import foreign_output


def test_paste():
    with PtySession([VELMOR]) as session:
        at_question(session)
        paste = (b"0123456789" * 1_000_000)  # 10 MB
        writer_done = []

        def write_all():
            view = memoryview(paste)
            while view:
                try:
                    n = os.write(session.master, view[:65536])
                except OSError:
                    break
                view = view[n:]
            writer_done.append(True)

        writer = threading.Thread(target=write_all, daemon=True)
        writer.start()
        writer.join(timeout=60)
        assert writer_done, "the program stopped reading"
        time.sleep(0.5)
        assert session.resident_kib() < 8 * 1024, "peak resident %d KiB" % session.resident_kib()
        session.send(b"\r")
        session.wait_output(b"PLACE FINGERS", timeout=10)
        assert process_state(session.pid) in ("S", "R")
        print("ok: 10 MB paste, peak resident %d KiB, cpu %.2f s" %
              (session.resident_kib(), session.cpu_seconds()))
        session.signal(signal.SIGTERM)
        ends_restored(session, 128 + 15)


def test_hostile_input():
    """Whatever is typed, only the renderer's own sequences and glyphs go out."""
    rng = random.Random(5)
    junk = bytes(rng.randrange(256) for _ in range(20000))
    junk += b"\x1b]0;title\x07\x1b[2J\x1bc\x1b[?1049h\x1bP+q\x1b\\\x9b31m"
    with PtySession([VELMOR]) as session:
        at_question(session)
        session.settle()  # the question's screen drawn whole
        mark = len(session.output())
        for i in range(0, len(junk), 512):
            session.send(junk[i:i + 512].replace(b"\r", b"").replace(b"\n", b"")
                         .replace(b"\x03", b"").replace(b"\x1c", b""))
        session.settle()
        out = session.output()
        foreign = foreign_output(out[mark:])
        assert not foreign, "more than the renderer's own output reached the terminal: " + foreign
        session.signal(signal.SIGTERM)
        ends_restored(session, 128 + 15)
        print("ok: hostile input")


run(globals())
