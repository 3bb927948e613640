// The terminal emulator in a web page as a Device. Output goes to the page's
// terminal; a wait is a promise that a key, the page's Break button or a timer
// settles, so a waiting program costs the browser nothing.
#pragma once

#include <array>
#include <cstdint>

#include "console/device.h"
#include "console/text_console.h"

namespace web {

class PageDevice final : public console::Device {
 public:
  void Write(std::string_view bytes) override;
  console::DeviceEvent Wait(std::int64_t timeout_ms) override;
  std::int64_t NowMs() override;
  console::TimeOfDay LocalTime() override;
  // The page's terminal is always 80x25; the page scales it to the window.
  console::TerminalSize Size() override { return {}; }

 private:
  std::array<char, 4096> input_{};  // where the page puts the keys of one wait
};

// Runs `body` in the page's terminal, then tells the page its exit status.
int RunInPage(const console::ConsoleRules& rules, const char* module,
              const console::ProgramBody& body);

}  // namespace web
