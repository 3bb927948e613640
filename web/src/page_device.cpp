#include "page_device.h"

#include <string>

// The page's side of the device (page_library.js).
extern "C" {
// Shows the 2000 cells at `page` (glyph and attribute bytes), the cursor at
// `row`, `column` (from 1) and `flags`: bit 0 the cursor shows, bits 1-2 the
// blink (0 glyph, 1 blank, 2 the page's own), bit 3 the bell.
void quillon_show(const std::uint8_t* page, int row, int column, int flags);
// Suspends the program until input, Break or the timeout (negative: none).
// Returns the count of input bytes put in `buffer`, or one of the codes below.
int quillon_wait(double timeout_ms, char* buffer, std::size_t capacity);
double quillon_now_ms();
void quillon_local_time(int* hours_minutes_seconds_hundredths);
void quillon_end(int status);
}

namespace web {
namespace {

constexpr int kTimedOut = -1;
constexpr int kBreak = -2;

}  // namespace

// Only a change reaches the page, and every bell.
void PageDevice::ShowCells(const console::ScreenCells& cells) {
  if (!cells.bell && shown_ == cells) return;
  shown_ = cells;
  shown_->bell = false;
  const int flags =
      (cells.cursor_visible ? 1 : 0) | (static_cast<int>(cells.blink) << 1) | (cells.bell ? 8 : 0);
  quillon_show(cells.page.data(), cells.cursor_row, cells.cursor_column, flags);
}

console::DeviceEvent PageDevice::Wait(std::int64_t timeout_ms) {
  const int result = quillon_wait(static_cast<double>(timeout_ms), input_.data(), input_.size());
  if (result == kBreak) return {console::DeviceEvent::Kind::kBreak, {}, 0};
  if (result == kTimedOut || result <= 0) return {};
  return {console::DeviceEvent::Kind::kInput,
          std::string(input_.data(), static_cast<std::size_t>(result)), 0};
}

std::int64_t PageDevice::NowMs() { return static_cast<std::int64_t>(quillon_now_ms()); }

console::TimeOfDay PageDevice::LocalTime() {
  int t[4] = {};
  quillon_local_time(t);
  return {t[0], t[1], t[2], t[3]};
}

int RunInPage(const console::ConsoleRules& rules, const char* module,
              const console::ProgramBody& body) {
  PageDevice device;
  const int status = console::RunOnDevice(device, rules, module, {}, body);
  quillon_end(status);
  return status;
}

}  // namespace web
