// The fewest bytes that can bring a terminal from one screen to the next
// under the console's output rules, computed apart from the renderer: a
// dynamic program over the cursor (with a pending wrap after the last
// column) and the pen, writing the cells that must change in reading order.
//
// Allowed: CUP in every form, CUU/CUD/CUF/CUB, CHA, VPA, CR, LF, BS and
// rewriting cells that need no change; SGR with every colour explicit (a
// blank needs only its background and blink), foreground and background in
// separate SGRs in 24-bit colour; one scroll at the start, by line feeds on
// the bottom row of the whole terminal or of a scroll region, the new rows
// then written. Not allowed: erasing, repeating, wrapping by writing past
// the last column. An update larger than a terminal takes whole in one read
// is wrapped in synchronized output; the end of a run resets the pen, shows
// the cursor and, where the cursor is not in column 1, ends the line.
#pragma once

#include <cstddef>
#include <vector>

#include "console/text_console.h"

namespace test_support {

// One cell as a terminal shows it. Colours are text-mode palette numbers,
// -1 for any other (the terminal's default colours).
struct Look {
  char32_t glyph = 0;  // 0, a space or a no-break space: a blank
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool plain = true;  // no other attribute (bold, underline, reverse...)
};

bool IsBlank(const Look& look);
// Two cells look the same: a blank's foreground never shows.
bool SameLook(const Look& a, const Look& b);

// A terminal's screen, its cursor and its pen.
struct TerminalScreen {
  int rows = 25;
  int columns = 80;
  std::vector<Look> cells;  // row by row
  int cursor_row = 1;       // counted from 1
  int cursor_column = 1;
  bool cursor_pending = false;  // a glyph was just written in the last column
  bool cursor_visible = true;
  Look pen;  // its glyph unused

  const Look& At(int row, int column) const { return cells[Index(row, column)]; }
  Look& At(int row, int column) { return cells[Index(row, column)]; }
  std::size_t Index(int row, int column) const {
    return static_cast<std::size_t>(row - 1) * static_cast<std::size_t>(columns) +
           static_cast<std::size_t>(column - 1);
  }
};

// Terminal rows `first` to `last` scroll up by `count` rows.
struct Scroll {
  int first;
  int last;
  int count;
};

struct FloorRules {
  console::ColourMode colour = console::ColourMode::kAnsi16;
  // The update ends the run: then the pen is reset and the cursor shown.
  bool leave = false;
  // Scrolls the update may start with; the floor takes the cheapest, or none.
  std::vector<Scroll> scrolls;
};

// The fewest bytes from `before` to `after` (only its cells, the cursor and
// its visibility count); 0 when the two look the same. At the end of a run
// `after` is the screen before its line end.
std::size_t FloorBytes(const TerminalScreen& before, const TerminalScreen& after,
                       const FloorRules& rules);

}  // namespace test_support
