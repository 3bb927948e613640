// The terminal session's signals: which it handles and how, the self-pipe
// that carries them to the session's waits, and the restore a handler does
// when the process must end at once (a crash).
#pragma once

#include <signal.h>
#include <termios.h>
#include <unistd.h>

#include <cerrno>
#include <memory>
#include <string>
#include <string_view>
#include <utility>
#include <vector>

namespace console {

// What a handler that ends the process at once gives back to the terminal.
enum class Restore {
  kNothing,        // the terminal has its own modes, or is not ours to touch
  kModes,          // the modes at start: the last bytes have gone out already
  kModesAndBytes,  // the modes at start, then the bytes that end a run
};

// How a signal is handled while a relay is installed.
enum class SignalAction {
  kForward,      // noted in the self-pipe for the session's wait
  kForwardAtIo,  // the same, and a call it interrupts is not restarted
  kCrash,        // the terminal given back from the handler, then the default course
};

class SignalRelay {
 public:
  // The terminal the session draws on: its descriptor, its modes at start,
  // whether it is the controlling terminal (then it is the program's only
  // while the program's process group is in its foreground), and whether
  // its descriptor blocks.
  struct Terminal {
    int fd;
    termios saved;
    bool job_control;
    bool blocking;
  };

  // Installs the handlers for a session on `terminal`. One relay at a time
  // in a process; null with the reason in `error` when another is open or a
  // handler cannot be set.
  static std::unique_ptr<SignalRelay> Install(const Terminal& terminal, std::string& error);
  // Every handler as it was at start, but the keyboard's signals once
  // IgnoreKeyboardSignals has run: they stay ignored.
  ~SignalRelay();
  SignalRelay(const SignalRelay&) = delete;
  SignalRelay& operator=(const SignalRelay&) = delete;

  // Readable while signals wait to be taken.
  int fd() const { return pipe_read_; }
  // The program's process group, with job control; 0 without.
  pid_t group() const;
  // How many times SIGCONT has come: a change since the last look means
  // the program may have been stopped and moved, without a syscall to ask.
  unsigned continues() const;
  // Calls `each(signal)` for every signal that came since the last call,
  // in the order they came.
  template <typename Each>
  void Take(Each each);

  // What a crash restores from now on.
  void SetRestore(Restore what);
  // A write is under way or was cut, so the terminal may be inside a
  // sequence: a restore begins by cancelling it.
  void SetMidWrite(bool mid_write);
  // The bytes that end a run as things stand; longer than kLeaveMax, the
  // last that fitted stay.
  void SetLeaveBytes(std::string_view bytes);
  static constexpr std::size_t kLeaveMax = 128;
  static constexpr char kCancel = '\x18';  // CAN: ends an escape sequence left unfinished
  // Sends the bytes that end a run now, without waiting: a cancel first
  // with `cancel`, the end of a synchronized update, the leave bytes.
  void WriteRestore(bool cancel);

  // Stops the process with `signal`'s default action, as a job is stopped,
  // and returns once it is continued. `signal` and SIGCONT are held while it
  // is decided, since a stop sent drops a continue still held and a continue
  // drops a stop still held: `send()` says whether to send the stop, then
  // `keep()` whether to let it act (false drops it while it is still held).
  template <typename Send, typename Keep>
  void StopProcess(int signal, Send send, Keep keep);
  // The keyboard's signal keys (Ctrl+C, Ctrl+Z, Ctrl+\) do nothing from now
  // until the process ends, so that input still arriving while the program
  // leaves cannot stop or kill it.
  void IgnoreKeyboardSignals();

 private:
  explicit SignalRelay(int pipe_read) : pipe_read_(pipe_read) {}
  bool InstallHandlers(std::string& error);
  // `signal` takes its default action until UseOwn gives it the session's
  // handling again, or leaves it ignored if it was at start. Ignore drops
  // one still held.
  void UseDefault(int signal);
  void Ignore(int signal);
  void UseOwn(int signal);

  // A signal the session handles: how, and how it was handled before.
  struct Handled {
    int signal;
    SignalAction action;
    struct sigaction before;
  };

  int pipe_read_;
  std::vector<Handled> handled_;  // ignored at start and left so: not here
  bool keyboard_ignored_ = false;
};

template <typename Each>
void SignalRelay::Take(Each each) {
  unsigned char signals[64];
  for (;;) {
    const ssize_t n = read(pipe_read_, signals, sizeof signals);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return;
    for (ssize_t i = 0; i < n; ++i) each(static_cast<int>(signals[i]));
  }
}

template <typename Send, typename Keep>
void SignalRelay::StopProcess(int signal, Send send, Keep keep) {
  sigset_t held;
  sigset_t mask;
  sigemptyset(&held);
  sigaddset(&held, signal);
  sigaddset(&held, SIGCONT);
  sigprocmask(SIG_BLOCK, &held, &mask);
  if (send()) {
    UseDefault(signal);
    kill(getpid(), signal);
    if (!keep()) Ignore(signal);  // drops the stop still held
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);  // a stop sent takes effect here
  UseOwn(signal);
}

}  // namespace console
