// The screen image as text a test can read: each row's glyphs in UTF-8, and
// layers with the foreground, background and blink of every cell.
#pragma once

#include <string>

#include "screen_image.h"

namespace testing_support {

// Row `row` as UTF-8, trailing blanks removed.
std::string RowText(const console::ScreenImage& image, int row);
// Row `row` as a person sees it: cells drawn in their background's colour show as blanks.
std::string VisibleRowText(const console::ScreenImage& image, int row);
// All 25 rows, each followed by a line feed.
std::string ScreenText(const console::ScreenImage& image);

// Three sections, each a header line and then 25 rows of one character per
// cell, trailing '.' removed from each row:
//   "foreground": the hex digit (0-f) of a glyph cell's foreground, '.' for a
//                 blank (glyph 0, 32 or 255), whose foreground cannot be seen;
//   "background": the hex digit (0-7) of every cell's background, '.' for black;
//   "blink":      '*' for a glyph cell that blinks, '.' otherwise. A blank is
//                 always shown steady, so it is '.'.
std::string AttributeLayers(const console::ScreenImage& image);

}  // namespace testing_support
