// Each stored page against its layout: every listed cell, and blanks elsewhere.
#include <gtest/gtest.h>

#include <array>
#include <optional>
#include <set>
#include <string_view>

#include "notice.h"

namespace notice {
namespace {

struct Cell {
  std::uint8_t glyph, attr;
};

// PageOffset gives the place of the cell's glyph, and its attribute is the byte after.
Cell At(const console::ScreenPage& page, int row, int column) {
  const std::size_t at = console::PageOffset(row, column);
  return {page[at], page[at + 1]};
}

// What a layout lists, cell by cell; a later listing of a cell replaces an
// earlier one, as a piece drawn later does. Every cell not listed is a blank.
class Layout {
 public:
  // Writing to a cell already listed replaces it, which lets a test list a frame first and its
  // joints afterwards.
  void Glyph(int row, int column, std::uint8_t glyph, std::uint8_t attr) {
    expected_[Index(row, column)] = Cell{glyph, attr};
  }
  // Both end columns are given so that a mistyped text or column is caught in the layout itself:
  // "QUILLON" in columns 37 to 43 needs 7 characters. The assertion leaves only this function, so
  // the test goes on with the text unlisted.
  void Text(int row, int first, int last, std::string_view text, std::uint8_t attr) {
    ASSERT_EQ(static_cast<int>(text.size()), last - first + 1) << text;
    for (char c : text) Glyph(row, first++, static_cast<std::uint8_t>(c), attr);
  }
  // Goes over the whole page, not just the listed cells, so a stray mark anywhere is found. After
  // ten faults the inner loop no longer runs, which keeps a shifted page from reporting hundreds
  // of cells.
  void ExpectIn(const console::ScreenPage& page) const {
    int faults = 0;
    for (int row = 1; row <= 25; ++row) {
      for (int column = 1; column <= 80 && faults < 10; ++column) {
        const Cell shown = At(page, row, column);
        const auto& wanted = expected_[Index(row, column)];
        // A listed space counts as a blank, like an unlisted cell. A blank's foreground cannot be
        // seen and is not compared, so 0x07 and 0x0D both pass; any background or blink bit fails
        // it.
        const bool ok = wanted && wanted->glyph != ' '
                            ? shown.glyph == wanted->glyph && shown.attr == wanted->attr
                            : shown.glyph == ' ' && (shown.attr & 0xF0) == 0;  // a blank on black
        if (!ok) {
          ++faults;
          ADD_FAILURE() << "cell " << row << "," << column << " holds " << int(shown.glyph) << "/"
                        << int(shown.attr);
        }
      }
    }
  }

 private:
  // Rows and columns count from 1: (1,1) is 0 and (25,80) is 24 * 80 + 79 = 1999, the last
  // element.
  static std::size_t Index(int row, int column) {
    return static_cast<std::size_t>((row - 1) * 80 + column - 1);
  }
  // An empty element means that a blank is expected there.
  std::array<std::optional<Cell>, 2000> expected_{};
};

// The glyph codes are spelled out here instead of taken from the console's box tables, so a wrong
// entry in those tables shows up as a fault.
void Frame(Layout& layout, int left, int right, int top, int bottom, bool double_line,
           std::uint8_t attr) {
  const std::uint8_t h = double_line ? 205 : 196, v = double_line ? 186 : 179;
  layout.Glyph(top, left, double_line ? 201 : 218, attr);
  layout.Glyph(top, right, double_line ? 187 : 191, attr);
  layout.Glyph(bottom, left, double_line ? 200 : 192, attr);
  layout.Glyph(bottom, right, double_line ? 188 : 217, attr);
  for (int c = left + 1; c < right; ++c) {
    layout.Glyph(top, c, h, attr);
    layout.Glyph(bottom, c, h, attr);
  }
  for (int r = top + 1; r < bottom; ++r) {
    layout.Glyph(r, left, v, attr);
    layout.Glyph(r, right, v, attr);
  }
}

// Colours are given as plain attribute numbers, independent of the palette names used in drawing.
// The joints on rows 6 and 8 come after the frames because each replaces a cell of a frame's side.
TEST(MakerPage, Layout) {
  Layout page;
  Frame(page, 20, 59, 1, 6, true, 10);
  Frame(page, 8, 71, 8, 20, false, 14);
  page.Glyph(6, 40, 209, 14);
  page.Glyph(7, 40, 179, 14);
  page.Glyph(8, 40, 193, 14);
  page.Text(2, 27, 53, "FOR ACRONYMONIC PURPOSES WE", 13);
  page.Text(3, 30, 50, "REFER TO OURSELVES AS", 13);
  page.Text(5, 37, 43, "QUILLON", 0x8C);
  // Each line is paired with its last column; all begin at column 10, so 69 stands for 60
  // characters.
  const std::pair<int, std::string_view> lines[] = {
      {69, "Here at Quillon we are dedicated to bringing top of the line"},
      {65, "Software to all of our users. Our inspiration is someone"},
      {69, "we all admire, Mr. Tellwick. He is one of the most brilliant"},
      {69, "men of his generation and we hold him in the highest regard."},
      {68, "So much so that we used his name when we chose our software"},
      {67, "company's name. We invite you to become a Tellwick admirer"},
      {69, "too. Admirers of Mr. Tellwick delight in his wit and wisdom,"},
      {64, "and they are always eager to share them with newcomers."},
      {66, "To help you get started, we are offering you a membership"},
      {63, "free of charge in the Tellwick Admirers Club. Join us!"},
      {63, "Turn to the next page to learn how to become a member."},
  };
  int row = 9;
  for (auto [last, text] : lines) page.Text(row++, 10, last, text, 11);
  page.Text(22, 30, 54, "Press Any Key To Continue", 15);
  page.ExpectIn(MakerPage);
}

// The seven cells on row 5 are the letters of the name; their columns are fixed by the 0x8C text
// in the layout test. The other two pages may not have the bit on a single cell, blanks included.
TEST(MakerPage, OnlyQuillonBlinks) {
  int blinking = 0;
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      if (At(MakerPage, row, column).attr & 0x80) {
        ++blinking;
        EXPECT_EQ(row, 5);
      }
      EXPECT_EQ(At(BannerPage, row, column).attr & 0x80, 0);
      EXPECT_EQ(At(OrderPage, row, column).attr & 0x80, 0);
    }
  }
  EXPECT_EQ(blinking, 7);
}

TEST(OrderPage, Layout) {
  Layout page;
  Frame(page, 13, 65, 2, 17, true, 12);
  struct Line {
    int row, first, last;
    std::string_view text;
    std::uint8_t colour;
  };
  // Row 16 is drawn as one string but listed as two pieces, columns 15 to 20 and 21 to 47, which
  // meet without a gap.
  const Line lines[] = {
      {3, 15, 64, "To obtain the registered version of this software,", 9},
      {4, 15, 63, "please send your name and address with a check or", 9},
      {5, 15, 44, "money order of $20 payable to:", 9},
      {7, 32, 38, "Quillon", 14},
      {8, 32, 49, "1200 Larkspur Road", 14},
      {9, 32, 51, "Fernhollow, OR 97999", 14},
      {11, 15, 60, "Registered users receive the latest version on", 9},
      {12, 15, 54, "disk, a printed manual and free support.", 9},
      {13, 15, 57, "Please allow four to six weeks for delivery", 9},
      {14, 15, 57, "of your package. Each order also comes with", 9},
      {15, 15, 56, "a free membership in the Tellwick Admirers", 9},
      {16, 15, 20, "Club. ", 9},
      {16, 21, 47, "Thank you for your support!", 9},
      {21, 32, 51, "Press Any Key To End", 15},
  };
  for (const Line& line : lines) page.Text(line.row, line.first, line.last, line.text, line.colour);
  // The longest line ends at column 64, with the frame's side at 65: one more character would
  // overwrite the frame.
  EXPECT_EQ(At(OrderPage, 3, 64).glyph, ',') << "next to the frame's right side";
  page.ExpectIn(OrderPage);
}

// Fixes where the border and plates lie and what colour they have, but not the shape of the
// letters.
TEST(BannerPage, BorderAndPlatePlaces) {
  Layout page;
  for (int column = 1; column <= 80; ++column) {
    const std::uint8_t shade = column % 2 == 1 ? 176 : 177;
    page.Glyph(1, column, shade, 14);
    page.Glyph(24, column, shade, 14);
  }
  for (int row = 2; row <= 23; ++row) {
    page.Glyph(row, 1, 178, 14);
    page.Glyph(row, 80, 178, 14);
    page.Glyph(row, 2, 219, 14);
    page.Glyph(row, 79, 219, 14);
  }
  struct Plate {
    int top, left, right;
  };
  // The right edge is left + width - 1: 17 + 49 - 1 = 65 and 9 + 63 - 1 = 71.
  for (Plate plate : {Plate{3, 17, 65}, Plate{10, 9, 71}, Plate{17, 9, 71}}) {
    for (int row = plate.top; row < plate.top + 6; ++row) {
      for (int column = plate.left; column <= plate.right; ++column) {
        // The plate is red wherever it is not cut; its own rules are tested below.
        const Cell cell = At(BannerPage, row, column);
        // The glyph is copied from the page, so only the colour is really tested here. Cut cells
        // stay unlisted and must then be blank on black, as must everything outside the plates.
        if (cell.glyph != ' ') page.Glyph(row, column, cell.glyph, 4);
      }
    }
  }
  page.ExpectIn(
      BannerPage);  // blank: rows 2, 9, 16, 23 and 25 inside the border, around the plates
}

TEST(BannerPage, PlatesFollowTheirConstructionRules) {
  // Covers the whole page, so it includes the border's shades 176 to 178; the check inside the
  // plates below leaves those out.
  const std::set<std::uint8_t> allowed = {32, 176, 177, 178, 219, 220, 222, 223};
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      EXPECT_TRUE(allowed.count(At(BannerPage, row, column).glyph)) << row << "," << column;
    }
  }
  struct Plate {
    const char* label;
    int top, left, right;
  };
  const Plate plates[] = {{"plate 1", 3, 17, 65}, {"plate 2", 10, 9, 71}, {"plate 3", 17, 9, 71}};
  for (const Plate& p : plates) {
    SCOPED_TRACE(p.label);
    int cut = 0;
    for (int column = p.left; column <= p.right; ++column) {
      const std::uint8_t top = At(BannerPage, p.top, column).glyph;
      EXPECT_TRUE(top == 219 || top == 223) << "top row: full or upper half blocks, " << column;
      // Together with the check on the row below, this works both ways: a half block needs a blank
      // beneath it, and a blank there needs a half block above.
      if (top == 223) {
        EXPECT_EQ(At(BannerPage, p.top + 1, column).glyph, 32)
            << "an upper half block stands above a letter's opening, " << column;
      }
      EXPECT_EQ(At(BannerPage, p.top + 5, column).glyph, 219) << "solid bottom row, " << column;
      for (int row = p.top + 1; row <= p.top + 4; ++row) {
        const std::uint8_t g = At(BannerPage, row, column).glyph;
        EXPECT_TRUE(g == 32 || g == 219 || g == 220 || g == 222 || g == 223)
            << row << "," << column;
        cut += g == 32;
        if (g == 32 && row == p.top + 1) {
          EXPECT_EQ(top, 223) << "an opening begins half a row below the top edge, " << column;
        }
      }
    }
    // Holds as long as the word is narrower than its plate: the first plate keeps two solid
    // columns on the left and three on the right.
    for (int row = p.top; row < p.top + 6; ++row) {
      EXPECT_EQ(At(BannerPage, row, p.left).glyph, 219) << "solid first column, row " << row;
      EXPECT_EQ(At(BannerPage, row, p.right).glyph, 219) << "solid last column, row " << row;
    }
    // Without this, a plate with no letters at all would pass every rule above.
    EXPECT_GT(cut, 30) << "letters are cut out";
  }
}

}  // namespace
}  // namespace notice
