// Code page 437 glyphs as the terminal shows them, and back from typed Unicode.
#pragma once

#include <cstdint>
#include <optional>
#include <string_view>

namespace console {

// The Unicode character of a glyph code; codes 0 and 32 are blanks and the
// control range shows its graphic forms, so no glyph is ever a control byte.
char32_t GlyphCodePoint(std::uint8_t glyph);

// The bytes sent for a glyph: UTF-8, or an ASCII look-alike where the
// locale cannot show the glyph.
std::string_view GlyphBytes(std::uint8_t glyph, bool ascii);

// The code page 437 code (128 to 255) of a typed non-ASCII character, if it has one.
std::optional<std::uint8_t> GlyphFromCodePoint(char32_t code_point);

// Cells whose glyph shows nothing but the background.
constexpr bool IsBlankGlyph(std::uint8_t glyph) {
  return glyph == 0 || glyph == 32 || glyph == 255;
}

}  // namespace console
