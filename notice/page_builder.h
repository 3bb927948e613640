// Compile-time drawing of a ScreenPage: texts, frames and rows of glyphs
// written in the source as the characters they show.
#pragma once

#include <cstdint>
#include <string_view>

#include "console/text_console.h"

namespace notice {

// The pages' colours are the palette's, on black; this bit makes a cell blink.
using enum console::Colour;
inline constexpr std::uint8_t kBlink = 0x80;

// The code page 437 code of one character of the block and shade glyphs the
// pages are drawn with, as written in UTF-8 in the source.
constexpr std::uint8_t BlockGlyph(char32_t c) {
  switch (c) {
    case U' ':
      return 32;
    case U'░':
      return 176;
    case U'▒':
      return 177;
    case U'▓':
      return 178;
    case U'█':
      return 219;
    case U'▄':
      return 220;
    case U'▐':
      return 222;
    case U'▀':
      return 223;
    default:
      throw "not a block glyph";  // stops the build
  }
}

class PageBuilder {
 public:
  constexpr PageBuilder() {
    for (int row = 1; row <= 25; ++row) {
      // blank cells hold the space glyph, light grey on black
      for (int column = 1; column <= 80; ++column) Put(row, column, 32, console::kLightGrey);
    }
  }

  constexpr void Put(int row, int column, std::uint8_t glyph, std::uint8_t attr) {
    if (row < 1 || row > 25 || column < 1 || column > 80) throw "cell off the page";
    const std::size_t at = console::PageOffset(row, column);
    cells_[at] = glyph;
    cells_[at + 1] = attr;
  }

  constexpr void Text(int row, int column, std::string_view text, std::uint8_t attr) {
    for (char c : text) Put(row, column++, static_cast<std::uint8_t>(c), attr);
  }

  // A row of block glyphs written as UTF-8.
  constexpr void Glyphs(int row, int column, std::string_view utf8, std::uint8_t attr) {
    for (std::size_t i = 0; i < utf8.size();) {
      auto byte = [&](std::size_t at) {
        return static_cast<char32_t>(static_cast<unsigned char>(utf8[at]));
      };
      char32_t c = byte(i);
      std::size_t length = 1;
      if (c >= 0xE0) {
        c = ((c & 0x0F) << 12) | ((byte(i + 1) & 0x3F) << 6) | (byte(i + 2) & 0x3F);
        length = 3;
      }
      Put(row, column++, BlockGlyph(c), attr);
      i += length;
    }
  }

  constexpr void Frame(int left, int right, int top, int bottom, const console::BoxGlyphs& g,
                       std::uint8_t attr) {
    for (int column = left + 1; column < right; ++column) {
      Put(top, column, g.horizontal, attr);
      Put(bottom, column, g.horizontal, attr);
    }
    for (int row = top + 1; row < bottom; ++row) {
      Put(row, left, g.vertical, attr);
      Put(row, right, g.vertical, attr);
    }
    Put(top, left, g.top_left, attr);
    Put(top, right, g.top_right, attr);
    Put(bottom, left, g.bottom_left, attr);
    Put(bottom, right, g.bottom_right, attr);
  }

  constexpr const console::ScreenPage& page() const { return cells_; }

 private:
  console::ScreenPage cells_{};
};

}  // namespace notice
