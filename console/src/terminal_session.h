// The controlling terminal as a Device: raw mode, size, signals, and the
// terminal's modes restored on every way out.
#pragma once

#include <signal.h>
#include <termios.h>

#include <memory>
#include <optional>
#include <string>
#include <vector>

#include "console/device.h"
#include "console/text_console.h"

namespace console {

class TerminalSession final : public Device {
 public:
  // Opens the controlling terminal and enters raw mode; on failure returns
  // null with the reason in `error`.
  static std::unique_ptr<TerminalSession> Open(std::string& error);
  // Gives the terminal back. From then on the keyboard's signal keys (Ctrl+C,
  // Ctrl+Z, Ctrl+\) are ignored until the process ends, so that input still
  // arriving cannot stop or kill a program that is leaving.
  ~TerminalSession() override;

  // Writes without ever blocking for good: while the terminal takes nothing,
  // it waits on the terminal and the signals together. A signal that ends,
  // stops or breaks drops the rest of `bytes`.
  void Write(std::string_view bytes) override;
  DeviceEvent Wait(std::int64_t timeout_ms) override;
  std::int64_t NowMs() override;
  TimeOfDay LocalTime() override;
  TerminalSize Size() override;
  void SetLeaveBytes(std::string_view bytes) override;

  // Asks the terminal whether it shows UTF-8: a two-byte character, then a
  // cursor position request. One column advanced, or no answer, is UTF-8;
  // two columns are an 8-bit terminal. The probe is erased; keys typed
  // meanwhile are kept for the program.
  bool ShowsUtf8();

 private:
  // Signals noted but not yet acted on. Queued signals merge: many stops
  // are one stop, a continue cancels a stop before it, resizes are one.
  struct Pending {
    int terminate = 0;  // the first signal that ends the program
    bool stop = false;
    bool interrupt = false;
    bool redraw = false;
    bool resize = false;
    bool continued = false;  // raw mode again: whoever stopped the program may have changed it
  };
  // What one draining of the signal pipe brought.
  struct Arrived {
    bool urgent = false;     // a signal that ends, stops or breaks
    bool continued = false;  // SIGCONT
  };

  TerminalSession(int tty, int pipe_read, const termios& saved);
  void InstallHandlers();
  void RestoreHandlers();
  void EnterRawMode();
  Arrived DrainSignals();
  std::optional<DeviceEvent> TakePending();
  bool Send(std::string_view bytes);
  bool AwaitRoom();
  void AfterCut();
  void Suspend();
  void StopUnlessContinued();
  void BeginEnding();

  int tty_;
  int pipe_read_;
  termios saved_;
  Pending pending_;
  std::string typed_;           // keys that came with the probe's answer
  bool broken_ = false;         // writes failed: the terminal has gone
  bool cut_ = false;            // the last write was cut: the terminal may be inside a sequence
  bool ending_ = false;         // the program is leaving: waits for room are bounded
  std::int64_t end_by_ms_ = 0;  // while ending, no wait for room goes past this
  std::vector<std::pair<int, struct sigaction>> previous_;  // handlers before the session
};

enum class Charset {
  kUtf8,
  kOther,    // a named character set that is not UTF-8
  kUnnamed,  // the C/POSIX locale: only the terminal can tell
};

// The character set of the user's locale, from setlocale and nl_langinfo.
Charset LocaleCharset();

// How to draw on this terminal, from COLORTERM, TERM, STY and the locale;
// where the locale names no character set, the session asks the terminal.
RenderOptions OptionsFromEnvironment(TerminalSession& session);

}  // namespace console
