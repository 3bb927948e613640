// The web page as a Device: the page draws the console's cells itself, so
// each update hands it the screen, not a terminal's bytes; a wait is a
// promise that a key, the page's Break button or a timer settles, so a
// waiting program costs the browser nothing.
#pragma once

#include <array>
#include <cstdint>
#include <optional>

#include "console/device.h"
#include "console/text_console.h"

namespace web {

class PageDevice final : public console::Device {
 public:
  bool TakesCells() const override { return true; }
  void ShowCells(const console::ScreenCells& cells) override;
  // The console hands a device that takes cells no bytes.
  void Write(std::string_view bytes) override { (void)bytes; }
  console::DeviceEvent Wait(std::int64_t timeout_ms) override;
  std::int64_t NowMs() override;
  console::TimeOfDay LocalTime() override;
  // The page's screen is always 80x25; the page scales it to the window.
  console::TerminalSize Size() override { return {}; }

 private:
  std::optional<console::ScreenCells> shown_;  // what the page was last handed, its bell aside
  std::array<char, 4096> input_{};             // where the page puts the keys of one wait
};

// Runs `body` on the page's screen, then tells the page its exit status.
int RunInPage(const console::ConsoleRules& rules, const char* module,
              const console::ProgramBody& body);

}  // namespace web
