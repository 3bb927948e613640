#include "terminal_session.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

#include "console/posix_terminal.h"
#include "platform.h"

namespace console {
namespace {

constexpr std::int64_t kEndingWaitMs = 500;  // how long a leaving program waits for the terminal
constexpr std::int64_t kStuckWaitMs = 500;   // how long a terminal that lost bytes may take nothing
constexpr long kReadMomentMs = 20;           // for the terminal to read the last bytes at the end
constexpr std::int64_t kProbeMs = 300;       // how long the start waits for the probe's answer
constexpr std::int64_t kLateAnswerMs = 5000;  // how long after the probe a report is its answer

// SGR 0: attributes reset; DECTCEM on: cursor shown. What is left before the first update.
constexpr std::string_view kPlainLeave = "\x1b[0m\x1b[?25h";
// Ctrl+Z (SUB): no key. As in editors and pagers it stops the program.
constexpr char kSuspendByte = '\x1a';

int PollTimeout(std::int64_t ms) {
  return ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(ms, 1 << 30));
}

// The character set of the user's locale, from setlocale and nl_langinfo.
Charset LocaleCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  const char* name = std::setlocale(LC_CTYPE, "");
  const Charset charset = CharsetOf(name, name ? nl_langinfo(CODESET) : nullptr);
  std::setlocale(LC_CTYPE, previous.c_str());
  return charset;
}

// Standard input or output where the two are one terminal, whichever is
// open for reading and writing; -1 where there is none.
int StandardTerminal() {
  struct stat in {};
  struct stat out {};
  if (!isatty(0) || !isatty(1) || fstat(0, &in) != 0 || fstat(1, &out) != 0 ||
      in.st_rdev != out.st_rdev) {
    return -1;
  }
  for (int fd : {0, 1}) {
    if ((fcntl(fd, F_GETFL) & O_ACCMODE) == O_RDWR) return fd;
  }
  return -1;
}

// The terminal to draw on: the controlling terminal, in an open file
// description of its own, so that non-blocking here leaves the shell's
// alone. Without one (su USER -c, setsid, some container runners), the
// terminal that standard input and output are, with no job control:
// reopened by its name for a description of its own, or, where its owner
// refuses that (su to another user), through the descriptor the program was
// given, left blocking, since its flags are the shell's too.
std::optional<SignalRelay::Terminal> OpenTerminal(std::string& error) {
  constexpr int kFlags = O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK;
  SignalRelay::Terminal terminal{open("/dev/tty", kFlags), {}, true, false};
  if (terminal.fd < 0) {
    const int failed = errno;
    const int shared = StandardTerminal();
    if (shared < 0) {
      error = std::string("needs a terminal, and there is none: ") + std::strerror(failed);
      return std::nullopt;
    }
    terminal.job_control = false;
    const char* name = ttyname(shared);
    terminal.fd = name ? open(name, kFlags) : -1;
    if (terminal.fd < 0) {
      terminal.fd = fcntl(shared, F_DUPFD_CLOEXEC, 3);
      terminal.blocking = true;
    }
  }
  if (terminal.fd < 0 || tcgetattr(terminal.fd, &terminal.saved) != 0) {
    error = std::string("needs a terminal, and there is none: ") + std::strerror(errno);
    if (terminal.fd >= 0) close(terminal.fd);
    return std::nullopt;
  }
  return terminal;
}

}  // namespace

RenderOptions OptionsFromEnvironment(TerminalSession& session) {
  RenderOptions options;
  options.colour = ColourModeOf(std::getenv("COLORTERM"), std::getenv("TERM"), std::getenv("STY"));
  switch (LocaleCharset()) {
    case Charset::kUtf8:
      break;
    case Charset::kOther:
      options.ascii = true;
      break;
    case Charset::kUnnamed:
      options.ascii = !session.ShowsUtf8();
      break;
  }
  return options;
}

std::unique_ptr<TerminalSession> TerminalSession::Open(std::string& error) {
  const std::optional<SignalRelay::Terminal> terminal = OpenTerminal(error);
  if (!terminal) return nullptr;
  std::unique_ptr<SignalRelay> signals = SignalRelay::Install(*terminal, error);
  if (!signals) {
    close(terminal->fd);
    return nullptr;
  }
  std::unique_ptr<TerminalSession> session(new TerminalSession(*terminal, std::move(signals)));
  session->SetLeaveBytes(kPlainLeave);
  // Ended or lost before it had the terminal, the program leaves without
  // drawing; only a terminal that refuses its modes is an error.
  if (!session->TakeTerminal(false) && session->modes_error_ != 0) {
    error = std::string("cannot set the terminal's modes: ") + std::strerror(session->modes_error_);
    return nullptr;
  }
  return session;
}

TerminalSession::TerminalSession(const SignalRelay::Terminal& terminal,
                                 std::unique_ptr<SignalRelay> signals)
    : tty_(terminal.fd),
      saved_(terminal.saved),
      job_control_(terminal.job_control),
      // A stop acts only where a shell's job control could continue it. A
      // session's leader (a program a terminal window or setsid starts
      // itself) is in an orphaned process group, whose stops the kernel
      // drops: there a stop asked for is none, and the terminal stays the
      // program's, not given back for an instant that would echo keys.
      stops_act_(terminal.job_control && getsid(0) != getpid()),
      blocking_(terminal.blocking),
      signals_(std::move(signals)) {}

TerminalSession::~TerminalSession() {
  if (closed_) return;
  GiveBackAtEnd();
  signals_.reset();
  close(tty_);
}

int TerminalSession::Close(int status) {
  GiveBackAtEnd();
  // Held while the handlers go back to what they were at start: one that
  // came before is in the pipe, one that comes meanwhile takes its default
  // course once they are back.
  sigset_t all;
  sigset_t before;
  sigfillset(&all);
  sigprocmask(SIG_BLOCK, &all, &before);
  DrainSignals();
  signals_.reset();
  close(tty_);
  closed_ = true;
  sigprocmask(SIG_SETMASK, &before, nullptr);
  return pending_.terminate ? 128 + pending_.terminate : status;
}

// The terminal's modes at start, for good, if it is still the program's.
void TerminalSession::GiveBackAtEnd() {
  // Ignored before the modes that turn the signal keys back on.
  signals_->IgnoreKeyboardSignals();
  // In the background the terminal is the shell's: nothing is touched.
  if (raw_ && Whereabouts() == Place::kForeground) {
    if (cut_) signals_->WriteRestore(true);
    // A signal key discards output the terminal has not read yet; so the
    // modes come back first without that, and the terminal is given a
    // moment to read the last bytes before they come back exactly. A crash
    // meanwhile still sets them exactly.
    signals_->SetRestore(Restore::kModes);
    termios keep_output = saved_;
    keep_output.c_lflag |= NOFLSH;
    tcsetattr(tty_, TCSANOW, &keep_output);
    if (!(saved_.c_lflag & NOFLSH)) {
      const timespec moment{0, kReadMomentMs * 1000000};
      if (!broken_) nanosleep(&moment, nullptr);
      tcsetattr(tty_, TCSANOW, &saved_);
    }
    signals_->SetRestore(Restore::kNothing);
    // Typed-ahead input is discarded, so none of it reaches the shell.
    tcflush(tty_, TCIFLUSH);
  }
  raw_ = false;
}

// The terminal is the program's to use while its process group is the
// terminal's foreground. One that cannot tell is no longer the controlling
// terminal, or has hung up. Without job control it is always the program's.
TerminalSession::Place TerminalSession::Whereabouts() const {
  if (!job_control_) return Place::kForeground;
  const pid_t foreground = tcgetpgrp(tty_);
  if (foreground == signals_->group()) return Place::kForeground;
  return foreground < 0 ? Place::kGone : Place::kBackground;
}

// Whether the terminal is still the program's to draw on. Only a program
// that was stopped can have left the foreground, and the continue then says
// so (SIGCONT): only then is the foreground looked at, and the modes set
// again, since whoever stopped the program may have changed them.
bool TerminalSession::StillOurs() {
  if (signals_->continues() == continues_) return true;
  DrainSignals();
  pending_.continued = false;
  return TakeTerminal(true);
}

// Makes the terminal the program's: in the foreground (waiting for it,
// stopped, in the background) and in raw mode. With `modes_again` the
// modes are set even if they were: whoever stopped the program may have
// changed them. False when the terminal cannot be had: the program is
// ending, or the terminal is lost.
bool TerminalSession::TakeTerminal(bool modes_again) {
  while (AwaitForeground()) {
    if (raw_ && !modes_again && !stopped_) return true;
    termios raw = saved_;
    cfmakeraw(&raw);  // no echo, no line discipline, no signal keys, no flow control
    raw.c_cc[VMIN] = 1;
    raw.c_cc[VTIME] = 0;
    // From before the modes change, so that every instant has its restore.
    signals_->SetRestore(Restore::kModesAndBytes);
    if (tcsetattr(tty_, TCSANOW, &raw) == 0) {
      raw_ = true;
      stopped_ = false;
      return true;
    }
    if (errno != EINTR) {  // the terminal refuses its modes: it is lost
      modes_error_ = errno;
      if (!raw_) signals_->SetRestore(Restore::kNothing);
      Lose();
      return false;
    }
    // Interrupted, as by the kernel's stop for a background job: look again.
  }
  return false;
}

// Returns once the program is in the terminal's foreground; in the
// background it waits there, stopped. False when it must not wait: it is
// ending (a terminating signal ends a background job at once, with nothing
// to restore), or the terminal is lost.
bool TerminalSession::AwaitForeground() {
  for (;;) {
    continues_ = signals_->continues();  // a continue after this look makes the next
    switch (Whereabouts()) {
      case Place::kForeground:
        return true;
      case Place::kGone:
        Lose();
        return false;
      case Place::kBackground:
        break;
    }
    DrainSignals();
    if (ending_ || gone_) return false;
    // In an orphaned process group no shell will ever bring the program
    // back, and the kernel drops its stops: that ends it as a hang-up would.
    if (!StopInBackground()) {
      Lose();
      return false;
    }
    stopped_ = true;
    pending_.stop = 0;  // that was the stop
    pending_.continued = false;
    // What the program drew is gone; one that drew nothing yet draws once.
    pending_.redraw = raw_;
  }
}

// Stops the process as the kernel stops a background job that uses its
// terminal (SIGTTOU), until it is continued. The stop is sent before the
// foreground is looked at once more, so that a shell that hands the
// foreground over meanwhile continues the process after it, and its
// continue drops the stop. False if the process did not stop.
bool TerminalSession::StopInBackground() {
  bool foreground = false;
  signals_->StopProcess(
      SIGTTOU, [] { return true; },
      [&] {
        foreground = Whereabouts() == Place::kForeground;
        return !foreground;
      });
  return foreground || DrainSignals().continued;
}

// The terminal is lost for good: the program ends as on a hang-up.
void TerminalSession::Lose() {
  gone_ = true;
  BeginEnding();
}

void TerminalSession::SetLeaveBytes(std::string_view bytes) { signals_->SetLeaveBytes(bytes); }

void TerminalSession::BeginEnding() {
  if (ending_) return;
  ending_ = true;
  end_by_ms_ = NowMs() + kEndingWaitMs;
}

// Reads every signal that queued up and merges it into what is pending.
TerminalSession::Arrived TerminalSession::DrainSignals() {
  Arrived arrived;
  signals_->Take([&](int signal) {
    switch (signal) {
      case SIGWINCH:
        pending_.resize = true;
        break;
      case SIGCONT:
        pending_.stop = 0;  // a continue after a stop not yet taken: no stop
        pending_.redraw = pending_.continued = true;
        arrived.continued = true;
        break;
      case SIGTSTP:
      case SIGTTIN:
      case SIGTTOU:
        if (!stops_act_) break;
        pending_.stop = signal;
        arrived.urgent = true;
        break;
      case SIGINT:
        pending_.interrupt = true;
        arrived.urgent = true;
        break;
      default:
        if (!pending_.terminate) pending_.terminate = signal;
        BeginEnding();
        arrived.urgent = true;
        break;
    }
  });
  return arrived;
}

// The next thing pending to report, most urgent first; a stop is taken here.
std::optional<DeviceEvent> TerminalSession::TakePending() {
  const auto end = [this]() -> std::optional<DeviceEvent> {
    if (pending_.terminate) {
      return DeviceEvent{DeviceEvent::Kind::kTerminate, {}, std::exchange(pending_.terminate, 0)};
    }
    if (gone_) return DeviceEvent{DeviceEvent::Kind::kClosed, {}, 0};
    return std::nullopt;
  };
  if (auto event = end()) return event;
  if (pending_.stop && !ending_) Suspend(std::exchange(pending_.stop, 0));
  if (std::exchange(pending_.continued, false) && raw_) TakeTerminal(true);
  if (auto event = end()) return event;
  if (pending_.interrupt) {
    pending_.interrupt = false;
    return DeviceEvent{DeviceEvent::Kind::kBreak, {}, 0};
  }
  if (pending_.resize || pending_.redraw) {
    const auto kind = pending_.resize ? DeviceEvent::Kind::kResize : DeviceEvent::Kind::kRedraw;
    pending_.resize = pending_.redraw = false;
    return DeviceEvent{kind, {}, 0};
  }
  return std::nullopt;
}

void TerminalSession::Write(std::string_view bytes) {
  if (broken_ || (ending_ && cut_)) return;  // leaving with a cut picture: only the restore goes
  if (!raw_ || !StillOurs()) return;         // the terminal is not the program's to draw on
  signals_->SetMidWrite(true);
  if (cut_ && !Send(std::string_view(&SignalRelay::kCancel, 1))) {
    AfterCut();
    return;
  }
  if (!Send(bytes)) {
    cut_ = true;
    AfterCut();
    return;
  }
  cut_ = false;
  signals_->SetMidWrite(false);
}

// Sends all of `bytes`, waiting while the terminal takes nothing; false if
// the rest was dropped. A descriptor that blocks is written only once it has
// room: then a signal interrupts what blocks after a part has gone.
bool TerminalSession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    if (blocking_ && !AwaitRoom()) return false;
    const ssize_t n = write(tty_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      if (DrainSignals().urgent) return false;  // as the kernel's stop for a background job
    } else if (n < 0 && errno == EAGAIN) {
      if (!AwaitRoom()) return false;
    } else {
      broken_ = true;
      return false;
    }
  }
  return true;
}

// Waits until the terminal takes output again; false when a signal must act
// first, when a terminal that has already lost part of the picture takes
// nothing for a while, or when the time a leaving program allows has run out.
bool TerminalSession::AwaitRoom() {
  for (;;) {
    int timeout = cut_ ? static_cast<int>(kStuckWaitMs) : -1;
    if (ending_) {
      const std::int64_t left = end_by_ms_ - NowMs();
      if (left <= 0) return false;
      timeout = static_cast<int>(std::min(left, kEndingWaitMs));
    }
    pollfd fds[2] = {{tty_, POLLOUT, 0}, {signals_->fd(), POLLIN, 0}};
    const int ready = poll(fds, 2, timeout);
    if (ready < 0 && errno == EINTR) continue;
    if (ready < 0) {
      broken_ = true;
      return false;
    }
    if (ready == 0) return false;  // the terminal took nothing for the time allowed
    if ((fds[1].revents & POLLIN) && DrainSignals().urgent) return false;
    if (fds[0].revents & (POLLERR | POLLHUP | POLLNVAL)) {
      broken_ = true;
      return false;
    }
    if (fds[0].revents & POLLOUT) return true;
  }
}

// The rest of an update was dropped: a stop that asked for it is taken at
// once. Otherwise the picture is drawn again once the terminal takes output.
void TerminalSession::AfterCut() {
  if (broken_ || ending_ || !pending_.stop) return;
  Suspend(std::exchange(pending_.stop, 0));
}

// Gives the terminal back, stops, and on continuing in the foreground takes
// it again and has the picture drawn anew.
void TerminalSession::Suspend(int signal) {
  if (raw_ && Whereabouts() == Place::kForeground) GiveBack();
  StopUnlessContinued(signal);
  if (TakeTerminal(true)) pending_.redraw = true;
  DrainSignals();  // the continue's own notice joins this redraw
  pending_.continued = false;
}

// The modes at start, attributes reset, the cursor shown where it belongs.
void TerminalSession::GiveBack() {
  tcsetattr(tty_, TCSANOW, &saved_);
  signals_->WriteRestore(cut_);
  signals_->SetRestore(Restore::kNothing);
  signals_->SetMidWrite(false);
  cut_ = false;
  raw_ = false;
}

// Stops the process with `signal`, unless a continue came since the stop
// was asked for; many stops that queued up are one.
void TerminalSession::StopUnlessContinued(int signal) {
  signals_->StopProcess(
      signal,
      [&] {
        sigset_t waiting;
        sigpending(&waiting);
        const bool continued = DrainSignals().continued || sigismember(&waiting, SIGCONT);
        const bool stop = !continued || pending_.stop != 0;
        pending_.stop = 0;  // one stop for all that queued up
        return stop;
      },
      [] { return true; });
}

DeviceEvent TerminalSession::Wait(std::int64_t timeout_ms) {
  if (auto event = TakePending()) return *event;
  if (!raw_)
    return {DeviceEvent::Kind::kClosed, {}, 0};  // nothing of the terminal is the program's
  if (!typed_.empty()) return {DeviceEvent::Kind::kInput, std::exchange(typed_, {}), 0};
  if (std::string held = answer_.Expire(NowMs()); !held.empty()) {
    return {DeviceEvent::Kind::kInput, std::move(held), 0};
  }
  if (const auto deadline = answer_.Deadline()) {
    const std::int64_t left = std::max<std::int64_t>(0, *deadline - NowMs());
    if (timeout_ms < 0 || left < timeout_ms) timeout_ms = left;
  }
  // A picture cut short is drawn again the moment the terminal takes output.
  const bool owed = cut_ && !ending_ && !broken_;
  pollfd fds[2] = {{tty_, static_cast<short>(POLLIN | (owed ? POLLOUT : 0)), 0},
                   {signals_->fd(), POLLIN, 0}};
  const int ready = poll(fds, 2, PollTimeout(timeout_ms));
  if (ready <= 0) return {};  // timed out, or interrupted: the caller waits again
  if (fds[1].revents & POLLIN) {
    DrainSignals();
    if (auto event = TakePending()) return *event;
  }
  if (owed && (fds[0].revents & POLLOUT)) return {DeviceEvent::Kind::kRedraw, {}, 0};
  if (fds[0].revents & POLLIN) {
    char buffer[4096];
    const ssize_t n = read(tty_, buffer, sizeof buffer);
    if (n > 0) {
      std::string keys = KeysOf({buffer, static_cast<std::size_t>(n)});
      if (keys.empty())
        return {};  // the probe's answer, a stop, or the start of something held back
      return {DeviceEvent::Kind::kInput, std::move(keys), 0};
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  } else if (!(fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    return {};
  }
  BeginEnding();
  return {DeviceEvent::Kind::kClosed, {}, 0};
}

// The keys in what the terminal sent: the probe's answer taken out, and
// Ctrl+Z, which is no key but a stop, as SIGTSTP from outside is.
std::string TerminalSession::KeysOf(std::string_view bytes) {
  std::string keys = answer_.Take(bytes, NowMs());
  if (std::erase(keys, kSuspendByte) > 0 && stops_act_ && !pending_.stop) pending_.stop = SIGTSTP;
  return keys;
}

bool TerminalSession::ShowsUtf8() {
  if (!raw_) return true;  // not the program's terminal to ask
  Write(kProbe);
  const std::int64_t asked = NowMs();
  answer_.Await(asked + kLateAnswerMs);
  while (!answer_.column() && !broken_ && !pending_.terminate && !pending_.stop &&
         !pending_.interrupt) {
    const std::int64_t left = asked + kProbeMs - NowMs();
    if (left <= 0) break;
    pollfd fds[2] = {{tty_, POLLIN, 0}, {signals_->fd(), POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    if (fds[1].revents & POLLIN) DrainSignals();
    if (fds[0].revents & POLLIN) {
      char buffer[256];
      const ssize_t n = read(tty_, buffer, sizeof buffer);
      if (n > 0) typed_ += KeysOf({buffer, static_cast<std::size_t>(n)});
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      break;
    }
  }
  Write(kProbeErase);
  const std::optional<int> column = answer_.column();
  return !column || AnswerShowsUtf8(*column);
}

std::int64_t TerminalSession::NowMs() {
  timespec now{};
  clock_gettime(CLOCK_MONOTONIC, &now);
  return static_cast<std::int64_t>(now.tv_sec) * 1000 + now.tv_nsec / 1000000;
}

TimeOfDay TerminalSession::LocalTime() {
  timespec now{};
  clock_gettime(CLOCK_REALTIME, &now);
  tm local{};
  localtime_r(&now.tv_sec, &local);
  return {local.tm_hour, local.tm_min, local.tm_sec, static_cast<int>(now.tv_nsec / 10000000)};
}

TerminalSize TerminalSession::Size() {
  winsize ws{};
  if (ioctl(tty_, TIOCGWINSZ, &ws) != 0 || ws.ws_row == 0 || ws.ws_col == 0) return {};
  return {ws.ws_row, ws.ws_col};
}

std::uintptr_t TerminalSession::CodeOffset(const void* address) {
  return platform::OffsetInBinary(address);
}

int RunProgram(const char* name, const ConsoleRules& rules, const char* module,
               const ProgramBody& body) {
  std::string error;
  std::unique_ptr<TerminalSession> session = TerminalSession::Open(error);
  if (!session) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  const int status = RunOnDevice(*session, rules, module, OptionsFromEnvironment(*session), body);
  return session->Close(status);
}

}  // namespace console
