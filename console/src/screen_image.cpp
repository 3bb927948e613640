/*
 * Glyphs go in through Put, which wraps by LineEnd, and LineEnd scrolls the rows first_ to last_
 * once the cursor is on or below the last; blanked rows take the current attr_.
 */
#include "screen_image.h"

#include <algorithm>

#include "glyphs.h"

namespace console {

bool BlinkingCell(const Cell& cell) { return Blinks(cell.attr) && !IsBlankGlyph(cell.glyph); }

ScreenImage::ScreenImage() = default;

bool ScreenImage::HasBlinking(int first, int last) const {
  return std::any_of(cells_.begin() + CellIndex(first, 1),
                     cells_.begin() + CellIndex(last, 1) + kColumns, BlinkingCell);
}

void ScreenImage::SetTextRows(int first, int last) {
  first_ = first;
  last_ = last;
  SetCursor(first, 1);
}

void ScreenImage::BlankRow(int row) {
  std::fill_n(cells_.begin() + CellIndex(row, 1), kColumns, Cell{32, attr_});
}

void ScreenImage::Clear() {
  for (int row = first_; row <= last_; ++row) BlankRow(row);
  SetCursor(first_, 1);
}

void ScreenImage::Put(std::uint8_t glyph) {
  // A glyph in column 80 leaves the cursor at 81, so a full last text row scrolls only when
  // another glyph follows.
  if (past_end()) LineEnd();
  At(row_, column_) = Cell{glyph, attr_};
  ++column_;
}

void ScreenImage::PutText(std::string_view text) {
  for (char c : text) Put(static_cast<std::uint8_t>(c));
}

void ScreenImage::LineEnd() {
  if (row_ < last_) {
    SetCursor(row_ + 1, 1);
    return;
  }
  auto first = cells_.begin() + CellIndex(first_, 1);
  // Copying forward reads each row before it is overwritten; with first_ equal to last_ nothing is
  // copied and the row is just blanked.
  std::copy(first + kColumns, cells_.begin() + CellIndex(last_, 1) + kColumns, first);
  BlankRow(last_);
  ++scroll_count_;
  SetCursor(last_, 1);
}

void ScreenImage::WritePage(const ScreenPage& page) {
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      // Two bytes per position, glyph then attribute; the cursor and attr_ stay as they were.
      const std::size_t at = PageOffset(row, column);
      At(row, column) = Cell{page[at], page[at + 1]};
    }
  }
}

}  // namespace console
