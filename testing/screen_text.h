// The screen image as text a test can read: each row's glyphs in UTF-8, and
// a colour layer with one hex digit of foreground per visible cell.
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
// Per row: a hex digit of the foreground for each non-blank cell, '.' for a
// blank on black, '?' for a blank on another background; trailing '.' removed.
std::string ColourLayer(const console::ScreenImage& image);

}  // namespace testing_support
