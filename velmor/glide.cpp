#include <cmath>

#include "frames/frames.h"
#include "velmor.h"

namespace velmor {
namespace {

constexpr int kShown = kLightCyan;
constexpr int kErased = kBlack;  // on black: the box no longer shows

// The planchette box: the finger box's size and single-line style.
struct Box {
  int left, top;
};

void DrawBox(console::TextConsole& console, Box box, int colour) {
  console.SetColour(colour, kBlack);
  frames::DrawFrame(console, static_cast<std::int16_t>(box.left),
                    static_cast<std::int16_t>(box.left + 14), static_cast<std::int16_t>(box.top),
                    static_cast<std::int16_t>(box.top + 4), frames::kSingleLine);
}

// Takes the finger box and its two texts off the question screen.
void TakeOffFingerBox(console::TextConsole& console) {
  DrawBox(console, {37, 20}, kErased);
  PrintAt(console, 21, 38, console::Text(13, ' '), kLineEnd);
  PrintAt(console, 22, 42, console::Text(4, ' '), kLineEnd);
}

void GlideStep(console::TextConsole& console, Box box) {
  DrawBox(console, box, kShown);
  Pause(console, 1);
  DrawBox(console, box, kErased);
}

// Hundredths of a second since midnight in a clock reading.
long Hundredths(float reading) { return std::lround(static_cast<double>(reading) * 100.0); }

}  // namespace

void Pause(console::TextConsole& console, std::int16_t seconds) {
  constexpr long kDay = 24L * 60 * 60 * 100;
  const long start = Hundredths(console.ClockSeconds());
  const long wanted = seconds * 100L;
  for (;;) {
    // Readings are compared in whole hundredths, so a reading exactly N
    // seconds on never ends the pause; past midnight the day is added back.
    long elapsed = Hundredths(console.ClockSeconds()) - start;
    if (elapsed < 0) elapsed += kDay;
    if (elapsed > wanted) return;
    // Sleep until the first reading that can end the pause.
    console.Sleep((wanted - elapsed + 1) * 10);
  }
}

void GlideToYes(console::TextConsole& console) {
  TakeOffFingerBox(console);
  for (int i = 12; i >= 1; --i) GlideStep(console, {i + 20, i + 8});
  DrawBox(console, {20, 8}, kShown);
}

void GlideToNo(console::TextConsole& console) {
  TakeOffFingerBox(console);
  for (int i = 1; i <= 12; ++i) GlideStep(console, {i + 42, 22 - i});
  DrawBox(console, {55, 9}, kShown);
}

}  // namespace velmor
