// What every drawing on the 80x25 colour text screen shares: the sixteen
// colour numbers, the box-drawing glyph sets of code page 437, and where a
// cell lies in a whole-screen page.
#pragma once

#include <array>
#include <cstddef>
#include <cstdint>

namespace console {

inline constexpr int kRows = 25;
inline constexpr int kColumns = 80;

// The colour numbers of the text screen's palette.
enum Colour : std::uint8_t {
  kBlack = 0,
  kBlue = 1,
  kGreen = 2,
  kCyan = 3,
  kRed = 4,
  kMagenta = 5,
  kBrown = 6,
  kLightGrey = 7,
  kDarkGrey = 8,
  kLightBlue = 9,
  kLightGreen = 10,
  kLightCyan = 11,
  kLightRed = 12,
  kLightMagenta = 13,
  kYellow = 14,
  kWhite = 15,
};

// The pieces of a frame, as code page 437 glyph codes.
struct BoxGlyphs {
  std::uint8_t top_left, top_right, bottom_left, bottom_right, horizontal, vertical;
};
inline constexpr BoxGlyphs kSingleLineBox{218, 191, 192, 217, 196, 179};  // ┌ ┐ └ ┘ ─ │
inline constexpr BoxGlyphs kDoubleLineBox{201, 187, 200, 188, 205, 186};  // ╔ ╗ ╚ ╝ ═ ║

// Where the cell at (row, column), both from 1, stands among the screen's
// cells counted row by row from 0.
constexpr std::size_t CellIndex(int row, int column) {
  return static_cast<std::size_t>(row - 1) * kColumns + static_cast<std::size_t>(column - 1);
}

// A whole screen: 2000 cells row by row, each its glyph byte then its attribute byte.
using ScreenPage = std::array<std::uint8_t, 2 * kRows * kColumns>;

// Where the glyph byte of the cell at (row, column) stands in a ScreenPage;
// its attribute byte follows it.
constexpr std::size_t PageOffset(int row, int column) { return 2 * CellIndex(row, column); }

}  // namespace console
