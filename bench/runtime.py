"""The programs' run-time costs on a pseudo-terminal: processor time over a
whole velmor turn and while notice waits (from the kernel's own account of
the process, in nanoseconds), start to first frame, peak resident memory,
and what a key typed into velmor's question costs beside cat echoing it."""

import os
import re
import shutil
import signal
import statistics
import subprocess
import sys
import tempfile
import time

sys.path.insert(0, os.path.join(os.path.dirname(__file__), "..", "tests", "pty"))
from pty_session import PtySession, first_child  # noqa: E402

VELMOR, NOTICE, FIRST_FRAME = sys.argv[1:4]
BRIEF = "--brief" in sys.argv


def cpu_ns(pid):
    with open("/proc/%d/schedstat" % pid) as f:
        return int(f.read().split()[0])


def write_calls(pid):
    with open("/proc/%d/io" % pid) as f:
        return next(int(line.split()[1]) for line in f if line.startswith("syscw:"))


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
        before, mark, writes = cpu_ns(s.pid), len(s.output()), write_calls(s.pid)
        time.sleep(seconds)
        cpu = cpu_ns(s.pid) - before
        updates = write_calls(s.pid) - writes  # each update is one write
        sent = s.output()[mark:]
        s.send(b"ab")
        s.wait_exit()
        return cpu, updates, len(sent)


def _type(session, pid, keys):
    """Types each key once the last one's echo has come; the processor time
    of `pid` a key (ns) and the bytes echoed for each kind of key."""
    before = cpu_ns(pid)
    echoed = {}
    for key in keys:
        mark = len(session.output())
        session.send(key)
        end = time.monotonic() + 5
        while len(session.output()) == mark:
            assert time.monotonic() < end, "no echo of %r" % key
            time.sleep(0.0002)
        time.sleep(0.001)  # the rest of the echo, if any
        echoed.setdefault(key, []).append(len(session.output()) - mark)
    return (cpu_ns(pid) - before) / len(keys), {k: statistics.median(v) for k, v in echoed.items()}


def _system_calls(session, pid, keys):
    """The system calls `pid` makes a key, counted by strace; None without it."""
    if shutil.which("strace") is None:
        return None, {}
    with tempfile.NamedTemporaryFile("r", suffix=".strace") as out:
        tracer = subprocess.Popen(["strace", "-qq", "-c", "-p", str(pid), "-o", out.name],
                                  stderr=subprocess.DEVNULL)
        time.sleep(0.3)  # attached
        _type(session, pid, keys)
        tracer.send_signal(signal.SIGINT)
        tracer.wait()
        rows = re.findall(r"^\s*[\d.]+\s+[\d.]+\s+\d+\s+(\d+)(?:\s+\d+)?\s+(\w+)$",
                          out.read(), re.M)
    calls = {name: int(count) for count, name in rows if name != "total"}
    return sum(calls.values()) / len(keys), calls


def echo_costs(rounds, per_round):
    """velmor's question and cat on one pty, in one run, in turns: while one
    reads the keys the other is stopped (SIGSTOP). Each key waits for its
    echo. The median of the rounds' processor time a key, for each."""
    # cat reads the same terminal, in velmor's raw mode (from fd 3: sh gives
    # a command in the background /dev/null for its standard input).
    script = "exec 3<&0; cat <&3 3<&- & exec %s 3<&-" % VELMOR
    with PtySession(["/bin/sh", "-c", script]) as s:
        # Stopped as soon as it is there: one that got to its read first
        # could take the key meant for velmor.
        cat = first_child(s.pid, timeout=5, every=0.001)
        os.kill(cat, signal.SIGSTOP)
        s.wait_output(b"PRESS ANY KEY TO BEGIN")
        s.send(b"x")
        s.wait_output(b"ENTER YOUR QUESTION BELOW:")
        s.settle()
        keys = [b"a", b"\x7f"] * (per_round // 2)  # a letter, then Backspace
        cat_cpu, velmor_cpu, echoed = [], [], {}
        for _ in range(rounds):
            os.kill(s.pid, signal.SIGSTOP)
            os.kill(cat, signal.SIGCONT)
            cat_cpu.append(_type(s, cat, keys)[0])
            os.kill(cat, signal.SIGSTOP)
            os.kill(s.pid, signal.SIGCONT)  # velmor draws its screen again
            s.settle(quiet=0.1)
            cpu, echoed = _type(s, s.pid, keys)
            velmor_cpu.append(cpu)
        os.kill(s.pid, signal.SIGSTOP)
        os.kill(cat, signal.SIGCONT)
        cat_calls = _system_calls(s, cat, keys[:50])
        os.kill(cat, signal.SIGKILL)
        os.kill(s.pid, signal.SIGCONT)
        s.settle(quiet=0.1)
        velmor_calls = _system_calls(s, s.pid, keys[:50])
        s.signal(signal.SIGTERM)
        s.wait_exit()
    return (statistics.median(cat_cpu), statistics.median(velmor_cpu), echoed, cat_calls,
            velmor_calls)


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
    rounds = 3 if BRIEF else 9
    cat_cpu, velmor_cpu, echoed, cat_calls, velmor_calls = echo_costs(rounds, 200)
    print("a key echoed, on one pty, in %d rounds of 200 keys each (median): cat %.1f us, "
          "velmor's question %.1f us, %.2f times cat's"
          % (rounds, cat_cpu / 1e3, velmor_cpu / 1e3, velmor_cpu / cat_cpu))
    print("bytes a key in velmor's question: a letter %d B, Backspace %d B"
          % (echoed[b"a"], echoed[b"\x7f"]))
    for who, (per_key, calls) in (("cat", cat_calls), ("velmor", velmor_calls)):
        if per_key is not None:
            print("system calls a key, %s: %.1f %s" % (who, per_key, calls))
    targets = [
        ("velmor turn: at most 0.05 % of the wall time in processor time", share <= 0.05),
        ("start to first frame: at most 5 ms", max(velmor_start, notice_start) <= 5.0),
        ("peak resident: at most 4 MiB", max(velmor_peak, notice_peak) <= 4096),
        ("blinking: two small updates a second",
         abs(blink_updates - 2 * blink_seconds) <= 1 and blink_bytes <= 64 * blink_updates),
        ("a letter in the question: at most 6 bytes", echoed[b"a"] <= 6),
        ("a key: at most 3 system calls",
         velmor_calls[0] is None or velmor_calls[0] <= 3),
        ("echo processor time: at most 1.3 times cat's", velmor_cpu <= 1.3 * cat_cpu),
    ]
    for what, met in targets:
        print("  %-64s %s" % (what, "met" if met else "MISSED"))


main()
