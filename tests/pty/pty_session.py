"""A program run on a pseudo-terminal of its own, as its controlling
terminal: what it writes, its exit status, and the terminal's modes."""

import fcntl
import os
import resource
import select
import signal
import struct
import termios
import threading
import time


def process_state(pid):
    """A process's state (R, S, T, Z...), or None when it has gone."""
    try:
        with open("/proc/%d/stat" % pid) as f:
            return f.read().rsplit(")", 1)[1].split()[0]
    except (FileNotFoundError, ProcessLookupError):  # gone before, or while, it is read
        return None


def wait_state(pid, wanted, timeout=15.0):
    """Waits until the process is in one of the `wanted` states; the time it took."""
    wanted = tuple(wanted) if isinstance(wanted, str) else wanted
    started = time.monotonic()
    while process_state(pid) not in wanted:
        assert time.monotonic() - started < timeout, "state %s, not %s, after %.1f s" % (
            process_state(pid), wanted, timeout)
        time.sleep(0.01)
    return time.monotonic() - started


def scaled_clock(scale):
    """The environment that runs a program's clocks and waits `scale` times
    fast: the preloaded scaled clock (test_support/scaled_clock.cpp), whose
    path the build gives in QUILLON_SCALED_CLOCK; None where it gives none."""
    library = os.environ.get("QUILLON_SCALED_CLOCK")
    return {"LD_PRELOAD": library, "QUILLON_CLOCK_SCALE": str(scale)} if library else None


def children(pid):
    """The process ids of a process's children, oldest first."""
    with open("/proc/%d/task/%d/children" % (pid, pid)) as f:
        return [int(p) for p in f.read().split()]


def first_child(pid, timeout=15.0, every=0.01):
    """Waits until the process has a living child, looking `every` seconds;
    its process id."""
    end = time.monotonic() + timeout
    while True:
        living = [p for p in children(pid) if process_state(p)]
        if living:
            return living[0]
        assert time.monotonic() < end, "process %d started no child in %.0f s" % (pid, timeout)
        time.sleep(every)


def _await_call(pid, wanted, what, timeout):
    """Waits until `wanted(call)` holds of the system call the process is
    blocked in (/proc/PID/syscall: its number and arguments)."""
    end = time.monotonic() + timeout
    while True:
        try:
            with open("/proc/%d/syscall" % pid) as f:
                call = f.read().split()
        except (FileNotFoundError, ProcessLookupError):  # gone before, or while, it is read
            call = []
        if wanted(call):
            return
        assert time.monotonic() < end, "not %s: %s" % (what, call[:4])
        time.sleep(0.005)


def awaits_key(pid, timeout=15.0):
    """Waits until the program waits for a key with nothing else to wait for:
    blocked in poll with no timeout (past a pause, a key timer, a blink)."""
    _await_call(pid, lambda call: call[:1] == ["7"] and len(call) > 3
                and int(call[3], 16) in (2**32 - 1, 2**64 - 1), "waiting for a key", timeout)


def in_last_pause(pid, timeout=15.0):
    """Waits until the program is in the moment it gives the terminal to read
    its last bytes at the end, its only sleep (clock_nanosleep or nanosleep)."""
    _await_call(pid, lambda call: call[:1] in (["230"], ["35"]), "in the end's last pause", timeout)


class PtySession:
    """With `job_control`, a stand-in for a shell leads the terminal's session
    and runs the program as its foreground job, so that a stop really stops."""

    def __init__(self, argv, rows=25, columns=80, env=None, job_control=False, on_output=None,
                 ignored=()):
        """`on_output(session)` is called from the reader after each chunk, to
        answer the program as a terminal would. The program starts with the
        `ignored` signals ignored, as under nohup."""
        self.master, self.slave = os.openpty()
        self.resize(rows, columns)
        self.modes_before = termios.tcgetattr(self.slave)
        environment = dict(os.environ)
        for name in ("COLORTERM", "STY", "LC_ALL", "LC_CTYPE"):
            environment.pop(name, None)
        environment["LANG"] = "C.UTF-8"  # a locale that names its character set: no probe
        environment.update(env or {})
        self.started = time.monotonic()
        report_read, report_write = os.pipe()
        self.pid = os.fork()
        if self.pid == 0:
            try:
                os.close(self.master)
                resource.setrlimit(resource.RLIMIT_CORE, (0, 0))  # crashes leave no core files
                for number in ignored:
                    signal.signal(number, signal.SIG_IGN)
                os.login_tty(os.dup(self.slave))
                if job_control:
                    _lead_a_job(argv, environment, report_write)
                os.execve(argv[0], argv, environment)
            finally:
                os._exit(127)
        os.close(report_write)
        self.leader = self.pid
        if job_control:
            self.pid = int(os.read(report_read, 32))
        os.close(report_read)
        self._closing = False
        self._on_output = on_output
        self._reading = threading.Event()
        self._reading.set()
        self._output = bytearray()
        self._lock = threading.Lock()
        self.status = None
        self._reader = threading.Thread(target=self._read, daemon=True)
        self._reader.start()

    def _read(self):
        while not self._closing:
            if not self._reading.wait(0.05):
                continue
            if not select.select([self.master], [], [], 0.05)[0]:
                continue
            try:
                chunk = os.read(self.master, 65536)
            except OSError:
                return
            if not chunk:
                return
            with self._lock:
                self._output += chunk
            if self._on_output:
                self._on_output(self)

    def output(self):
        with self._lock:
            return bytes(self._output)

    def pause_reading(self):
        """The terminal stops reading: the program's writes fill its buffer."""
        self._reading.clear()

    def resume_reading(self):
        self._reading.set()

    def bytes_written(self):
        """All the program has written so far, to any file (wchar)."""
        with open("/proc/%d/io" % self.pid) as f:
            for line in f:
                if line.startswith("wchar:"):
                    return int(line.split()[1])
        return 0

    def settle(self, quiet=0.3, timeout=20.0):
        """Waits until the program has written nothing for `quiet` seconds."""
        end = time.monotonic() + timeout
        last, since = self.bytes_written(), time.monotonic()
        while time.monotonic() < end:
            time.sleep(0.05)
            now = self.bytes_written()
            if now - last > 64:  # more than a few signals' notices
                last, since = now, time.monotonic()
            elif time.monotonic() - since >= quiet:
                return now
        raise AssertionError("the program kept writing for %.0f s" % timeout)

    def resize(self, rows, columns):
        fcntl.ioctl(self.master, termios.TIOCSWINSZ, struct.pack("HHHH", rows, columns, 0, 0))

    def send(self, data):
        os.write(self.master, data)

    def signal(self, number):
        os.kill(self.pid, number)

    def wait_output(self, needle, timeout=10.0, start=0):
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            if needle in self.output()[start:]:
                return
            time.sleep(0.01)
        raise AssertionError("%r never came; output ends %r" % (needle, self.output()[-300:]))

    def _drain(self):
        """Waits until the reader has taken everything the program wrote."""
        if not self._reading.is_set():
            return
        for _ in range(100):
            try:
                if not select.select([self.master], [], [], 0)[0]:
                    time.sleep(0.02)  # the reader may still hold a chunk
                    if not select.select([self.master], [], [], 0)[0]:
                        return
            except (OSError, ValueError):
                return
            time.sleep(0.01)

    def _stop_reading(self):
        # Before its descriptor is closed and its number used again.
        self._closing = True
        self._reader.join()

    def hang_up(self):
        """The terminal goes away: its master side is closed."""
        self._stop_reading()
        os.close(self.master)

    def wait_exit(self, timeout=10.0):
        """The exit status as a shell gives it: 128 + the signal for a kill."""
        if self.status is not None:
            return self.status
        end = time.monotonic() + timeout
        while time.monotonic() < end:
            pid, status = os.waitpid(self.leader, os.WNOHANG)
            if pid:
                self.ended = time.monotonic()
                code = os.waitstatus_to_exitcode(status)
                self.status = 128 - code if code < 0 else code
                self._drain()
                return self.status
            time.sleep(0.01)
        os.kill(self.pid, signal.SIGKILL)
        os.waitpid(self.leader, 0)
        raise AssertionError("the program did not end within %.1f s" % timeout)

    def cpu_seconds(self):
        with open("/proc/%d/stat" % self.pid) as f:
            fields = f.read().rsplit(")", 1)[1].split()
        return (int(fields[11]) + int(fields[12])) / os.sysconf("SC_CLK_TCK")

    def resident_kib(self, field="VmHWM"):
        with open("/proc/%d/status" % self.pid) as f:
            for line in f:
                if line.startswith(field + ":"):
                    return int(line.split()[1])
        return 0

    def modes_now(self):
        return termios.tcgetattr(self.slave)

    def modes_kept(self):
        return self.modes_now() == self.modes_before

    def close(self):
        if self.status is None:
            try:
                os.kill(self.pid, signal.SIGKILL)
                os.waitpid(self.leader, 0)
            except (ProcessLookupError, ChildProcessError):
                pass
        self._stop_reading()
        for fd in (self.master, self.slave):
            try:
                os.close(fd)
            except OSError:
                pass

    def __enter__(self):
        return self

    def __exit__(self, *exc):
        self.close()


def _lead_a_job(argv, environment, report):
    """In the session leader: run the program as a foreground job in its own
    process group, wait through its stops, and end with its status."""
    job = os.fork()
    if job == 0:
        # The job takes the foreground itself before it runs, as shells do:
        # left to the leader alone, the program could set the terminal's
        # modes first, from the background, and be stopped by SIGTTOU.
        os.setpgid(0, 0)
        signal.signal(signal.SIGTTOU, signal.SIG_IGN)
        os.tcsetpgrp(0, os.getpid())
        signal.signal(signal.SIGTTOU, signal.SIG_DFL)
        os.execve(argv[0], argv, environment)
    try:
        os.setpgid(job, job)
    except PermissionError:
        pass  # the job has already made its group and run the program
    signal.signal(signal.SIGTTOU, signal.SIG_IGN)
    os.tcsetpgrp(0, job)
    os.write(report, str(job).encode())
    while True:
        _, status = os.waitpid(job, os.WUNTRACED | os.WCONTINUED)
        if os.WIFEXITED(status) or os.WIFSIGNALED(status):
            code = os.waitstatus_to_exitcode(status)
            os._exit(128 - code if code < 0 else code)
