/*
 * Plays a program's output into libvterm and checks the cells it ends up showing against a screen
 * image. Feed changes the emulator's state; At, Shown and the cursor readers only look at it,
 * counting from 1 where libvterm counts from 0. Colours pass through Rgb and then PaletteIndex,
 * which turns them into the text-mode numbers a cell's attribute holds, so that indexed and direct
 * colours compare alike. ShownDifferences builds the images a terminal may rightly show with
 * AsShown and hands them in turn to Differences, which compares cell by cell.
 */
#include "vterm_screen.h"

#include <algorithm>
#include <iterator>
#include <sstream>

#include "glyphs.h"
#include "screen_text.h"
#include "terminal_output.h"

extern "C" {
#include <vterm.h>
}

namespace test_support {
namespace {

// The fixed part of the 256-colour palette (16-255) as xterm and most
// terminals have it: a 6x6x6 cube of these levels on each channel, then a
// grey ramp of 8, 18, ... 238. (libvterm 0.1 has a cube of its own, with
// steps of 0x33, so its indexed colours are read here, not converted.)
constexpr std::uint32_t kCubeLevels[] = {0x00, 0x5F, 0x87, 0xAF, 0xD7, 0xFF};

// Entry `n` (16-255) of that palette as RGB.
std::uint32_t Rgb256(int n) {
  // Entry 232 gives grey 8 and entry 255 gives 8 + 10 * 23 = 238.
  if (n >= 232) {
    const auto grey = static_cast<std::uint32_t>(8 + 10 * (n - 232));
    return grey << 16 | grey << 8 | grey;
  }
  // The rest is a number in base 6 with red as its highest digit: 196 gives k = 180, digits 5, 0,
  // 0, so 0xFF0000.
  const int k = n - 16;
  return kCubeLevels[k / 36] << 16 | kCubeLevels[k / 6 % 6] << 8 | kCubeLevels[k % 6];
}

// The colour is taken by value because libvterm converts it in place. Indexes 0-15 go through the
// emulator's own palette, which the constructor has to fill first.
std::uint32_t Rgb(const VTermScreen* screen, VTermColor colour) {
  if (VTERM_COLOR_IS_INDEXED(&colour) && colour.indexed.idx >= 16) {
    return Rgb256(colour.indexed.idx);
  }
  vterm_screen_convert_color_to_rgb(screen, &colour);
  return (static_cast<std::uint32_t>(colour.rgb.red) << 16) |
         (static_cast<std::uint32_t>(colour.rgb.green) << 8) | colour.rgb.blue;
}

// Called by libvterm when a terminal property changes; `user` is the cursor_visible_ of the screen
// that registered it. Other properties are accepted without being recorded.
int SetTermProp(VTermProp prop, VTermValue* value, void* user) {
  if (prop == VTERM_PROP_CURSORVISIBLE) *static_cast<bool*>(user) = value->boolean != 0;
  return 1;
}

// In attribute order, where 1 is blue and 4 is red; ANSI has these two the other way round. The
// position of an entry is the number PaletteIndex returns, so the order must stay.
constexpr std::uint32_t kTextModePalette[16] = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

// Whether `rgb` is an entry of the fixed part of the 256-colour palette,
// as Rgb256 gives them.
bool IsFixedEntry(std::uint32_t rgb) {
  const std::uint32_t r = rgb >> 16, g = (rgb >> 8) & 0xFF, b = rgb & 0xFF;
  const auto level = [](std::uint32_t v) {
    return std::find(std::begin(kCubeLevels), std::end(kCubeLevels), v) != std::end(kCubeLevels);
  };
  // The channels are unsigned, so r >= 8 has to be tested before r - 8 is taken. Grey 18 passes,
  // as 10 % 10 is 0; grey 20 does not.
  const bool grey = r == g && g == b && r >= 8 && r <= 238 && (r - 8) % 10 == 0;
  return grey || (level(r) && level(g) && level(b));
}

// The text-mode colour of an RGB colour, -1 for none: the palette's own, or
// in 256 colours an entry of the fixed part within 10 of it on each channel.
int PaletteIndex(std::uint32_t rgb) {
  const auto* found = std::find(std::begin(kTextModePalette), std::end(kTextModePalette), rgb);
  if (found != std::end(kTextModePalette)) return static_cast<int>(found - kTextModePalette);
  if (!IsFixedEntry(rgb)) return -1;
  // 0xAF5F00 is 5, 10 and 0 away from 0xAA5500 and so becomes 6. Palette channels lie 0x55 apart,
  // so with a reach of 10 no colour can be near two entries.
  for (int colour = 0; colour < 16; ++colour) {
    const std::uint32_t want = kTextModePalette[colour];
    bool near = true;
    for (int shift : {16, 8, 0}) {
      // Signed, since the shown channel may be the darker one and an unsigned difference would
      // wrap.
      const int d =
          static_cast<int>((rgb >> shift) & 0xFF) - static_cast<int>((want >> shift) & 0xFF);
      near = near && d >= -10 && d <= 10;
    }
    if (near) return colour;
  }
  return -1;
}

// These characters leave nothing to see, so whichever of them cleared a cell makes no difference
// to a comparison.
bool IsBlankCharacter(char32_t c) { return c == 0 || c == U' ' || c == 0xA0; }

// The image as a terminal shows it from image row `top` on, its blinking
// cells steady with their glyph, as blanks, or (`ended`) blinking.
console::ScreenImage AsShown(const console::ScreenImage& image, int top, bool ended, bool hidden) {
  console::ScreenImage shown;
  for (int row = top; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      console::Cell cell = image.At(row, column);
      if (!ended && console::BlinkingCell(cell)) {
        // 0x80 is the blink bit and 0x70 the background. A blinking 0x9E becomes 0x1E while its
        // glyph shows and a space in 0x10 while it is hidden, so the background stays in both
        // phases.
        cell = hidden ? console::Cell{32, static_cast<std::uint8_t>(cell.attr & 0x70)}
                      : console::Cell{cell.glyph, static_cast<std::uint8_t>(cell.attr & 0x7F)};
      }
      // With `top` 2, image row 25 lands on row 24, and row 25 of the result keeps what a new
      // image holds.
      shown.At(row - top + 1, column) = cell;
    }
  }
  return shown;
}

}  // namespace

// Tries the image from row 1 with glyphs, then with blanks, then both again from row 2 if the
// terminal is short. One match is enough. All blinking cells must agree on a phase, as each try is
// compared as a whole.
std::string ShownDifferences(const VtermScreen& term, const console::ScreenImage& image,
                             console::TerminalSize size, bool ended, console::ScreenImage* shown,
                             int limit) {
  // The report of the first try, returned when none matches.
  std::string first;
  for (int top : {1, 2}) {
    // A terminal with room for all the rows has to show the image from row 1.
    if (top == 2 && size.rows >= console::kRows) break;
    for (bool hidden : {false, true}) {
      const console::ScreenImage as_shown = AsShown(image, top, ended, hidden);
      const std::string wrong = Differences(term, as_shown, size, limit);
      // A match always replaces the image given back; otherwise it stays the first try, the one
      // the returned report describes.
      if (shown && (wrong.empty() || first.empty())) *shown = as_shown;
      if (wrong.empty()) return "";
      if (first.empty()) first = wrong;
    }
  }
  return first;
}

std::string ShownText(const VtermScreen& term) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) {
    std::string line;
    for (int column = 1; column <= console::kColumns; ++column) {
      const char32_t c = term.At(row, column).character;
      if (IsBlankCharacter(c)) {
        line += ' ';
        continue;
      }
      // Looks for the lowest glyph number with this code point. Reaching 256 means the character
      // is in no glyph, and it is written as a question mark.
      int glyph = 0;
      while (glyph < 256 && console::GlyphCodePoint(static_cast<std::uint8_t>(glyph)) != c) ++glyph;
      line += glyph < 256 ? console::GlyphBytes(static_cast<std::uint8_t>(glyph), false) : "?";
    }
    while (!line.empty() && line.back() == ' ') line.pop_back();
    out += line + "\n";
  }
  return out;
}

std::string ShownLayers(const VtermScreen& term) {
  return Layers([&term](int row, int column) {
    const EmulatedCell cell = term.At(row, column);
    // A colour outside the text-mode palette is passed on as -1.
    return ShownCell{IsBlankCharacter(cell.character), PaletteIndex(cell.foreground_rgb),
                     PaletteIndex(cell.background_rgb), cell.blink};
  });
}

std::string Differences(const VtermScreen& term, const console::ScreenImage& image,
                        console::TerminalSize size, int limit) {
  std::ostringstream out;
  int found = 0;
  // Both loops test the limit, so the report stops in the middle of a row too. The limit must be
  // at least 1, or nothing is compared and the result is empty.
  for (int row = 1; row <= size.rows && found < limit; ++row) {
    for (int column = 1; column <= size.columns && found < limit; ++column) {
      const bool inside = row <= console::kRows && column <= console::kColumns;
      // Beyond the image a black blank is expected, so stray output there is reported as well.
      const console::Cell cell = inside ? image.At(row, column) : console::Cell{32, 0};
      const EmulatedCell shown = term.At(row, column);
      const bool blank = console::IsBlankGlyph(cell.glyph);
      // A background left at the emulator's default gives -1 here and fails, even where the image
      // is black.
      bool ok = PaletteIndex(shown.background_rgb) == console::Background(cell.attr) &&
                shown.blink == (console::Blinks(cell.attr) && !blank);
      if (blank) {
        ok = ok && IsBlankCharacter(shown.character);
      } else {
        ok = ok && shown.character == console::GlyphCodePoint(cell.glyph) &&
             PaletteIndex(shown.foreground_rgb) == console::Foreground(cell.attr);
      }
      if (!ok) {
        ++found;
        // The character and colours are written in hex; std::dec puts the stream back for the
        // blink and the next cell's numbers.
        out << "cell " << row << "," << column << ": glyph " << int(cell.glyph) << " attr "
            << int(cell.attr) << " shows U+" << std::hex << unsigned(shown.character) << " fg "
            << shown.foreground_rgb << " bg " << shown.background_rgb << std::dec << " blink "
            << shown.blink << "\n";
      }
    }
  }
  return out.str();
}

VtermScreen::VtermScreen(int rows, int columns) : vt_(vterm_new(rows, columns)), columns_(columns) {
  // Without this, bytes from 0x80 up would not be decoded as UTF-8 and glyphs outside ASCII would
  // read back wrong.
  vterm_set_utf8(vt_, 1);
  screen_ = vterm_obtain_screen(vt_);
  // Static because libvterm keeps the pointer rather than a copy. The table can serve every
  // screen, since what differs between them is the `user` pointer; that points into this object,
  // which therefore must not be copied.
  static VTermScreenCallbacks callbacks{};
  callbacks.settermprop = SetTermProp;
  vterm_screen_set_callbacks(screen_, &callbacks, &cursor_visible_);
  // A hard reset, needed before the screen is used. The callbacks are already set, so the cursor
  // visibility it reports reaches cursor_visible_.
  vterm_screen_reset(screen_, 1);
  // The emulator's own default colours are set apart from the palette, so a
  // cell left in default colours shows as such.
  VTermColor fg, bg;
  // Neither 0x010203 nor 0x040506 is near enough to a palette entry to be taken for one:
  // PaletteIndex gives -1 for both.
  vterm_color_rgb(&fg, 1, 2, 3);
  vterm_color_rgb(&bg, 4, 5, 6);
  VTermState* state = vterm_obtain_state(vt_);
  vterm_state_set_default_colors(state, &fg, &bg);
  // The text-mode palette in ANSI order, so indexed colours read back as the classic RGB.
  static constexpr std::uint32_t kPalette[16] = {
      0x000000, 0xAA0000, 0x00AA00, 0xAA5500, 0x0000AA, 0xAA00AA, 0x00AAAA, 0xAAAAAA,
      0x555555, 0xFF5555, 0x55FF55, 0xFFFF55, 0x5555FF, 0xFF55FF, 0x55FFFF, 0xFFFFFF};
  // Index 1 is set to 0xAA0000, which PaletteIndex then reads back as text-mode colour 4.
  for (int i = 0; i < 16; ++i) {
    VTermColor c;
    vterm_color_rgb(&c, static_cast<uint8_t>(kPalette[i] >> 16),
                    static_cast<uint8_t>((kPalette[i] >> 8) & 0xFF),
                    static_cast<uint8_t>(kPalette[i] & 0xFF));
    vterm_state_set_palette_color(state, i, &c);
  }
}

VtermScreen::~VtermScreen() { vterm_free(vt_); }

void VtermScreen::Feed(std::string_view bytes) {
  // A piece at a time, to see whether a glyph left the cursor waiting to wrap.
  for (std::string_view piece : OutputPieces(bytes)) {
    // Taken before the write: a glyph that moves the cursor from column 79 to 80 leaves nothing
    // pending, while one written at 80 that stays at 80 does.
    const int column = cursor_column();
    vterm_input_write(vt_, piece.data(), piece.size());
    // Unsigned, so that the lead byte of a UTF-8 glyph counts as 0x20 or above instead of
    // negative.
    const auto first = static_cast<unsigned char>(piece[0]);
    if (first >= 0x20 && first != 0x7F) {
      cursor_pending_ = column == columns_ && cursor_column() == columns_;
    } else if (first != 0x1b || (piece.back() != 'm' && piece.substr(0, 3) != "\x1b[?")) {
      // Sequences that end in 'm' or begin with ESC [ ? do not come here and leave the flag as it
      // was.
      cursor_pending_ = false;  // a move, or a control that may move
    }
  }
}

TerminalScreen VtermScreen::Shown() const {
  int rows = 0, columns = 0;
  vterm_get_size(vt_, &rows, &columns);
  TerminalScreen shown;
  shown.rows = rows;
  shown.columns = columns;
  for (int row = 1; row <= rows; ++row) {
    for (int column = 1; column <= columns; ++column) {
      VTermScreenCell cell{};
      vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
      const VTermScreenCellAttrs& a = cell.attrs;
      // The last field is true only if the cell has none of the listed attributes, which the
      // text-mode image has no place for.
      shown.cells.push_back(Look{
          cell.chars[0], PaletteIndex(Rgb(screen_, cell.fg)), PaletteIndex(Rgb(screen_, cell.bg)),
          a.blink != 0, !(a.bold || a.underline || a.italic || a.reverse || a.strike || a.font)});
    }
  }
  shown.cursor_row = cursor_row();
  shown.cursor_column = cursor_column();
  shown.cursor_pending = cursor_pending_;
  shown.cursor_visible = cursor_visible_;
  // The pen is what the next glyph would be drawn with, so it comes from the emulator's state and
  // not from a cell.
  VTermState* state = vterm_obtain_state(vt_);
  VTermValue value{};
  // VTermValue is a union: each attribute has to be read through the member of its own type,
  // straight after it is fetched, because the next fetch overwrites it.
  auto flag = [&](VTermAttr attr) {
    vterm_state_get_penattr(state, attr, &value);
    return value.boolean != 0;
  };
  auto colour = [&](VTermAttr attr) {
    vterm_state_get_penattr(state, attr, &value);
    return PaletteIndex(Rgb(screen_, value.color));
  };
  // Underline and font are numbers, not booleans; 0 means none.
  vterm_state_get_penattr(state, VTERM_ATTR_UNDERLINE, &value);
  const bool underline = value.number != 0;
  vterm_state_get_penattr(state, VTERM_ATTR_FONT, &value);
  const bool font = value.number != 0;
  shown.pen =
      Look{0, colour(VTERM_ATTR_FOREGROUND), colour(VTERM_ATTR_BACKGROUND), flag(VTERM_ATTR_BLINK),
           !(flag(VTERM_ATTR_BOLD) || flag(VTERM_ATTR_ITALIC) || flag(VTERM_ATTR_REVERSE) ||
             flag(VTERM_ATTR_STRIKE) || underline || font)};
  return shown;
}

EmulatedCell VtermScreen::At(int row, int column) const {
  VTermScreenCell cell{};
  vterm_screen_get_cell(screen_, VTermPos{row - 1, column - 1}, &cell);
  return {cell.chars[0], Rgb(screen_, cell.fg), Rgb(screen_, cell.bg), cell.attrs.blink != 0};
}

int VtermScreen::cursor_row() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.row + 1;
}

int VtermScreen::cursor_column() const {
  VTermPos pos;
  vterm_state_get_cursorpos(vterm_obtain_state(vt_), &pos);
  return pos.col + 1;
}

}  // namespace test_support
