/*
 * Turns a screen image into text for tests, as glyphs or as marks for its attributes. Both row
 * functions share Text and differ only in whether unseen cells count. AttributeLayers walks the
 * whole image once per section, with a mark function for each, and '.' stands for nothing to see,
 * so trailing ones can be dropped.
 */
#include "screen_text.h"

#include "glyphs.h"

namespace testing_support {
namespace {

// A glyph in its background's colour still counts as visible if its blink bit is set.
bool Visible(const console::Cell& cell) {
  return console::Foreground(cell.attr) != console::Background(cell.attr) ||
         console::Blinks(cell.attr);
}

std::string Text(const console::ScreenImage& image, int row, bool visible_only) {
  auto shows = [&](int column) {
    const console::Cell& cell = image.At(row, column);
    return !console::IsBlankGlyph(cell.glyph) && (!visible_only || Visible(cell));
  };
  // Stops at the last column that shows something; an empty row leaves 0 and gives an empty
  // string. Blanks before it are kept as spaces, so columns stay aligned.
  int last = console::kColumns;
  while (last > 0 && !shows(last)) --last;
  std::string out;
  for (int column = 1; column <= last; ++column) {
    out += shows(column) ? console::GlyphBytes(image.At(row, column).glyph, false) : " ";
  }
  return out;
}

constexpr char kHex[] = "0123456789abcdef";

// One cell's mark in each section of the attribute layers.
char ForegroundMark(const console::Cell& cell, bool blank) {
  return blank ? '.' : kHex[console::Foreground(cell.attr)];
}
// The blank flag is unused, because a blank shows its background too; it is there to fit
// Section::shows.
char BackgroundMark(const console::Cell& cell, bool) {
  const int background = console::Background(cell.attr);
  return background == 0 ? '.' : kHex[background];
}
char BlinkMark(const console::Cell& cell, bool blank) {
  return !blank && console::Blinks(cell.attr) ? '*' : '.';
}

}  // namespace

std::string RowText(const console::ScreenImage& image, int row) { return Text(image, row, false); }

std::string VisibleRowText(const console::ScreenImage& image, int row) {
  return Text(image, row, true);
}

std::string ScreenText(const console::ScreenImage& image) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) out += RowText(image, row) + "\n";
  return out;
}

std::string AttributeLayers(const console::ScreenImage& image) {
  struct Section {
    const char* header;
    char (*shows)(const console::Cell& cell, bool blank);
  };
  static constexpr Section kSections[] = {
      {"foreground", ForegroundMark}, {"background", BackgroundMark}, {"blink", BlinkMark}};
  std::string out;
  for (const Section& section : kSections) {
    out += std::string(section.header) + "\n";
    for (int row = 1; row <= console::kRows; ++row) {
      std::string line;
      for (int column = 1; column <= console::kColumns; ++column) {
        const console::Cell& cell = image.At(row, column);
        line += section.shows(cell, console::IsBlankGlyph(cell.glyph));
      }
      while (!line.empty() && line.back() == '.') line.pop_back();
      out += line + "\n";
    }
  }
  return out;
}

}  // namespace testing_support
