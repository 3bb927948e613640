// The three colour modes the renderer draws in, each with a label for a trace.
#pragma once

#include "console/text_console.h"

namespace test_support {

struct ColourModeCase {
  const char* label;
  console::RenderOptions options;
};
inline constexpr ColourModeCase kColourModes[] = {
    {"16 colours", {console::ColourMode::kAnsi16, false}},
    {"256 colours", {console::ColourMode::kPalette256, false}},
    {"24-bit colour", {console::ColourMode::kTrueColour, false}}};

}  // namespace test_support
