// Outlines of rectangles on the text screen, in single-line or double-line
// box glyphs or in one given character. Columns come before rows.
#pragma once

#include <cstdint>

#include "console/text_console.h"

namespace frames {

// Style 1 draws single lines; every other style double lines.
void DrawFrame(console::TextConsole& console, std::int16_t left, std::int16_t right,
               std::int16_t top, std::int16_t bottom, std::int16_t style);

// The outline in `character`, its runs including the corner cells.
void DrawCharFrame(console::TextConsole& console, std::int16_t left, std::int16_t right,
                   std::int16_t top, std::int16_t bottom, std::int16_t character);

}  // namespace frames
