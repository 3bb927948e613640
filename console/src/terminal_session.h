// The controlling terminal as a Device: raw mode, size, signals, and the
// terminal's modes restored on every way out.
#pragma once

#include <termios.h>

#include <deque>
#include <memory>
#include <string>

#include "console/device.h"
#include "console/text_console.h"

namespace console {

class TerminalSession final : public Device {
 public:
  // Opens the controlling terminal and enters raw mode; on failure returns
  // null with the reason in `error`.
  static std::unique_ptr<TerminalSession> Open(std::string& error);
  ~TerminalSession() override;

  void Write(std::string_view bytes) override;
  DeviceEvent Wait(std::int64_t timeout_ms) override;
  std::int64_t NowMs() override;
  TimeOfDay LocalTime() override;
  TerminalSize Size() override;

 private:
  TerminalSession(int tty, int pipe_read, const termios& saved);
  void EnterRawMode();
  void Suspend();
  DeviceEvent OnSignal(int signal);

  int tty_;
  int pipe_read_;
  termios saved_;
  bool broken_ = false;  // writes failed: the terminal has gone
};

// How to draw on this terminal, from COLORTERM, TERM and the locale.
RenderOptions OptionsFromEnvironment();

}  // namespace console
