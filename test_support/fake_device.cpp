/*
 * Plays a script back on a virtual clock. The scripting calls queue items under absolute times,
 * each delay counted from the item before; Wait takes them from the front and moves the clock,
 * which stamps the writes and drives LocalTime. A resize changes the reported size only when Wait
 * delivers it.
 */
#include "fake_device.h"

namespace test_support {

FakeDevice::FakeDevice(console::TimeOfDay start)
    : start_hundredths_(((start.hours * 60L + start.minutes) * 60L + start.seconds) * 100L +
                        start.hundredths) {}

FakeDevice& FakeDevice::Type(const std::string& bytes, std::int64_t after_ms) {
  return Event({console::DeviceEvent::Kind::kInput, bytes, 0}, after_ms);
}

FakeDevice& FakeDevice::Event(console::DeviceEvent event, std::int64_t after_ms) {
  // Delays add up: 100 and then 50 make items due at 100 and 150 ms.
  script_end_ms_ += after_ms;
  script_.push_back({script_end_ms_, std::move(event), {}});
  return *this;
}

FakeDevice& FakeDevice::Resize(console::TerminalSize size, std::int64_t after_ms) {
  Event({console::DeviceEvent::Kind::kResize, {}, 0}, after_ms);
  script_.back().size = size;
  return *this;
}

void FakeDevice::Write(std::string_view bytes) {
  output.append(bytes);
  writes.emplace_back(bytes);
  write_times.push_back(now_ms_);
  if (on_write) on_write();
}

console::DeviceEvent FakeDevice::Wait(std::int64_t timeout_ms) {
  ++waits;
  timeouts.push_back(timeout_ms);
  // With nothing more scripted, a wait for ever finds the terminal gone.
  if (script_.empty() || (timeout_ms >= 0 && script_.front().at_ms > now_ms_ + timeout_ms)) {
    if (timeout_ms < 0) return {console::DeviceEvent::Kind::kClosed, {}, 0};
    now_ms_ += timeout_ms;
    return {};
  }
  Item item = std::move(script_.front());
  script_.pop_front();
  // An overdue item comes at once and never turns the clock back.
  if (item.at_ms > now_ms_) now_ms_ = item.at_ms;
  if (item.event.kind == console::DeviceEvent::Kind::kResize) size_ = item.size;
  return item.event;
}

console::TimeOfDay FakeDevice::LocalTime() {
  constexpr std::int64_t kDay = 24LL * 60 * 60 * 100;
  std::int64_t t = (start_hundredths_ + now_ms_ / 10) % kDay;
  // Rounds down to the step: with 5, a time ending in 07 hundredths reads 05.
  t -= t % clock_step_;
  return {static_cast<int>(t / 360000), static_cast<int>(t / 6000 % 60),
          static_cast<int>(t / 100 % 60), static_cast<int>(t % 100)};
}

}  // namespace test_support
