#include "terminal_session.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/ioctl.h>
#include <unistd.h>

#include <cerrno>
#include <csignal>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <ctime>

namespace console {
namespace {

// What the signal handlers need. A handler can reach nothing but static
// state, so this is the one piece of it; it is set while a session is open.
struct SignalTarget {
  volatile std::sig_atomic_t active = 0;
  int tty = -1;
  int pipe_write = -1;
  termios saved{};
};
SignalTarget g_target;

// End a synchronized update, reset attributes, show the cursor.
constexpr char kRestoreBytes[] = "\x1b[?2026l\x1b[0m\x1b[?25h";

constexpr int kForwardedSignals[] = {SIGINT, SIGTERM, SIGHUP, SIGWINCH, SIGTSTP, SIGCONT};
constexpr int kCrashSignals[] = {SIGSEGV, SIGBUS,  SIGFPE, SIGILL,
                                 SIGABRT, SIGQUIT, SIGSYS, SIGTRAP};

void RestoreTerminal() {
  if (!g_target.active) return;
  tcsetattr(g_target.tty, TCSANOW, &g_target.saved);
  ssize_t ignored = write(g_target.tty, kRestoreBytes, sizeof kRestoreBytes - 1);
  (void)ignored;
}

// Forwards the signal to the session's wait through the self-pipe.
void ForwardSignal(int signal) {
  const int saved_errno = errno;
  const auto byte = static_cast<unsigned char>(signal);
  ssize_t ignored = write(g_target.pipe_write, &byte, 1);
  (void)ignored;
  errno = saved_errno;
}

// A crash gives the terminal back, then takes its ordinary course.
void OnCrash(int signal) {
  RestoreTerminal();
  g_target.active = 0;
  std::signal(signal, SIG_DFL);
  std::raise(signal);
}

void Install(int signal, void (*handler)(int), int flags) {
  struct sigaction action {};
  action.sa_handler = handler;
  action.sa_flags = flags;
  sigemptyset(&action.sa_mask);
  sigaction(signal, &action, nullptr);
}

bool NamesTrueColour(const char* colorterm, const char* term) {
  if (colorterm &&
      (std::strcmp(colorterm, "truecolor") == 0 || std::strcmp(colorterm, "24bit") == 0)) {
    return true;
  }
  std::string_view t = term ? term : "";
  return t.size() >= 7 && t.substr(t.size() - 7) == "-direct";
}

// Whether the locale names a character set other than UTF-8; C and POSIX count as UTF-8.
bool LocaleIsNotUtf8() {
  const char* locale = nullptr;
  for (const char* name : {"LC_ALL", "LC_CTYPE", "LANG"}) {
    const char* value = std::getenv(name);
    if (value && *value) {
      locale = value;
      break;
    }
  }
  if (!locale) return false;
  std::string_view text = locale;
  auto dot = text.find('.');
  if (dot == std::string_view::npos) return false;
  std::string codeset;
  for (char c : text.substr(dot + 1)) {
    if (c == '@') break;
    if (c != '-' && c != '_') codeset += static_cast<char>(c | 0x20);
  }
  return codeset != "utf8";
}

}  // namespace

RenderOptions OptionsFromEnvironment() {
  RenderOptions options;
  if (NamesTrueColour(std::getenv("COLORTERM"), std::getenv("TERM"))) {
    options.colour = ColourMode::kTrueColour;
  }
  options.ascii = LocaleIsNotUtf8();
  return options;
}

std::unique_ptr<TerminalSession> TerminalSession::Open(std::string& error) {
  const int tty = open("/dev/tty", O_RDWR | O_NOCTTY | O_CLOEXEC);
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
  std::unique_ptr<TerminalSession> session(new TerminalSession(tty, fds[0], saved));
  g_target.active = 1;

  static char alternate_stack[64 * 1024];  // crash handlers run even on stack overflow
  stack_t stack{};
  stack.ss_sp = alternate_stack;
  stack.ss_size = sizeof alternate_stack;
  sigaltstack(&stack, nullptr);
  for (int signal : kForwardedSignals) Install(signal, ForwardSignal, SA_RESTART);
  for (int signal : kCrashSignals)
    Install(signal, OnCrash, static_cast<int>(SA_ONSTACK | SA_RESETHAND));
  Install(SIGPIPE, SIG_IGN, 0);
  session->EnterRawMode();
  return session;
}

TerminalSession::TerminalSession(int tty, int pipe_read, const termios& saved)
    : tty_(tty), pipe_read_(pipe_read), saved_(saved) {}

TerminalSession::~TerminalSession() {
  // Typed-ahead input is discarded, so none of it reaches the shell.
  tcsetattr(tty_, TCSAFLUSH, &saved_);
  g_target.active = 0;
  for (int signal : kForwardedSignals) Install(signal, SIG_DFL, 0);
  for (int signal : kCrashSignals) Install(signal, SIG_DFL, 0);
  Install(SIGPIPE, SIG_DFL, 0);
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

void TerminalSession::Write(std::string_view bytes) {
  while (!bytes.empty() && !broken_) {
    ssize_t n = write(tty_, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) {
      broken_ = true;
      break;
    }
    bytes.remove_prefix(static_cast<std::size_t>(n));
  }
}

// Gives the terminal back, stops, and on continuing takes it again.
void TerminalSession::Suspend() {
  tcsetattr(tty_, TCSANOW, &saved_);
  Write(kRestoreBytes);
  Install(SIGTSTP, SIG_DFL, 0);
  std::raise(SIGTSTP);
  Install(SIGTSTP, ForwardSignal, SA_RESTART);
  EnterRawMode();
}

DeviceEvent TerminalSession::OnSignal(int signal) {
  switch (signal) {
    case SIGINT:
      return {DeviceEvent::Kind::kBreak, {}, 0};
    case SIGWINCH:
      return {DeviceEvent::Kind::kResize, {}, 0};
    case SIGTSTP:
      Suspend();
      return {DeviceEvent::Kind::kRedraw, {}, 0};
    case SIGCONT:
      EnterRawMode();
      return {DeviceEvent::Kind::kRedraw, {}, 0};
    default:
      return {DeviceEvent::Kind::kTerminate, {}, signal};
  }
}

DeviceEvent TerminalSession::Wait(std::int64_t timeout_ms) {
  pollfd fds[2] = {{tty_, POLLIN, 0}, {pipe_read_, POLLIN, 0}};
  const int timeout =
      timeout_ms < 0 ? -1 : static_cast<int>(std::min<std::int64_t>(timeout_ms, 1 << 30));
  const int ready = poll(fds, 2, timeout);
  if (ready <= 0) return {};  // timed out, or interrupted: the caller waits again
  if (fds[1].revents & POLLIN) {
    unsigned char signal = 0;
    if (read(pipe_read_, &signal, 1) == 1) return OnSignal(signal);
  }
  if (fds[0].revents & POLLIN) {
    char buffer[4096];
    ssize_t n = read(tty_, buffer, sizeof buffer);
    if (n > 0)
      return {DeviceEvent::Kind::kInput, std::string(buffer, static_cast<std::size_t>(n)), 0};
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) return {};
    return {DeviceEvent::Kind::kClosed, {}, 0};
  }
  if (fds[0].revents & (POLLHUP | POLLERR | POLLNVAL)) return {DeviceEvent::Kind::kClosed, {}, 0};
  return {};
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
  return RunOnDevice(*session, profile, module, OptionsFromEnvironment(), body);
}

}  // namespace console
