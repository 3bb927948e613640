// The one narrow interface between the console and a terminal. The real
// terminal session implements it; tests substitute a scripted fake.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/text_screen.h"

namespace console {

struct TimeOfDay {
  int hours = 0;
  int minutes = 0;
  int seconds = 0;
  int hundredths = 0;
};

struct TerminalSize {
  int rows = 25;
  int columns = 80;
};

// What ended one wait on the device.
struct DeviceEvent {
  enum class Kind {
    kTimeout,    // the wait's time ran out
    kInput,      // bytes arrived from the keyboard
    kResize,     // the terminal changed size
    kRedraw,     // the terminal's content is unknown again (after a stop and continue)
    kBreak,      // Break from outside (SIGINT)
    kTerminate,  // a signal that ends the program (SIGTERM, SIGHUP)
    kClosed,     // the terminal went away: input ended or hung up
  };
  Kind kind = Kind::kTimeout;
  std::string bytes;  // kInput only
  int signal = 0;     // kTerminate only
};

// The screen as the console holds it, for a device that draws the cells
// itself (the web page) instead of taking a terminal's bytes.
struct ScreenCells {
  ScreenPage page{};      // the 2000 cells row by row, glyph byte then attribute byte
  int cursor_row = 1;     // from 1
  int cursor_column = 1;  // from 1; column 80 too after a glyph written there
  bool cursor_visible = false;
  // How the cells with the blink bit show: while the program runs the console
  // blinks them itself, glyph and blank in turn; at its end it leaves them to
  // the device's own blink, as it does on a terminal.
  enum class Blink : std::uint8_t { kGlyph, kBlank, kDevice };
  Blink blink = Blink::kGlyph;
  bool bell = false;  // a refused key: ring the bell once
  bool operator==(const ScreenCells&) const = default;
};

class Device {
 public:
  virtual ~Device() = default;
  // Sends all of `bytes` to the terminal in one write.
  virtual void Write(std::string_view bytes) = 0;
  // Blocks until input, a signal or the timeout; a negative timeout waits for ever.
  virtual DeviceEvent Wait(std::int64_t timeout_ms) = 0;
  // A monotonic clock in milliseconds, for key timeouts and sleeps.
  virtual std::int64_t NowMs() = 0;
  // The local time of day, to the hundredth of a second.
  virtual TimeOfDay LocalTime() = 0;
  virtual TerminalSize Size() = 0;
  // A device that takes cells is handed the screen by ShowCells at each
  // update and at the end, and never gets bytes by Write.
  virtual bool TakesCells() const { return false; }
  virtual void ShowCells(const ScreenCells& cells) { (void)cells; }
  // The bytes that end a run as things stand (attributes reset, the cursor
  // shown in its place), kept ready for an end that comes without warning,
  // such as a crash. Called after each update.
  virtual void SetLeaveBytes(std::string_view bytes) { (void)bytes; }
  // Where a code address lies in the program, for the fault message: an
  // offset into its binary where the platform can tell, else the address.
  virtual std::uintptr_t CodeOffset(const void* address) {
    return reinterpret_cast<std::uintptr_t>(address);
  }
};

}  // namespace console
