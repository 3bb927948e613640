/*
 * Exercises the 80x25 cell image in memory, with no terminal behind it: where the cursor goes
 * after a glyph in the last column or a line end, and which cells a scroll moves. Each test builds
 * its own image, writes marker glyphs straight into cells through At, then drives Put, LineEnd or
 * Clear and reads cells and cursor back. The text rows and the current attribute must be set
 * before the step under test, since a scroll takes its range from the one and the colours of the
 * freed row from the other.
 */
#include "screen_image.h"

#include <gtest/gtest.h>

#include <string>

namespace console {
namespace {

// Goes through Put glyph by glyph, so the wrap rules apply. The cast keeps codes above 127
// positive where char is signed.
void PutText(ScreenImage& image, std::string_view text) {
  for (char c : text) image.Put(static_cast<std::uint8_t>(c));
}

TEST(ScreenImage, GlyphInColumn80LeavesCursorPastTheEndUntilTheNextGlyph) {
  ScreenImage image;
  image.SetCursor(3, 79);
  PutText(image, "ab");
  EXPECT_EQ(image.At(3, 80).glyph, 'b');
  EXPECT_TRUE(image.past_end());
  EXPECT_EQ(image.row(), 3);
  PutText(image, "c");
  EXPECT_EQ(image.At(4, 1).glyph, 'c');
  EXPECT_EQ(image.column(), 2);
}

TEST(ScreenImage, LineEndAfterColumn80AdvancesOneRowOnly) {
  ScreenImage image;
  image.SetCursor(3, 1);
  // Eighty glyphs fill row 3 exactly and leave its wrap pending. A wrap made at once would already
  // stand on row 4, and the line end would then reach row 5.
  PutText(image, std::string(80, 'x'));
  image.LineEnd();
  EXPECT_EQ(image.row(), 4);
  EXPECT_EQ(image.column(), 1);
}

TEST(ScreenImage, LineEndOnLastTextRowScrollsOnlyTheTextRows) {
  ScreenImage image;
  image.SetTextRows(1, 24);
  image.At(1, 1).glyph = 'a';
  image.At(2, 1).glyph = 'b';
  image.At(25, 1).glyph = 'z';
  image.SetAttr(MakeAttr(3, 1, false));
  image.SetCursor(24, 5);
  image.LineEnd();
  EXPECT_EQ(image.At(1, 1).glyph, 'b');
  EXPECT_EQ(image.At(24, 1), (Cell{32, MakeAttr(3, 1, false)})) << "freed row in current colours";
  EXPECT_EQ(image.At(25, 1).glyph, 'z') << "row 25 is outside the text rows";
  EXPECT_EQ(image.row(), 24);
  EXPECT_EQ(image.column(), 1);
}

// A line end on each text row: below the last it moves to column 1 of the
// next row and changes no cell; on the last it scrolls the text rows alone.
TEST(ScreenImage, LineEndOnEachTextRow) {
  struct TextRows {
    const char* label;
    int first, last;
  };
  const TextRows settings[] = {
      {"rows 1 to 24", 1, 24}, {"rows 1 to 25", 1, 25}, {"rows 5 to 10", 5, 10}};
  for (const TextRows& rows : settings) {
    for (int row = rows.first; row <= rows.last; ++row) {
      for (int column : {7, kColumns + 1}) {
        SCOPED_TRACE(std::string(rows.label) + ", on row " + std::to_string(row) +
                     (column > kColumns ? ", past the end" : ""));
        ScreenImage image;
        image.SetTextRows(rows.first, rows.last);
        // Marks the rows 'B' to 'Z', no two alike, so a row moved by the wrong distance shows up.
        for (int r = 1; r <= kRows; ++r) image.At(r, 1).glyph = static_cast<std::uint8_t>('A' + r);
        image.SetAttr(MakeAttr(3, 1, false));
        image.SetCursor(row, column);
        const ScreenImage before = image;
        image.LineEnd();
        EXPECT_EQ(image.column(), 1);
        if (row < rows.last) {
          EXPECT_EQ(image.row(), row + 1);
          EXPECT_EQ(image.scroll_count(), 0);
          // Puts the cursor back where the copy had it, so its move cannot make the two images
          // differ.
          image.SetCursor(row, column);
          EXPECT_EQ(image, before) << "no cell changed";
          continue;
        }
        EXPECT_EQ(image.row(), rows.last);
        EXPECT_EQ(image.scroll_count(), 1);
        for (int r = 1; r <= kRows; ++r) {
          // With rows 5 to 10, rows 5 to 9 take the row below (row 5 turns from 'F' to 'G'), row
          // 10 is blank, and rows 1 to 4 and 11 to 25 keep their own.
          const bool scrolled = r >= rows.first && r < rows.last;
          const Cell want =
              r == rows.last ? Cell{32, MakeAttr(3, 1, false)} : before.At(scrolled ? r + 1 : r, 1);
          EXPECT_EQ(image.At(r, 1), want) << "row " << r;
        }
      }
    }
  }
}

TEST(ScreenImage, AllTwentyFiveRowsClearAndScroll) {
  ScreenImage image;
  image.SetTextRows(1, 25);
  image.SetAttr(MakeAttr(14, 0, false));
  image.At(7, 7).glyph = 'q';
  image.Clear();
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      ASSERT_EQ(image.At(row, column), (Cell{32, MakeAttr(14, 0, false)}));
    }
  }
  image.At(25, 3).glyph = 'w';
  image.SetCursor(25, 1);
  image.LineEnd();
  EXPECT_EQ(image.At(24, 3).glyph, 'w');
  EXPECT_EQ(image.scroll_count(), 1);
}

}  // namespace
}  // namespace console
