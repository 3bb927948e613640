#include "terminal_session.h"

#include <fcntl.h>
#include <langinfo.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <clocale>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>
#include <utility>

namespace console {
namespace {

constexpr std::size_t kLeaveMax = 128;       // room for the last bytes of a run
constexpr std::int64_t kEndingWaitMs = 500;  // how long a leaving program waits for the terminal
constexpr std::int64_t kStuckWaitMs = 500;   // how long a terminal that lost bytes may take nothing
constexpr long kReadMomentMs = 20;           // for the terminal to read the last bytes at the end
constexpr std::int64_t kProbeMs = 300;  // how long the character set probe waits for its answer

constexpr char kCancel = '\x18';  // CAN: ends an escape sequence left unfinished
constexpr std::string_view kSyncEnd = "\x1b[?2026l";  // DECRST 2026: end synchronized update
// SGR 0: attributes reset; DECTCEM on: cursor shown. What is left before the first update.
constexpr std::string_view kPlainLeave = "\x1b[0m\x1b[?25h";

// What the signal handlers need. A handler can reach nothing but static
// state, so this is the one piece of it; it is set while a session is open.
struct SignalTarget {
  volatile std::sig_atomic_t active = 0;
  // A write is under way or was cut: the terminal may be inside a sequence.
  volatile std::sig_atomic_t mid_write = 0;
  int tty = -1;
  int pipe_write = -1;
  termios saved{};
  // The bytes that end a run, double-buffered so that a handler always
  // finds a whole copy: the one `leave_slot` names.
  char leave[2][kLeaveMax]{};
  volatile std::sig_atomic_t leave_size[2] = {0, 0};
  volatile std::sig_atomic_t leave_slot = 0;
};
SignalTarget g_target;

// Which signals the session handles, and how.
struct Handling {
  int signal;
  bool crash;   // restored from the handler, then the default course (a core dump)
  bool always;  // handled even if ignored at start; the others stay ignored then (nohup)
};

std::vector<Handling> HandledSignals() {
  std::vector<Handling> list = {
      // The session's own notices: their default is to do nothing.
      {SIGWINCH, false, true},
      {SIGCONT, false, true},
      // Break, stop, and every signal whose default ends the process: forwarded to the wait.
      {SIGINT, false, false},
      {SIGTSTP, false, false},
      {SIGTERM, false, false},
      {SIGHUP, false, false},
      {SIGPIPE, false, false},
      {SIGUSR1, false, false},
      {SIGUSR2, false, false},
      {SIGALRM, false, false},
      {SIGVTALRM, false, false},
      {SIGPROF, false, false},
#ifdef SIGIO
      {SIGIO, false, false},
#endif
#ifdef SIGPWR
      {SIGPWR, false, false},
#endif
#ifdef SIGSTKFLT
      {SIGSTKFLT, false, false},
#endif
      // Faults: the kernel delivers them whatever their disposition.
      {SIGSEGV, true, true},
      {SIGBUS, true, true},
      {SIGFPE, true, true},
      {SIGILL, true, true},
      {SIGTRAP, true, true},
      {SIGSYS, true, true},
      {SIGABRT, true, true},
      // The other signals whose default is a core dump.
      {SIGQUIT, true, false},
      {SIGXCPU, true, false},
      {SIGXFSZ, true, false},
  };
  for (int signal = SIGRTMIN; signal <= SIGRTMAX; ++signal) list.push_back({signal, false, false});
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

// Writes as much of `size` bytes as the terminal takes without waiting.
// Async-signal-safe.
bool WriteNow(const char* bytes, std::size_t size) {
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
  if (cancel) out[n++] = kCancel;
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
void WriteRestore(bool cancel) {
  char out[kLeaveMax + 16];
  if (WriteNow(out, ComposeRestore(out, cancel))) return;
  tcflush(g_target.tty, TCOFLUSH);
  WriteNow(out, ComposeRestore(out, true));
}

// Forwards the signal to the session's wait through the self-pipe.
void ForwardSignal(int signal) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  ssize_t ignored = write(g_target.pipe_write, &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

// The forwarding handler runs with every signal held, so that its notices
// reach the pipe in the order the signals came: one nested in another
// would write first.
void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  if (handler == ForwardSignal) {
    sigfillset(&action.sa_mask);
  } else {
    sigemptyset(&action.sa_mask);
  }
  sigaction(signal, &action, nullptr);
}

// A crash gives the terminal back, then takes its ordinary course.
void OnCrash(int signal) {
  if (g_target.active) {
    tcsetattr(g_target.tty, TCSANOW, &g_target.saved);
    WriteRestore(g_target.mid_write != 0);
    g_target.active = 0;
  }
  Install(signal, SIG_DFL, 0);
  raise(signal);
}

bool NamesTrueColour(const char* colorterm, const char* term) {
  if (colorterm &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return true;
  }
  std::string_view t = term ? term : "";
  return t.size() >= 7 && t.substr(t.size() - 7) == "-direct";
}

// GNU screen passes the outer terminal's COLORTERM on but reads 24-bit SGR as a reset.
bool InsideScreen() {
  const char* sty = std::getenv("STY");
  return sty && *sty;
}

// The column of a cursor position report (CSI row ; column R) in `input`,
// taken out of it; 0 if there is none.
int TakeCursorReport(std::string& input) {
  for (std::size_t at = input.find("\x1b["); at != std::string::npos;
       at = input.find("\x1b[", at + 1)) {
    std::size_t i = at + 2;
    auto number = [&](int& value) {
      const std::size_t start = i;
      for (; i < input.size() && input[i] >= '0' && input[i] <= '9'; ++i) {
        value = std::min(value * 10 + (input[i] - '0'), 100000);
      }
      return i > start;
    };
    int row = 0;
    int column = 0;
    if (!number(row) || i >= input.size() || input[i] != ';') continue;
    ++i;
    if (!number(column) || i >= input.size() || input[i] != 'R') continue;
    input.erase(at, i + 1 - at);
    return column;
  }
  return 0;
}

}  // namespace

Charset LocaleCharset() {
  const char* current = std::setlocale(LC_CTYPE, nullptr);
  const std::string previous = current ? current : "C";
  Charset charset = Charset::kUnnamed;
  if (const char* name = std::setlocale(LC_CTYPE, "")) {
    const std::string_view locale = name;
    const std::string_view codeset = nl_langinfo(CODESET);
    if (codeset == "UTF-8") {
      charset = Charset::kUtf8;
    } else if (locale != "C" && locale != "POSIX" && codeset != "ANSI_X3.4-1968") {
      charset = Charset::kOther;
    }
  }
  std::setlocale(LC_CTYPE, previous.c_str());
  return charset;
}

RenderOptions OptionsFromEnvironment(TerminalSession& session) {
  RenderOptions options;
  if (NamesTrueColour(std::getenv("COLORTERM"), std::getenv("TERM")) && !InsideScreen()) {
    options.colour = ColourMode::kTrueColour;
  }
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
  // Its own open file description: non-blocking here leaves the shell's alone.
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC | O_NONBLOCK);
  termios saved{};
  if (tty < 0 || tcgetattr(tty, &saved) != 0) {
    error = std::string("needs a terminal, and there is none: ") + std::strerror(errno);
    if (tty >= 0) close(tty);
    return nullptr;
  }
  int fds[2];
  if (pipe2(fds, O_CLOEXEC | O_NONBLOCK) != 0) {
    error = std::string("cannot make a pipe: ") + std::strerror(errno);
    close(tty);
    return nullptr;
  }
  g_target.tty = tty;
  g_target.pipe_write = fds[1];
  g_target.saved = saved;
  g_target.mid_write = 0;
  std::unique_ptr<TerminalSession> session(new TerminalSession(tty, fds[0], saved));
  session->SetLeaveBytes(kPlainLeave);
  g_target.active = 1;
  session->InstallHandlers();
  session->EnterRawMode();
  return session;
}

TerminalSession::TerminalSession(int tty, int pipe_read, const termios& saved)
    : tty_(tty), pipe_read_(pipe_read), saved_(saved) {}

void TerminalSession::InstallHandlers() {
  static char alternate_stack[64 * 1024];  // crash handlers run even on stack overflow
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  for (const Handling& handling : HandledSignals()) {
    struct sigaction before {};
    sigaction(handling.signal, nullptr, &before);
    if (before.sa_handler == SIG_IGN && !handling.always) continue;
    previous_.emplace_back(handling.signal, before);
    if (handling.crash) {
      Install(handling.signal, OnCrash, static_cast<int>(SA_ONSTACK | SA_RESETHAND));
    } else {
      Install(handling.signal, ForwardSignal, SA_RESTART);
    }
  }
}

// Every handler as it was at start, but the keyboard's signals, which stay ignored.
void TerminalSession::RestoreHandlers() {
  for (const auto& [signal, action] : previous_) {
    if (!IsKeyboardSignal(signal)) sigaction(signal, &action, nullptr);
  }
}

TerminalSession::~TerminalSession() {
  // Ignored before the modes that turn the signal keys back on.
  for (int signal : kKeyboardSignals) Install(signal, SIG_IGN, 0);
  // A signal key discards output the terminal has not read yet; so the
  // modes come back first without that, and the terminal is given a moment
  // to read the last bytes before they come back exactly.
  termios keep_output = saved_;
  keep_output.c_lflag |= NOFLSH;
  tcsetattr(tty_, TCSANOW, &keep_output);
  if (cut_) WriteRestore(true);
  g_target.active = 0;
  if (!(saved_.c_lflag & NOFLSH)) {
    const timespec moment{0, kReadMomentMs * 1000000};
    if (!broken_) nanosleep(&moment, nullptr);
    tcsetattr(tty_, TCSANOW, &saved_);
  }
  // Typed-ahead input is discarded, so none of it reaches the shell.
  tcflush(tty_, TCIFLUSH);
  RestoreHandlers();
  close(pipe_read_);
  close(g_target.pipe_write);
  close(tty_);
}

void TerminalSession::EnterRawMode() {
  termios raw = saved_;
  cfmakeraw(&raw);  // no echo, no line discipline, no signal keys, no flow control
  raw.c_cc[VMIN] = 1;
  raw.c_cc[VTIME] = 0;
  tcsetattr(tty_, TCSANOW, &raw);
}

void TerminalSession::SetLeaveBytes(std::string_view bytes) {
  if (bytes.size() > kLeaveMax) return;  // the last that fitted stays
  const int slot = 1 - g_target.leave_slot;
  std::memcpy(g_target.leave[slot], bytes.data(), bytes.size());
  g_target.leave_size[slot] = static_cast<std::sig_atomic_t>(bytes.size());
  std::atomic_signal_fence(std::memory_order_release);
  g_target.leave_slot = slot;
}

void TerminalSession::BeginEnding() {
  if (ending_) return;
  ending_ = true;
  end_by_ms_ = NowMs() + kEndingWaitMs;
}

// Reads every signal that queued up and merges it into what is pending.
TerminalSession::Arrived TerminalSession::DrainSignals() {
  Arrived arrived;
  unsigned char signals[64];
  for (;;) {
    const ssize_t n = read(pipe_read_, signals, sizeof signals);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return arrived;
    for (ssize_t i = 0; i < n; ++i) {
      switch (const int signal = signals[i]) {
        case SIGWINCH:
          pending_.resize = true;
          break;
        case SIGCONT:
          pending_.stop = false;  // a continue after a stop not yet taken: no stop
          pending_.redraw = pending_.continued = true;
          arrived.continued = true;
          break;
        case SIGTSTP:
          pending_.stop = true;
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
    }
  }
}

// The next thing pending to report, most urgent first; a stop is taken here.
std::optional<DeviceEvent> TerminalSession::TakePending() {
  if (pending_.terminate) {
    const int signal = std::exchange(pending_.terminate, 0);
    return DeviceEvent{DeviceEvent::Kind::kTerminate, {}, signal};
  }
  if (pending_.stop) {
    pending_.stop = false;
    Suspend();
  }
  if (std::exchange(pending_.continued, false)) EnterRawMode();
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
  g_target.mid_write = 1;
  if (cut_ && !Send(std::string_view(&kCancel, 1))) {
    AfterCut();
    return;
  }
  if (!Send(bytes)) {
    cut_ = true;
    AfterCut();
    return;
  }
  cut_ = false;
  g_target.mid_write = 0;
}

// Sends all of `bytes`, waiting while the terminal takes nothing; false if
// the rest was dropped.
bool TerminalSession::Send(std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(tty_, bytes.data(), bytes.size());
    if (n > 0) {
      bytes.remove_prefix(static_cast<std::size_t>(n));
    } else if (n < 0 && errno == EINTR) {
      continue;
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
    pollfd fds[2] = {{tty_, POLLOUT, 0}, {pipe_read_, POLLIN, 0}};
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
  pending_.stop = false;
  Suspend();
}

// Gives the terminal back, stops, and on continuing takes it again and has
// the picture drawn anew.
void TerminalSession::Suspend() {
  tcsetattr(tty_, TCSANOW, &saved_);
  WriteRestore(cut_);
  cut_ = false;
  g_target.mid_write = 0;
  StopUnlessContinued();
  EnterRawMode();
  pending_.redraw = true;
  DrainSignals();  // the continue's own notice joins this redraw
}

// Stops the process, unless a continue came since the stop was asked for.
// Sending a stop drops a continue the kernel still holds for delivery, and
// a continue drops a stop still held; so both are held while it is decided,
// and the stop is sent and left held until the mask opens.
void TerminalSession::StopUnlessContinued() {
  sigset_t held;
  sigset_t mask;
  sigemptyset(&held);
  sigaddset(&held, SIGTSTP);
  sigaddset(&held, SIGCONT);
  sigprocmask(SIG_BLOCK, &held, &mask);
  bool continued = DrainSignals().continued;
  sigset_t waiting;
  sigpending(&waiting);
  continued = continued || sigismember(&waiting, SIGCONT);
  if (!continued || pending_.stop) {
    pending_.stop = false;  // one stop for all that queued up
    Install(SIGTSTP, SIG_DFL, 0);
    kill(getpid(), SIGTSTP);
  }
  sigprocmask(SIG_SETMASK, &mask, nullptr);  // the stop takes effect here
  Install(SIGTSTP, ForwardSignal, SA_RESTART);
}

DeviceEvent TerminalSession::Wait(std::int64_t timeout_ms) {
  if (auto event = TakePending()) return *event;
  if (!typed_.empty()) return {DeviceEvent::Kind::kInput, std::exchange(typed_, {}), 0};
  // A picture cut short is drawn again the moment the terminal takes output.
  const bool owed = cut_ && !ending_ && !broken_;
  pollfd fds[2] = {{tty_, static_cast<short>(POLLIN | (owed ? POLLOUT : 0)), 0},
                   {pipe_read_, POLLIN, 0}};
  const int timeout =
      timeout_ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeout_ms, 1 << 30));
  const int ready = poll(fds, 2, timeout);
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
      return {DeviceEvent::Kind::kInput, std::string(buffer, static_cast<std::size_t>(n)), 0};
    }
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
  } else if (!(fds[0].revents & (POLLHUP | POLLERR | POLLNVAL))) {
    return {};
  }
  BeginEnding();
  return {DeviceEvent::Kind::kClosed, {}, 0};
}

bool TerminalSession::ShowsUtf8() {
  Write("\r\xc3\xa9\x1b[6n");  // CR, U+00E9, DSR 6: report the cursor position
  const std::int64_t deadline = NowMs() + kProbeMs;
  std::string input;
  int column = 0;
  while (column == 0 && !broken_ && !pending_.terminate && !pending_.stop && !pending_.interrupt) {
    const std::int64_t left = deadline - NowMs();
    if (left <= 0) break;
    pollfd fds[2] = {{tty_, POLLIN, 0}, {pipe_read_, POLLIN, 0}};
    if (poll(fds, 2, static_cast<int>(left)) <= 0) continue;
    if (fds[1].revents & POLLIN) DrainSignals();
    if (fds[0].revents & POLLIN) {
      char buffer[256];
      const ssize_t n = read(tty_, buffer, sizeof buffer);
      if (n > 0) input.append(buffer, static_cast<std::size_t>(n));
      column = TakeCursorReport(input);
    } else if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) {
      break;
    }
  }
  typed_ += input;
  Write("\r  \r");  // CR, blanks over the probe, CR
  return column != 3;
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

int RunProgram(const char* name, Profile profile, const char* module, const ProgramBody& body) {
  std::string error;
  std::unique_ptr<TerminalSession> session = TerminalSession::Open(error);
  if (!session) {
    std::fprintf(stderr, "%s: %s\n", name, error.c_str());
    return 1;
  }
  return RunOnDevice(*session, profile, module, OptionsFromEnvironment(*session), body);
}

}  // namespace console
