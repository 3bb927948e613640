/*
 * Draws a rectangle's outline by printing pieces at given positions: first the top and bottom
 * edges, then the two sides row by row. Pieces go straight to the console, so a call that fails
 * partway leaves the earlier ones on the screen.
 */
#include "frames/frames.h"

namespace frames {

using console::PrintAt;

void DrawFrame(console::TextConsole& console, std::int16_t left, std::int16_t right,
               std::int16_t top, std::int16_t bottom, std::int16_t style) {
  console::TextConsole::ModuleScope scope(console, "FRAMES");
  const console::BoxGlyphs& set =
      style == kSingleLine ? console::kSingleLineBox : console::kDoubleLineBox;
  PrintAt(console, top, left, console.GlyphText(set.top_left));
  PrintAt(console, top, right, console.GlyphText(set.top_right));
  // When bottom equals top, these replace the top corners, so the bottom pieces are what remains.
  PrintAt(console, bottom, left, console.GlyphText(set.bottom_left));
  PrintAt(console, bottom, right, console.GlyphText(set.bottom_right));
  // Only the columns between the corners: left 3 and right 7 give 3 glyphs, and adjacent columns
  // give an empty run.
  const console::Text run = console.GlyphRun(right - left - 1, set.horizontal);
  PrintAt(console, top, left + 1, run);
  PrintAt(console, bottom, left + 1, run);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PrintAt(console, row, left, console.GlyphText(set.vertical));
    PrintAt(console, row, right, console.GlyphText(set.vertical));
  }
}

void DrawCharFrame(console::TextConsole& console, std::int16_t left, std::int16_t right,
                   std::int16_t top, std::int16_t bottom, std::int16_t character) {
  console::TextConsole::ModuleScope scope(console, "FRAMES");
  // Includes both corners: left 10 and right 14 give 5 glyphs.
  const console::Text run = console.GlyphRun(right - left + 1, character);
  PrintAt(console, top, left, run);
  PrintAt(console, bottom, left, run);
  for (int row = top + 1; row <= bottom - 1; ++row) {
    PrintAt(console, row, left, console.GlyphText(character));
    PrintAt(console, row, right, console.GlyphText(character));
  }
}

}  // namespace frames
