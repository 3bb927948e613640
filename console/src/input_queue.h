// The keys typed ahead of the program: they wait, oldest first, up to a
// bound. A Break is noted apart and comes before any of them, and an
// extended key read as 0 may owe its scan code to the next read.
#pragma once

#include <cstddef>
#include <cstdint>
#include <deque>
#include <optional>

#include "key_decoder.h"

namespace console {

class InputQueue {
 public:
  static constexpr std::size_t kTypeAheadKeys = 4096;  // more than anyone types ahead

  // Keeps `key` behind those that wait; past the bound it is dropped. A
  // Break is noted instead.
  void Push(Key key);

  // The next key to act on: a Break noted, else the oldest waiting key
  // where `keys_act` (otherwise they go on waiting); none while nothing waits.
  std::optional<Key> Take(bool keys_act);

  bool break_noted() const { return break_noted_; }

  // The scan code that the next read returns without waiting, once.
  void OweScan(std::uint8_t scan) { owed_scan_ = scan; }
  std::optional<std::uint8_t> TakeOwedScan();

  // The keyboard buffer emptied: the waiting keys, the Break and the owed
  // scan code are forgotten.
  void Clear();

 private:
  std::deque<Key> keys_;
  bool break_noted_ = false;
  std::optional<std::uint8_t> owed_scan_;
};

}  // namespace console
