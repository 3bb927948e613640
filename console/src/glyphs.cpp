/*
 * Turns glyph codes into the bytes a terminal shows, and typed characters back into codes, with
 * one 256-entry table of code points behind both directions. The first GlyphBytes call builds a
 * UTF-8 and an ASCII string for each code, and later calls only look them up. The reverse lookup
 * searches the upper half of the same table, so an edited entry there changes output and input
 * together.
 */
#include "glyphs.h"

#include <algorithm>
#include <array>
#include <string>

namespace console {
namespace {

// clang-format off
constexpr std::array<char32_t, 256> kCodePoints = {
    // 0x00: blank, then the graphic forms of the control codes
    U' ', U'☺', U'☻', U'♥', U'♦', U'♣', U'♠', U'•', U'◘', U'○', U'◙', U'♂', U'♀', U'♪', U'♫', U'☼',
    U'►', U'◄', U'↕', U'‼', U'¶', U'§', U'▬', U'↨', U'↑', U'↓', U'→', U'←', U'∟', U'↔', U'▲', U'▼',
    // 0x20 to 0x7E: ASCII; 0x7F: the house
    U' ', U'!', U'"', U'#', U'$', U'%', U'&', U'\'', U'(', U')', U'*', U'+', U',', U'-', U'.', U'/',
    U'0', U'1', U'2', U'3', U'4', U'5', U'6', U'7', U'8', U'9', U':', U';', U'<', U'=', U'>', U'?',
    U'@', U'A', U'B', U'C', U'D', U'E', U'F', U'G', U'H', U'I', U'J', U'K', U'L', U'M', U'N', U'O',
    U'P', U'Q', U'R', U'S', U'T', U'U', U'V', U'W', U'X', U'Y', U'Z', U'[', U'\\', U']', U'^', U'_',
    U'`', U'a', U'b', U'c', U'd', U'e', U'f', U'g', U'h', U'i', U'j', U'k', U'l', U'm', U'n', U'o',
    U'p', U'q', U'r', U's', U't', U'u', U'v', U'w', U'x', U'y', U'z', U'{', U'|', U'}', U'~', U'⌂',
    // 0x80: accented letters and currency
    U'Ç', U'ü', U'é', U'â', U'ä', U'à', U'å', U'ç', U'ê', U'ë', U'è', U'ï', U'î', U'ì', U'Ä', U'Å',
    U'É', U'æ', U'Æ', U'ô', U'ö', U'ò', U'û', U'ù', U'ÿ', U'Ö', U'Ü', U'¢', U'£', U'¥', U'₧', U'ƒ',
    U'á', U'í', U'ó', U'ú', U'ñ', U'Ñ', U'ª', U'º', U'¿', U'⌐', U'¬', U'½', U'¼', U'¡', U'«', U'»',
    // 0xB0: shades, box drawing and blocks
    U'░', U'▒', U'▓', U'│', U'┤', U'╡', U'╢', U'╖', U'╕', U'╣', U'║', U'╗', U'╝', U'╜', U'╛', U'┐',
    U'└', U'┴', U'┬', U'├', U'─', U'┼', U'╞', U'╟', U'╚', U'╔', U'╩', U'╦', U'╠', U'═', U'╬', U'╧',
    U'╨', U'╤', U'╥', U'╙', U'╘', U'╒', U'╓', U'╫', U'╪', U'┘', U'┌', U'█', U'▄', U'▌', U'▐', U'▀',
    // 0xE0: Greek and mathematics; 0xFF: the no-break space
    U'α', U'ß', U'Γ', U'π', U'Σ', U'σ', U'µ', U'τ', U'Φ', U'Θ', U'Ω', U'δ', U'∞', U'φ', U'ε', U'∩',
    U'≡', U'±', U'≥', U'≤', U'⌠', U'⌡', U'÷', U'≈', U'°', U'∙', U'·', U'√', U'ⁿ', U'²', U'■', U'\u00A0',
};
// clang-format on

std::string EncodeUtf8(char32_t c) {
  // Three bytes are the longest form built, enough while each table entry stays below U+10000. For
  // example, U+2592 gives 0xE2 0x96 0x92.
  std::string out;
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
  return out;
}

// The look-alike of a glyph in plain ASCII: box pieces become + - |, shades
// and blocks #, other non-ASCII glyphs ?.
char AsciiLookAlike(std::uint8_t glyph) {
  if (glyph >= 32 && glyph < 127) return static_cast<char>(glyph);
  if (IsBlankGlyph(glyph)) return ' ';
  if ((glyph >= 176 && glyph <= 178) || (glyph >= 219 && glyph <= 223)) return '#';
  // These four codes must be tested before the range 180 to 218 below: 186, 196 and 205 lie inside
  // it and would otherwise come out as '+'.
  if (glyph == 179 || glyph == 186) return '|';
  if (glyph == 196 || glyph == 205) return '-';
  if (glyph >= 180 && glyph <= 218) return '+';
  return '?';
}

struct Tables {
  std::array<std::string, 256> utf8;
  std::array<std::string, 256> ascii;
};

const Tables& GetTables() {
  // Built once, on the first call, and kept until the program exits, so the views that GlyphBytes
  // returns into these strings stay valid between calls.
  static const Tables tables = [] {
    Tables t;
    // The counter is an int because a std::uint8_t would wrap from 255 to 0 and the loop would
    // never end.
    for (int g = 0; g < 256; ++g) {
      auto glyph = static_cast<std::uint8_t>(g);
      t.utf8[glyph] = EncodeUtf8(kCodePoints[glyph]);
      t.ascii[glyph] = std::string(1, AsciiLookAlike(glyph));
    }
    return t;
  }();
  return tables;
}

}  // namespace

char32_t GlyphCodePoint(std::uint8_t glyph) { return kCodePoints[glyph]; }

std::string_view GlyphBytes(std::uint8_t glyph, bool ascii) {
  const Tables& t = GetTables();
  return ascii ? t.ascii[glyph] : t.utf8[glyph];
}

std::optional<std::uint8_t> GlyphFromCodePoint(char32_t code_point) {
  // Starting at 128 leaves out ASCII and the graphic forms of the control codes: U+00E9 gives 130,
  // but U+2665, found only at code 3, gives nothing.
  auto first = kCodePoints.begin() + 128;
  auto found = std::find(first, kCodePoints.end(), code_point);
  if (found == kCodePoints.end()) return std::nullopt;
  return static_cast<std::uint8_t>(found - kCodePoints.begin());
}

}  // namespace console
