// The screen image as text a test can read: each row's glyphs in UTF-8, and
// layers with the foreground, background and blink of every cell.
#pragma once

#include <functional>
#include <string>

#include "screen_image.h"

namespace test_support {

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
//   "blink":      '*' for a cell that blinks, '.' otherwise.
// The image's blanks are sent steady, so an image's blank is '.' in "blink".
std::string AttributeLayers(const console::ScreenImage& image);

// A screen in the form of the fixtures (ScreenText, AttributeLayers).
struct FixtureScreen {
  std::string text;
  std::string layers;
  bool operator==(const FixtureScreen&) const = default;
};

// How a screen shows while the program waits: the console blinks cells
// itself, so each cell marked blinking shows steady, its glyph (`hidden`
// false) or a blank in its background (`hidden` true), all in one phase.
FixtureScreen WhileWaiting(const FixtureScreen& screen, bool hidden);

// What one cell of a screen shows. A colour is 0-15, or -1 where it is none
// of the text-mode palette (a terminal's default colours); those show as '?'.
struct ShownCell {
  bool blank;
  int foreground;
  int background;
  bool blink;
};
// The same sections for any screen, from what each of its cells shows
// (rows and columns counted from 1).
std::string Layers(const std::function<ShownCell(int row, int column)>& cell_at);

}  // namespace test_support
