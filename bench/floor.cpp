#include "floor.h"

#include <algorithm>
#include <string>

#include "glyphs.h"

namespace bench {
namespace {

constexpr int kUnknown = -1;

int Digits(int n) { return n >= 10 ? 2 : 1; }

// Bytes of one SGR parameter for a colour in 16-colour mode: 2.
// The state the terminal's pen is in.
struct Pen {
  int foreground = kUnknown, background = kUnknown, blink = kUnknown;
};

// Bytes to set what `cell` needs: a blank needs only its background.
std::size_t SgrBytes(Pen& pen, console::Cell cell) {
  const int fg = console::Foreground(cell.attr), bg = console::Background(cell.attr);
  const int blink = console::Blinks(cell.attr) ? 1 : 0;
  const bool blank = console::IsBlankGlyph(cell.glyph);
  std::size_t params = 0, count = 0;
  auto add = [&](std::size_t bytes) {
    params += bytes;
    ++count;
  };
  if (!blank && pen.blink != blink) add(blink ? 1 : 2);  // 5 or 25
  if (!blank && pen.foreground != fg) add(2);            // 3x or 9x
  if (pen.background != bg) add(2);                      // 4x
  if (!blank) {
    pen.blink = blink;
    pen.foreground = fg;
  }
  pen.background = bg;
  if (count == 0) return 0;
  return 3 + params + (count - 1);  // ESC [ ... m with separators
}

}  // namespace

std::size_t FloorBytes(const console::ScreenImage* previous, const console::ScreenImage& next) {
  std::size_t bytes = 0;
  Pen pen;  // unknown at the start of an update
  int cursor_row = kUnknown, cursor_column = kUnknown;
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell cell = next.At(row, column);
      if (previous && previous->At(row, column) == cell) continue;
      if (cursor_row != row || cursor_column != column) {
        std::size_t move = 4 + Digits(row) + Digits(column);  // CUP
        if (cursor_row == row && cursor_column != kUnknown && cursor_column < column) {
          const int gap = column - cursor_column;
          move = std::min<std::size_t>(move, 3 + Digits(gap));  // CUF
          std::size_t resend = 0;
          Pen trial = pen;
          for (int c = cursor_column; c < column; ++c) {
            const console::Cell between = next.At(row, c);
            resend += SgrBytes(trial, between) + console::GlyphBytes(between.glyph, false).size();
          }
          if (resend <= move) {
            move = resend;
            pen = trial;
          }
        }
        bytes += move;
      }
      bytes += SgrBytes(pen, cell) + console::GlyphBytes(cell.glyph, false).size();
      cursor_row = row;
      cursor_column = column == console::kColumns ? kUnknown : column + 1;
    }
  }
  return bytes;
}

}  // namespace bench
