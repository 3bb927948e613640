"""The programs' run-time costs on a pseudo-terminal: processor time over a
whole velmor turn and while notice waits (from the kernel's own account of
the process, in nanoseconds), start to first frame, and peak resident memory."""

import os
import subprocess
import sys
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "pty"))
from pty_session import PtySession  # noqa: E402

VELMOR, NOTICE, FIRST_FRAME = sys.argv[1], sys.argv[2], sys.argv[3]
BRIEF = "--brief" in sys.argv


def cpu_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def first_frame_ms(program, runs):
    """Measured by a small launcher: a Python fork alone would cost more."""
    out = subprocess.run([FIRST_FRAME, program, str(runs)], check=True, stdout=subprocess.PIPE)
    return float(out.stdout)


def velmor_turn():
    with PtySession([VELMOR]) as s:
        s.wait_output(b"PRESS ANY KEY TO BEGIN")
        start_cpu, start = cpu_ns(s.pid), time.monotonic()
        s.send(b"x")
        s.wait_output(b"ENTER YOUR QUESTION BELOW:")
        s.send(b"Will it rain?\r")
        s.wait_output(b"Do you want to ask another question?", timeout=30)
        time.sleep(1)  # and a wait for the reply
        cpu, wall = cpu_ns(s.pid) - start_cpu, time.monotonic() - start
        peak = s.resident_kib()
        s.send(b"n")
        s.wait_exit()
        return cpu, wall, peak


def notice_wait(seconds):
    with PtySession([NOTICE]) as s:
        s.wait_output(b"Press Any Key To Continue")
        time.sleep(0.2)
        before = cpu_ns(s.pid)
        time.sleep(seconds)
        cpu = cpu_ns(s.pid) - before
        peak = s.resident_kib()
        s.send(b"abc")
        s.wait_exit()
        return cpu, peak


def notice_blinking(seconds):
    """Page 2, whose name the program blinks itself: processor time, and the
    updates it sends meanwhile."""
    with PtySession([NOTICE]) as s:
        s.wait_output(b"Press Any Key To Continue")
        s.send(b"x")
        s.wait_output(b"REFER TO OURSELVES AS")
        time.sleep(0.2)
        before, mark = cpu_ns(s.pid), len(s.output())
        time.sleep(seconds)
        cpu = cpu_ns(s.pid) - before
        sent = s.output()[mark:]
        s.send(b"ab")
        s.wait_exit()
        return cpu, sent.count(b"\x1b[?2026h"), len(sent)


def main():
    runs = 5 if BRIEF else 50
    velmor_start, notice_start = first_frame_ms(VELMOR, runs), first_frame_ms(NOTICE, runs)
    cpu, wall, velmor_peak = velmor_turn()
    idle_cpu, notice_peak = notice_wait(1 if BRIEF else 5)
    blink_seconds = 2 if BRIEF else 5
    blink_cpu, blink_updates, blink_bytes = notice_blinking(blink_seconds)
    share = 100.0 * cpu / (wall * 1e9)
    print("velmor turn: %.3f ms of processor time in %.1f s of wall time = %.4f %%"
          % (cpu / 1e6, wall, share))
    print("notice waiting %d s for a key: %.3f ms of processor time" % (1 if BRIEF else 5, idle_cpu / 1e6))
    print("notice waiting %d s on page 2, its name blinking: %.3f ms of processor time, "
          "%d updates of %.0f B on average"
          % (blink_seconds, blink_cpu / 1e6, blink_updates, blink_bytes / max(1, blink_updates)))
    print("start to first frame (median of %d): velmor %.2f ms, notice %.2f ms, /bin/echo %.2f ms"
          % (runs, velmor_start, notice_start, first_frame_ms("/bin/echo", runs)))
    print("peak resident: velmor %d KiB, notice %d KiB" % (velmor_peak, notice_peak))
    targets = [
        ("velmor turn: at most 0.05 % of the wall time in processor time", share <= 0.05),
        ("start to first frame: at most 5 ms", max(velmor_start, notice_start) <= 5.0),
        ("peak resident: at most 4 MiB", max(velmor_peak, notice_peak) <= 4096),
        ("blinking: two small updates a second",
         abs(blink_updates - 2 * blink_seconds) <= 1 and blink_bytes <= 64 * blink_updates),
    ]
    for what, met in targets:
        print("  %-64s %s" % (what, "met" if met else "MISSED"))


main()
