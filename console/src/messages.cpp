#include "messages.h"

#include <cstdio>
#include <string>

namespace console {
namespace {

// The faulting call's place in its binary, as two groups of four hex digits.
std::string CodeLocation(std::uintptr_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>((address >> 16) & 0xFFFF),
                static_cast<unsigned>(address & 0xFFFF));
  return text;
}

}  // namespace

// "Hit any key to return to system", a short pause, one key, a line end.
int Messages::HitAnyKey(int status) {
  Write("Hit any key to return to system");
  waits_.Sleep(kPauseMs);
  waits_.ForgetKeys();  // only a key pressed after the message was readable ends it
  waiting_for_key_ = true;
  waits_.AwaitKey();
  image_.LineEnd();
  return status;
}

int Messages::Fault(std::uintptr_t offset) {
  std::string name(module_);
  name.resize(8, ' ');
  image_.LineEnd();
  Write("Illegal function call in module " + name + " at address " + CodeLocation(offset));
  image_.LineEnd();
  image_.LineEnd();
  return HitAnyKey(1);
}

int Messages::Break() {
  if (break_end_ == ConsoleRules::BreakEnd::kHitAnyKey) {
    image_.ShowCursor(false);
    Write("*Break*");
    image_.LineEnd();
    return HitAnyKey(0);
  }
  waits_.ForgetKeys();
  Write("^C");
  image_.LineEnd();
  return 255;
}

}  // namespace console
