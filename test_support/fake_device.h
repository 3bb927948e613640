// A scripted terminal for tests: input bytes and events arrive at set
// times on a virtual clock that advances only when the program waits, and
// every write is kept (or, for a device that takes cells, every screen shown).
#pragma once

#include <cstdint>
#include <deque>
#include <functional>
#include <string>
#include <vector>

#include "console/device.h"

namespace test_support {

class FakeDevice final : public console::Device {
 public:
  // The clock starts at this time of day (default noon).
  explicit FakeDevice(console::TimeOfDay start = {12, 0, 0, 0});

  // Input arriving `after_ms` after the previous scripted item.
  FakeDevice& Type(const std::string& bytes, std::int64_t after_ms = 0);
  FakeDevice& Event(console::DeviceEvent event, std::int64_t after_ms = 0);
  FakeDevice& Resize(console::TerminalSize size, std::int64_t after_ms = 0);
  void SetSize(console::TerminalSize size) { size_ = size; }

  void Write(std::string_view bytes) override;
  console::DeviceEvent Wait(std::int64_t timeout_ms) override;
  std::int64_t NowMs() override { return now_ms_; }
  console::TimeOfDay LocalTime() override;
  console::TerminalSize Size() override { return size_; }
  void SetLeaveBytes(std::string_view bytes) override { leave_bytes = bytes; }

  // A device that takes cells (as the web page's does): the screen comes
  // to ShowCells, kept in `shown`, and no bytes are written. Off by default.
  void SetTakesCells(bool takes) { takes_cells_ = takes; }
  bool TakesCells() const override { return takes_cells_; }
  void ShowCells(const console::ScreenCells& cells) override { shown.push_back({now_ms_, cells}); }

  // The clock moves in steps of this many hundredths (1: a fine clock).
  void SetClockStep(int hundredths) { clock_step_ = hundredths; }
  // Called after each write, to look at the screen as it was sent.
  std::function<void()> on_write;

  // How many times the program waited on the device, and the timeout of
  // each wait (negative: for ever).
  int waits = 0;
  std::vector<std::int64_t> timeouts;

  // The last bytes kept ready for an end without warning.
  std::string leave_bytes;

  // Everything written, and each write on its own.
  std::string output;
  std::vector<std::string> writes;
  // Virtual time of each write.
  std::vector<std::int64_t> write_times;
  // Each screen shown as cells, with its virtual time.
  struct Shown {
    std::int64_t at;
    console::ScreenCells cells;
  };
  std::vector<Shown> shown;

 private:
  struct Item {
    std::int64_t at_ms;
    console::DeviceEvent event;
    console::TerminalSize size;  // for a resize
  };
  std::deque<Item> script_;
  std::int64_t script_end_ms_ = 0;
  std::int64_t now_ms_ = 0;
  std::int64_t start_hundredths_;
  console::TerminalSize size_{};
  int clock_step_ = 1;
  bool takes_cells_ = false;
};

}  // namespace test_support
