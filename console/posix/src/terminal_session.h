// The controlling terminal as a Device: raw mode, writes that never block
// for good, stop and continue, the terminal's foreground, and the terminal's
// modes given back on every way out.
#pragma once

#include <sys/types.h>
#include <termios.h>

#include <memory>
#include <optional>
#include <string>

#include "console/device.h"
#include "console/text_console.h"
#include "signals.h"
#include "terminal_kind.h"

namespace console {

class TerminalSession final : public Device {
 public:
  // Opens the controlling terminal and enters raw mode, once the program is
  // in the terminal's foreground (in the background it waits, stopped, as
  // the kernel stops a job that uses its terminal). Without a controlling
  // terminal, standard input and output, where they are one terminal, serve
  // instead, with no job control. On failure returns null with the reason
  // in `error`; there is one session at a time.
  static std::unique_ptr<TerminalSession> Open(std::string& error);
  // Gives the terminal back, if it is still the program's to give (Close
  // has not). From then on the keyboard's signal keys are ignored until the
  // process ends.
  ~TerminalSession() override;
  TerminalSession(const TerminalSession&) = delete;
  TerminalSession& operator=(const TerminalSession&) = delete;

  // Writes without ever blocking for good: while the terminal takes nothing,
  // it waits on the terminal and the signals together. A signal that ends,
  // stops or breaks drops the rest of `bytes`. Nothing is written while the
  // program is in the background.
  void Write(std::string_view bytes) override;
  DeviceEvent Wait(std::int64_t timeout_ms) override;
  std::int64_t NowMs() override;
  TimeOfDay LocalTime() override;
  TerminalSize Size() override;
  void SetLeaveBytes(std::string_view bytes) override;
  std::uintptr_t CodeOffset(const void* address) override;

  // Gives the terminal back and the signals their handling at start; returns
  // the program's exit status: `status`, or 128 + the signal for a
  // terminating signal that came before the end. One that comes after takes
  // its default course.
  int Close(int status);

  // Asks the terminal whether it shows UTF-8 (see kProbe); no answer within
  // a short time counts as UTF-8. The probe is erased; keys typed meanwhile
  // are kept for the program, and an answer that comes later is still taken
  // out of the input, but changes nothing.
  bool ShowsUtf8();

 private:
  // Signals noted but not yet acted on. Queued signals merge: many stops
  // are one stop, a continue cancels a stop before it, resizes are one.
  struct Pending {
    int terminate = 0;  // the first signal that ends the program
    int stop = 0;       // the stop asked for: SIGTSTP, SIGTTIN or SIGTTOU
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
  enum class Place { kForeground, kBackground, kGone };

  TerminalSession(const SignalRelay::Terminal& terminal, std::unique_ptr<SignalRelay> signals);
  Place Whereabouts() const;
  bool StillOurs();
  bool TakeTerminal(bool modes_again);
  bool AwaitForeground();
  bool StopInBackground();
  void Lose();
  Arrived DrainSignals();
  std::optional<DeviceEvent> TakePending();
  bool Send(std::string_view bytes);
  bool AwaitRoom();
  void AfterCut();
  void Suspend(int signal);
  void GiveBack();
  void StopUnlessContinued(int signal);
  void BeginEnding();
  std::string KeysOf(std::string_view bytes);
  void GiveBackAtEnd();

  int tty_;
  termios saved_;
  bool job_control_;        // the controlling terminal: the program's only in its foreground
  bool stops_act_;          // a stop stops: see the constructor
  bool blocking_;           // the descriptor blocks: each write waits for room first
  unsigned continues_ = 0;  // SIGCONTs seen where the foreground was last looked at
  std::unique_ptr<SignalRelay> signals_;
  Pending pending_;
  ProbeAnswer answer_;
  std::string typed_;           // keys that came with the probe's answer
  bool raw_ = false;            // the terminal has the session's modes
  bool stopped_ = false;        // stopped in the background since the modes were last set
  int modes_error_ = 0;         // why the modes could not be set (errno)
  bool gone_ = false;           // the terminal is lost for good: ends as a hang-up
  bool broken_ = false;         // writes failed: the terminal has gone
  bool cut_ = false;            // the last write was cut: the terminal may be inside a sequence
  bool ending_ = false;         // the program is leaving: waits for room are bounded
  bool closed_ = false;         // given back for good
  std::int64_t end_by_ms_ = 0;  // while ending, no wait for room goes past this
};

// How to draw on this terminal, from COLORTERM, TERM, STY and the locale;
// where the locale names no character set, the session asks the terminal.
RenderOptions OptionsFromEnvironment(TerminalSession& session);

}  // namespace console
