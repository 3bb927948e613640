/*
 * Turns a console screen image into plain text and attribute layers, and rewrites a screen already
 * in that form to how it shows while the console does the blinking. Text walks one row for both
 * RowText and VisibleRowText; Layers builds its sections from any source of cells, and
 * AttributeLayers feeds it the image. WhileWaiting takes such strings apart again, so its section
 * offsets and its trimming must match what Layers writes. Rows and columns of an image count from
 * 1, the split strings from 0.
 */
#include "screen_text.h"

#include <sstream>
#include <vector>

#include "glyphs.h"

namespace test_support {
namespace {

// A blinking cell counts as visible even where its two colours are equal.
bool Visible(const console::Cell& cell) {
  return console::Foreground(cell.attr) != console::Background(cell.attr) ||
         console::Blinks(cell.attr);
}

std::string Text(const console::ScreenImage& image, int row, bool visible_only) {
  auto shows = [&](int column) {
    const console::Cell& cell = image.At(row, column);
    return !console::IsBlankGlyph(cell.glyph) && (!visible_only || Visible(cell));
  };
  // Ends at 0 when no cell shows, which gives an empty row. Blanks before the last shown cell
  // still become spaces, so later glyphs keep their columns.
  int last = console::kColumns;
  while (last > 0 && !shows(last)) --last;
  std::string out;
  for (int column = 1; column <= last; ++column) {
    out += shows(column) ? console::GlyphBytes(image.At(row, column).glyph, false) : " ";
  }
  return out;
}

// One cell's mark in each section of the attribute layers.
char ColourMark(int colour, int highest) {
  static constexpr char kHex[] = "0123456789abcdef";
  // The range check guards the index: 11 gives 'b', -1 gives '?', and so does a background of 8,
  // whose highest is 7.
  return colour >= 0 && colour <= highest ? kHex[colour] : '?';
}
char ForegroundMark(const ShownCell& cell) {
  return cell.blank ? '.' : ColourMark(cell.foreground, 15);
}
char BackgroundMark(const ShownCell& cell) {
  return cell.background == 0 ? '.' : ColourMark(cell.background, 7);
}
char BlinkMark(const ShownCell& cell) { return cell.blink ? '*' : '.'; }

// One row of text as its cells, each one glyph's UTF-8 bytes, blanks to 80.
std::vector<std::string> Cells(const std::string& row) {
  std::vector<std::string> cells;
  for (std::size_t i = 0; i < row.size();) {
    std::size_t length = 1;
    // Bytes of the form 10xxxxxx continue a character, so e2 94 80 makes one cell of three bytes.
    while (i + length < row.size() &&
           (static_cast<unsigned char>(row[i + length]) & 0xC0) == 0x80) {
      ++length;
    }
    cells.push_back(row.substr(i, length));
    i += length;
  }
  // This also cuts a row of more than 80 cells, so a caller can index every column.
  cells.resize(console::kColumns, " ");
  return cells;
}

std::vector<std::string> Lines(const std::string& text) {
  std::vector<std::string> lines;
  std::istringstream in(text);
  for (std::string line; std::getline(in, line);) lines.push_back(line);
  return lines;
}

std::string Trimmed(std::string line, char blank) {
  while (!line.empty() && line.back() == blank) line.pop_back();
  return line;
}

}  // namespace

FixtureScreen WhileWaiting(const FixtureScreen& screen, bool hidden) {
  std::vector<std::string> text = Lines(screen.text), layers = Lines(screen.layers);
  constexpr std::size_t kSection = console::kRows + 1;  // a header and 25 rows
  text.resize(console::kRows);
  layers.resize(3 * kSection);
  FixtureScreen out;
  for (std::size_t row = 0; row < console::kRows; ++row) {
    std::vector<std::string> glyphs = Cells(text[row]);
    std::string& foreground = layers[1 + row];
    std::string& blink = layers[2 * kSection + 1 + row];
    // The trailing '.' marks were trimmed away; both rows need their full width before they are
    // indexed by column.
    foreground.resize(console::kColumns, '.');
    blink.resize(console::kColumns, '.');
    for (std::size_t column = 0; column < console::kColumns; ++column) {
      if (blink[column] != '*') continue;
      blink[column] = '.';
      if (hidden) {
        glyphs[column].assign(1, ' ');
        // A blank carries no foreground mark, so the glyph and its mark go together. The
        // background section stays as it was.
        foreground[column] = '.';
      }
    }
    std::string line;
    for (const std::string& glyph : glyphs) line += glyph;
    out.text += Trimmed(line, ' ');
    out.text += '\n';
  }
  for (std::size_t i = 0; i < layers.size(); ++i) {
    out.layers += i % kSection == 0 ? layers[i] : Trimmed(layers[i], '.');
    out.layers += '\n';
  }
  return out;
}

std::string RowText(const console::ScreenImage& image, int row) { return Text(image, row, false); }

std::string VisibleRowText(const console::ScreenImage& image, int row) {
  return Text(image, row, true);
}

std::string ScreenText(const console::ScreenImage& image) {
  std::string out;
  for (int row = 1; row <= console::kRows; ++row) out += RowText(image, row) + "\n";
  return out;
}

std::string Layers(const std::function<ShownCell(int row, int column)>& cell_at) {
  struct Section {
    const char* header;
    char (*mark)(const ShownCell& cell);
  };
  // WhileWaiting finds the sections by their position, so this order is part of the format.
  static constexpr Section kSections[] = {
      {"foreground", ForegroundMark}, {"background", BackgroundMark}, {"blink", BlinkMark}};
  std::string out;
  for (const Section& section : kSections) {
    out += std::string(section.header) + "\n";
    for (int row = 1; row <= console::kRows; ++row) {
      std::string line;
      for (int column = 1; column <= console::kColumns; ++column) {
        line += section.mark(cell_at(row, column));
      }
      while (!line.empty() && line.back() == '.') line.pop_back();
      out += line + "\n";
    }
  }
  return out;
}

std::string AttributeLayers(const console::ScreenImage& image) {
  return Layers([&image](int row, int column) {
    const console::Cell& cell = image.At(row, column);
    const bool blank = console::IsBlankGlyph(cell.glyph);
    return ShownCell{blank, console::Foreground(cell.attr), console::Background(cell.attr),
                     console::Blinks(cell.attr) && !blank};
  });
}

}  // namespace test_support
