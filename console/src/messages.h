// The messages that end a run at the cursor: a fault's "Illegal function
// call", and Break's "*Break*" or "^C". The fault and "*Break*" are followed
// by "Hit any key to return to system" and a wait for a key pressed after
// the message could be read.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/console_rules.h"
#include "screen_image.h"

namespace console {

class Messages {
 public:
  static constexpr std::int64_t kPauseMs = 500;  // before "Hit any key" takes its key

  // What a message needs of the console it ends.
  class Waits {
   public:
    virtual ~Waits() = default;
    // A timed wait, the terminal brought up to date first.
    virtual void Sleep(std::int64_t milliseconds) = 0;
    // The keyboard buffer emptied.
    virtual void ForgetKeys() = 0;
    // Waits for the next key and takes it.
    virtual void AwaitKey() = 0;
  };

  // `module` names where faults arise until set_module changes it.
  Messages(ScreenImage& image, Waits& waits, ConsoleRules::BreakEnd break_end, const char* module)
      : image_(image), waits_(waits), break_end_(break_end), module_(module) {}

  const char* module() const { return module_; }
  void set_module(const char* module) { module_ = module; }

  // While the wait for the key that ends a message is on. That key acts even
  // where the terminal is too small to show anything but the size notice.
  bool waiting_for_key() const { return waiting_for_key_; }

  // The fault message for the call at `offset` in the program's binary, and
  // its wait; returns the exit status, 1: a fault is a failure.
  int Fault(std::uintptr_t offset);

  // Break's message and, where it has one, its wait; returns the exit status.
  int Break();

 private:
  void Write(std::string_view text) { image_.PutText(text); }
  int HitAnyKey(int status);

  ScreenImage& image_;
  Waits& waits_;
  const ConsoleRules::BreakEnd break_end_;
  const char* module_;
  bool waiting_for_key_ = false;
};

}  // namespace console
