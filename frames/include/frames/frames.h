// Outlines of rectangles on the text screen, in single-line or double-line
// box glyphs or in one given character. Columns come before rows.
#pragma once

#include <cstdint>

#include "console/text_console.h"

namespace frames {

// The styles the board program draws with: exactly 1 is the single-line
// set, every other style the double-line set.
inline constexpr std::int16_t kSingleLine = 1;
inline constexpr std::int16_t kDoubleLine = 2;

void DrawFrame(console::TextConsole& console, std::int16_t left, std::int16_t right,
               std::int16_t top, std::int16_t bottom, std::int16_t style);

// The outline in `character`, its runs including the corner cells.
void DrawCharFrame(console::TextConsole& console, std::int16_t left, std::int16_t right,
                   std::int16_t top, std::int16_t bottom, std::int16_t character);

}  // namespace frames
