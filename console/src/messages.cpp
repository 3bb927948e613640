#include "messages.h"

#include <string>

namespace console {
namespace {

// The faulting call's place in its binary, as two groups of four upper-case
// hex digits, the low 32 bits of it. Written digit by digit: the formatted
// printing of the C library would be most of a small WebAssembly program.
std::string CodeLocation(std::uintptr_t address) {
  constexpr char kDigits[] = "0123456789ABCDEF";
  std::string text = "0000:0000";
  for (std::size_t i = 0; i < 8; ++i) {  // the digits from the highest, the colon after four
    text[i < 4 ? i : i + 1] = kDigits[(address >> (28 - 4 * i)) & 0xF];
  }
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
