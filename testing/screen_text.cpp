#include "screen_text.h"

#include "glyphs.h"

namespace testing_support {
namespace {

void AppendUtf8(std::string& out, char32_t c) {
  if (c < 0x80) {
    out += static_cast<char>(c);
  } else if (c < 0x800) {
    out += static_cast<char>(0xC0 | (c >> 6));
    out += static_cast<char>(0x80 | (c & 0x3F));
  } else {
    out += static_cast<char>(0xE0 | (c >> 12));
    out += static_cast<char>(0x80 | ((c >> 6) & 0x3F));
    out += static_cast<char>(0x80 | (c & 0x3F));
  }
}

}  // namespace

std::string RowText(const console::ScreenImage& image, int row) {
  int last = console::kColumns;
  while (last > 0 && console::IsBlankGlyph(image.At(row, last).glyph)) --last;
  std::string out;
  for (int column = 1; column <= last; ++column) {
    std::uint8_t glyph = image.At(row, column).glyph;
    AppendUtf8(out, console::IsBlankGlyph(glyph) ? U' ' : console::GlyphCodePoint(glyph));
  }
  return out;
}

std::string ScreenText(const console::ScreenImage& image) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) out += RowText(image, row) + "\n";
  return out;
}

std::string ColourLayer(const console::ScreenImage& image) {
  static constexpr char kHex[] = "0123456789ABCDEF";
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= console::kColumns; ++column) {
      const console::Cell& cell = image.At(row, column);
      if (console::IsBlankGlyph(cell.glyph)) {
        line += console::Background(cell.attr) == 0 ? '.' : '?';
      } else {
        line += kHex[console::Foreground(cell.attr)];
      }
    }
    while (!line.empty() && line.back() == '.') line.pop_back();
    out += line + "\n";
  }
  return out;
}

}  // namespace testing_support
