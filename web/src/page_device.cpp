#include "page_device.h"

#include <string>

// The page's side of the device (page_library.js).
extern "C" {
void quillon_write(const char* bytes, std::size_t length);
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

void PageDevice::Write(std::string_view bytes) { quillon_write(bytes.data(), bytes.size()); }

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
  // The page draws the classic palette exactly and every glyph of code page 437.
  const console::RenderOptions options{console::ColourMode::kTrueColour, false};
  const int status = console::RunOnDevice(device, rules, module, options, body);
  quillon_end(status);
  return status;
}

}  // namespace web
