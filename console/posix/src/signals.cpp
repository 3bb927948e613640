#include "signals.h"

#include <poll.h>

#include <atomic>
#include <csignal>
#include <cstring>

#include "platform.h"

namespace console {
namespace {

constexpr std::string_view kSyncEnd = "\x1b[?2026l";  // DECRST 2026: end synchronized update

// What the signal handlers need. A handler can reach nothing but static
// state, so this is the one piece of it; it is filled while a relay exists.
struct SignalTarget {
  bool open = false;                       // a relay exists: there is one per process
  volatile std::sig_atomic_t restore = 0;  // a Restore
  volatile std::sig_atomic_t mid_write = 0;
  volatile std::sig_atomic_t continues = 0;  // SIGCONTs that came
  int tty = -1;
  int pipe_write = -1;
  pid_t group = 0;  // the process group: the terminal is ours while it is the foreground; 0 without
                    // job control
  bool blocking = false;  // the terminal's descriptor blocks: a write first looks for room
  termios saved{};
  // The bytes that end a run, double-buffered so that a handler always
  // finds a whole copy: the one `leave_slot` names.
  char leave[2][SignalRelay::kLeaveMax]{};
  volatile std::sig_atomic_t leave_size[2] = {0, 0};
  volatile std::sig_atomic_t leave_slot = 0;
};
SignalTarget g_target;

using Action = SignalAction;

struct Handling {
  int signal;
  Action action;
  bool always;  // handled even if ignored at start; the others stay ignored then (nohup)
};

std::vector<Handling> HandledSignals() {
  std::vector<Handling> list = {
      // The session's own notices: their default is to do nothing.
      {SIGWINCH, Action::kForward, true},
      {SIGCONT, Action::kForward, true},
      // Break, the stops, and every signal whose default ends the process.
      {SIGINT, Action::kForward, false},
      {SIGTSTP, Action::kForward, false},
      // The kernel sends these to a background job that uses its terminal;
      // the call that did so must return rather than repeat it.
      {SIGTTIN, Action::kForwardAtIo, false},
      {SIGTTOU, Action::kForwardAtIo, false},
      {SIGTERM, Action::kForward, false},
      {SIGHUP, Action::kForward, false},
      {SIGPIPE, Action::kForward, false},
      {SIGUSR1, Action::kForward, false},
      {SIGUSR2, Action::kForward, false},
      {SIGALRM, Action::kForward, false},
      {SIGVTALRM, Action::kForward, false},
      {SIGPROF, Action::kForward, false},
      // Faults: the kernel delivers them whatever their disposition.
      {SIGSEGV, Action::kCrash, true},
      {SIGBUS, Action::kCrash, true},
      {SIGFPE, Action::kCrash, true},
      {SIGILL, Action::kCrash, true},
      {SIGTRAP, Action::kCrash, true},
      {SIGSYS, Action::kCrash, true},
      {SIGABRT, Action::kCrash, true},
      // The other signals whose default is a core dump.
      {SIGQUIT, Action::kCrash, false},
      {SIGXCPU, Action::kCrash, false},
      {SIGXFSZ, Action::kCrash, false},
  };
  for (int signal : platform::MoreTerminatingSignals()) {
    list.push_back({signal, Action::kForward, false});
  }
  return list;
}

// The signals the terminal's keys send once its modes are given back.
constexpr int kKeyboardSignals[] = {SIGINT, SIGQUIT, SIGTSTP};

bool IsKeyboardSignal(int signal) {
  for (int key : kKeyboardSignals) {
    if (key == signal) return true;
  }
  return false;
}

// Writes as much of `size` bytes as the terminal takes without waiting; on
// a descriptor that blocks, nothing where it has no room. Async-signal-safe.
bool WriteNow(const char* bytes, std::size_t size) {
  if (g_target.blocking) {
    pollfd room{g_target.tty, POLLOUT, 0};
    if (poll(&room, 1, 0) != 1 || !(room.revents & POLLOUT)) return false;
  }
  while (size > 0) {
    ssize_t n = write(g_target.tty, bytes, size);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes += n;
    size -= static_cast<std::size_t>(n);
  }
  return true;
}

// The bytes that end a run: a cancel if a sequence may be open, the end of
// a synchronized update, then the leave bytes. Async-signal-safe.
std::size_t ComposeRestore(char* out, bool cancel) {
  std::size_t n = 0;
  if (cancel) out[n++] = SignalRelay::kCancel;
  std::memcpy(out + n, kSyncEnd.data(), kSyncEnd.size());
  n += kSyncEnd.size();
  const int slot = g_target.leave_slot;
  std::atomic_signal_fence(std::memory_order_acquire);
  const auto size = static_cast<std::size_t>(g_target.leave_size[slot]);
  std::memcpy(out + n, g_target.leave[slot], size);
  return n + size;
}

// Sends the bytes that end a run without waiting. A terminal that takes
// nothing loses what it has not yet taken, so that they fit. Async-signal-safe.
void WriteRestoreNow(bool cancel) {
  char out[SignalRelay::kLeaveMax + 16];
  if (WriteNow(out, ComposeRestore(out, cancel))) return;
  tcflush(g_target.tty, TCOFLUSH);
  WriteNow(out, ComposeRestore(out, true));
}

// Forwards the signal to the session's wait through the self-pipe.
void ForwardSignal(int signal) {
  const int saved_errno = errno;
  if (signal == SIGCONT) g_target.continues = g_target.continues + 1;
  const auto byte = static_cast<unsigned char>(signal);
  ssize_t ignored = write(g_target.pipe_write, &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

// The forwarding handler runs with every signal held, so that its notices
// reach the pipe in the order the signals came: one nested in another
// would write first.
int SetAction(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  if (handler == ForwardSignal) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  return sigaction(signal, &action, nullptr);
}

// A crash gives the terminal back, then takes its ordinary course. From the
// background the terminal is not touched: it is the shell's again.
void OnCrash(int signal) {
  const int what = g_target.restore;
  const bool ours = g_target.group == 0 || tcgetpgrp(g_target.tty) == g_target.group;
  if (what != static_cast<int>(Restore::kNothing) && ours) {
    tcsetattr(g_target.tty, TCSANOW, &g_target.saved);
    if (what == static_cast<int>(Restore::kModesAndBytes)) WriteRestoreNow(g_target.mid_write != 0);
    g_target.restore = static_cast<int>(Restore::kNothing);
  }
  SetAction(signal, SIG_DFL, 0);
  raise(signal);
}

int InstallHandling(int signal, Action action) {
  switch (action) {
    case Action::kForward:
      return SetAction(signal, ForwardSignal, SA_RESTART);
    case Action::kForwardAtIo:
      return SetAction(signal, ForwardSignal, 0);
    case Action::kCrash:
      return SetAction(signal, OnCrash, static_cast<int>(SA_ONSTACK | SA_RESETHAND));
  }
  return -1;
}

// `error` is the failed call's errno, taken before the message is built.
std::string Failure(const std::string& what, int error) {
  return what + ": " + std::strerror(error);
}

}  // namespace

std::unique_ptr<SignalRelay> SignalRelay::Install(const Terminal& terminal, std::string& error) {
  if (g_target.open) {
    error = "a terminal session is already open in this process";
    return nullptr;
  }
  int fds[2];
  if (!platform::MakeSignalPipe(fds)) {
    const int failed = errno;
    error = Failure("cannot make a pipe", failed);
    return nullptr;
  }
  g_target.open = true;
  g_target.tty = terminal.fd;
  g_target.pipe_write = fds[1];
  g_target.group = terminal.job_control ? getpgrp() : 0;
  g_target.blocking = terminal.blocking;
  g_target.saved = terminal.saved;
  g_target.mid_write = 0;
  g_target.restore = static_cast<int>(Restore::kNothing);
  std::unique_ptr<SignalRelay> relay(new SignalRelay(fds[0]));
  if (!relay->InstallHandlers(error)) return nullptr;  // the destructor undoes what was done
  return relay;
}

bool SignalRelay::InstallHandlers(std::string& error) {
  static char alternate_stack[64 * 1024];  // crash handlers run even on stack overflow
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  if (sigaltstack(&stack, nullptr) != 0) {
    const int failed = errno;
    error = Failure("cannot set up a stack for the signal handlers", failed);
    return false;
  }
  for (const Handling& handling : HandledSignals()) {
    struct sigaction before {};
    if (sigaction(handling.signal, nullptr, &before) != 0) {
      const int failed = errno;
      error = Failure("cannot read how signal " + std::to_string(handling.signal) + " is handled",
                      failed);
      return false;
    }
    if (before.sa_handler == SIG_IGN && !handling.always) continue;
    handled_.push_back({handling.signal, handling.action, before});
    if (InstallHandling(handling.signal, handling.action) != 0) {
      const int failed = errno;
      error = Failure("cannot handle signal " + std::to_string(handling.signal) + " (" +
                          strsignal(handling.signal) + ")",
                      failed);
      return false;
    }
  }
  return true;
}

SignalRelay::~SignalRelay() {
  for (const Handled& handled : handled_) {
    if (!(keyboard_ignored_ && IsKeyboardSignal(handled.signal))) {
      sigaction(handled.signal, &handled.before, nullptr);
    }
  }
  g_target.restore = static_cast<int>(Restore::kNothing);
  close(pipe_read_);
  close(g_target.pipe_write);
  g_target.pipe_write = -1;
  g_target.open = false;
}

void SignalRelay::SetRestore(Restore what) { g_target.restore = static_cast<int>(what); }

void SignalRelay::SetMidWrite(bool mid_write) { g_target.mid_write = mid_write ? 1 : 0; }

void SignalRelay::SetLeaveBytes(std::string_view bytes) {
  if (bytes.size() > kLeaveMax) return;
  const int slot = 1 - g_target.leave_slot;
  std::memcpy(g_target.leave[slot], bytes.data(), bytes.size());
  g_target.leave_size[slot] = static_cast<std::sig_atomic_t>(bytes.size());
  std::atomic_signal_fence(std::memory_order_release);
  g_target.leave_slot = slot;
}

void SignalRelay::WriteRestore(bool cancel) { WriteRestoreNow(cancel); }

void SignalRelay::UseDefault(int signal) { SetAction(signal, SIG_DFL, 0); }

void SignalRelay::Ignore(int signal) { SetAction(signal, SIG_IGN, 0); }

void SignalRelay::UseOwn(int signal) {
  for (const Handled& handled : handled_) {
    if (handled.signal == signal) {
      InstallHandling(signal, handled.action);
      return;
    }
  }
  Ignore(signal);  // ignored at start: it stays so
}

pid_t SignalRelay::group() const { return g_target.group; }

unsigned SignalRelay::continues() const { return static_cast<unsigned>(g_target.continues); }

void SignalRelay::IgnoreKeyboardSignals() {
  for (int signal : kKeyboardSignals) Ignore(signal);
  keyboard_ignored_ = true;
}

}  // namespace console
