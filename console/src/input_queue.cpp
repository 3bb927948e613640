/*
 * Keeps waiting keys in a bounded queue, a Break as a flag outside that bound, and the owed scan
 * code in a slot that Take never looks at.
 */
#include "input_queue.h"

namespace console {

void InputQueue::Push(Key key) {
  if (key.kind == Key::Kind::kBreak) {
    break_noted_ = true;
  } else if (keys_.size() < kTypeAheadKeys) {
    keys_.push_back(key);
  }
}

std::optional<Key> InputQueue::Take(bool keys_act) {
  // Tested before `keys_act`, so a Break gets through even while keys are held back; several noted
  // Breaks come out as one.
  if (break_noted_) {
    break_noted_ = false;
    return Key::Break();
  }
  if (!keys_act || keys_.empty()) return std::nullopt;
  const Key key = keys_.front();
  keys_.pop_front();
  return key;
}

std::optional<std::uint8_t> InputQueue::TakeOwedScan() {
  const std::optional<std::uint8_t> scan = owed_scan_;
  owed_scan_.reset();
  return scan;
}

void InputQueue::Clear() {
  keys_.clear();
  break_noted_ = false;
  owed_scan_.reset();
}

}  // namespace console
