// The program's own image of the 80x25 text screen: cells, cursor, current
// colours and text rows. Every console operation changes this image; the
// terminal is only a view of it.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

#include "console/text_screen.h"

namespace console {

struct Cell {
  std::uint8_t glyph = 32;
  std::uint8_t attr = 0x07;
  bool operator==(const Cell&) const = default;
};

// Attribute byte: bits 0-3 foreground, 4-6 background, 7 blink.
constexpr std::uint8_t MakeAttr(int foreground, int background, bool blink) {
  return static_cast<std::uint8_t>((foreground & 0x0F) | ((background & 0x07) << 4) |
                                   (blink ? 0x80 : 0));
}
constexpr int Foreground(std::uint8_t attr) { return attr & 0x0F; }
constexpr int Background(std::uint8_t attr) { return (attr >> 4) & 0x07; }
constexpr bool Blinks(std::uint8_t attr) { return (attr & 0x80) != 0; }

// A cell that blinks: its blink bit set on a glyph that shows (a blank looks
// the same in either phase).
bool BlinkingCell(const Cell& cell);

class ScreenImage {
 public:
  ScreenImage();

  const Cell& At(int row, int column) const { return cells_[CellIndex(row, column)]; }
  Cell& At(int row, int column) { return cells_[CellIndex(row, column)]; }

  // The cursor's column is kColumns + 1 when it stands past the end of its
  // row after a glyph in column 80; it is shown in column 80.
  int row() const { return row_; }
  int column() const { return column_; }
  bool past_end() const { return column_ > kColumns; }
  void SetCursor(int row, int column) {
    row_ = row;
    column_ = column;
  }
  bool cursor_visible() const { return cursor_visible_; }
  void ShowCursor(bool visible) { cursor_visible_ = visible; }

  std::uint8_t attr() const { return attr_; }
  void SetAttr(std::uint8_t attr) { attr_ = attr; }

  int first_text_row() const { return first_; }
  int last_text_row() const { return last_; }
  void SetTextRows(int first, int last);

  // Blanks the text rows in the current colours; cursor to the first text row.
  void Clear();
  // Writes one glyph at the cursor, first ending the line if the cursor is past the end.
  void Put(std::uint8_t glyph);
  // Writes the glyphs of `text` one by one, as Put.
  void PutText(std::string_view text);
  // Column 1 of the next row, or, from the last text row down, the text rows
  // scrolled up one with the freed row blanked.
  void LineEnd();
  void WritePage(const ScreenPage& page);

  // Whether a cell of rows `first` to `last` blinks.
  bool HasBlinking(int first, int last) const;

  // How many times the text rows have scrolled, so an entry can follow its start.
  int scroll_count() const { return scroll_count_; }

  bool operator==(const ScreenImage&) const = default;

 private:
  void BlankRow(int row);

  std::array<Cell, kRows * kColumns> cells_{};
  int row_ = 1;
  int column_ = 1;
  bool cursor_visible_ = false;
  std::uint8_t attr_ = 0x07;
  int first_ = 1;
  int last_ = kRows;
  int scroll_count_ = 0;
};

}  // namespace console
