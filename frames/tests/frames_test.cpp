/*
 * Runs the frame functions on a scripted console and compares the final screen with the expected
 * cells. Draw prepares a screen of dots, so an untouched cell can be told from a drawn one, and
 * returns the finished run with its exit status and last image. Rows then cuts a rectangle out of
 * that image as UTF-8 text. The tests cover shapes, the screen's right and bottom edges, redrawing
 * in other colours, and calls that fail partway.
 */
#include "frames/frames.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>
#include <vector>

#include "screen_text.h"
#include "scripted_run.h"

namespace frames {
namespace {

using console::TextConsole;
using test_support::FakeDevice;
using test_support::RowText;

// Draws on a screen of dots with all 25 rows as text rows, as the board program has them.
test_support::ScriptedRun Draw(const std::function<void(TextConsole&)>& draw) {
  FakeDevice device;
  device.Type("k", 60000);  // the key a fault waits for
  return test_support::RunScripted(device, console::kVelmorRules, [&](TextConsole& c) {
    c.SetTextRows(1, 25);
    c.SetColour(7, 0);
    for (int row = 1; row <= 25; ++row) {
      c.MoveCursor(row, 1);
      c.PrintText(std::string(80, '.'));
    }
    // Fixes where a fault is reported if nothing has been drawn yet: with the cursor on row 1, the
    // report appears on row 2.
    c.MoveCursor(1, 1);
    // Differs from the colour of the dots, so the attribute of a cell also tells whether the frame
    // was drawn there.
    c.SetColour(14, 0);
    draw(c);
  });
}

// Returns one string for each row from first to last, cut to the given columns. Both ranges are
// inclusive and count from 1.
std::vector<std::string> Rows(const test_support::ScriptedRun& out, int first, int last,
                              int from_column, int to_column) {
  std::vector<std::string> rows;
  for (int row = first; row <= last; ++row) {
    std::string text = RowText(out.last, row);
    // Columns of a UTF-8 row: count code points.
    std::string part;
    int column = 0;
    for (std::size_t i = 0; i < text.size();) {
      // The lead byte gives the length: below 0x80 it is one byte, 110xxxxx starts two, and
      // anything else is taken as three, as for the box glyphs. A row must therefore hold no
      // four-byte characters.
      std::size_t length = (text[i] & 0x80) == 0 ? 1 : (text[i] & 0xE0) == 0xC0 ? 2 : 3;
      ++column;
      if (column >= from_column && column <= to_column) part += text.substr(i, length);
      i += length;
    }
    rows.push_back(part);
  }
  return rows;
}

TEST(DrawFrame, Shapes) {
  struct Case {
    const char* label;
    int left, right, top, bottom, style;
    std::vector<std::string> rows;  // columns left-1 to right+1, rows top-1 to bottom+1
  };
  const Case cases[] = {
      {"style 1 is single line",
       3,
       7,
       3,
       6,
       1,
       {".......", ".┌───┐.", ".│...│.", ".│...│.", ".└───┘.", "......."}},
      {"style 0 is double line",
       3,
       7,
       3,
       5,
       0,
       {".......", ".╔═══╗.", ".║...║.", ".╚═══╝.", "......."}},
      {"style 2 is double line",
       3,
       7,
       3,
       5,
       2,
       {".......", ".╔═══╗.", ".║...║.", ".╚═══╝.", "......."}},
      {"style -1 is double line",
       3,
       7,
       3,
       5,
       -1,
       {".......", ".╔═══╗.", ".║...║.", ".╚═══╝.", "......."}},
      {"two rows high has no sides", 3, 7, 3, 4, 1, {".......", ".┌───┐.", ".└───┘.", "......."}},
      {"one row high shows the bottom pieces", 3, 7, 3, 3, 1, {".......", ".└───┘.", "......."}},
      {"one column apart", 3, 4, 3, 5, 2, {"....", ".╔╗.", ".║║.", ".╚╝.", "...."}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto out = Draw([&](TextConsole& con) {
      DrawFrame(con, static_cast<std::int16_t>(c.left), static_cast<std::int16_t>(c.right),
                static_cast<std::int16_t>(c.top), static_cast<std::int16_t>(c.bottom),
                static_cast<std::int16_t>(c.style));
    });
    EXPECT_EQ(out.status, 0);
    // The rectangle read back is one cell wider on each side than the frame, so the surrounding
    // dots prove that nothing was drawn outside it.
    EXPECT_EQ(Rows(out, c.top - 1, c.bottom + 1, c.left - 1, c.right + 1), c.rows);
    // Foreground 14 on background 0 is attribute 0x0E.
    EXPECT_EQ(out.last.At(c.top, c.left).attr, 0x0E) << "in the current colours";
  }
}

// The bottom-right corner falls on the last cell of the screen, where moving on to the next cell
// could wrap or scroll. The runs are 80 - 65 - 1 = 14 glyphs long.
TEST(DrawFrame, RightColumn80AndBottomRow25NeitherSpillNorScroll) {
  auto out = Draw([](TextConsole& c) {
    DrawFrame(c, 65, 80, 20, 25, 2);
    EXPECT_EQ(c.Image().scroll_count(), 0);
  });
  EXPECT_EQ(Rows(out, 19, 25, 64, 80),
            (std::vector<std::string>{".................", ".╔══════════════╗", ".║..............║",
                                      ".║..............║", ".║..............║", ".║..............║",
                                      ".╚══════════════╝"}));
  // Row 21, column 1 is the cell that follows the top-right corner at row 20, column 80.
  EXPECT_EQ(RowText(out.last, 21).substr(0, 1), ".") << "nothing spilled into column 1";
  EXPECT_EQ(RowText(out.last, 1), std::string(80, '.')) << "the screen did not scroll";
}

TEST(DrawFrame, RedrawInBlackOnBlackKeepsGlyphsAndInterior) {
  auto out = Draw([](TextConsole& c) {
    DrawFrame(c, 37, 51, 20, 24, 1);
    c.MoveCursor(21, 38);
    // The 13 characters exactly fill columns 38 to 50 between the sides, so a second frame that
    // touched the interior would damage the text or its colours.
    c.PrintText("PLACE FINGERS");
    c.SetColour(0, 0);
    DrawFrame(c, 37, 51, 20, 24, 1);
  });
  EXPECT_EQ(Rows(out, 20, 21, 37, 51),
            (std::vector<std::string>{"┌─────────────┐", "│PLACE FINGERS│"}));
  EXPECT_EQ(out.last.At(20, 37).attr, 0x00);
  EXPECT_EQ(out.last.At(24, 51).attr, 0x00);
  EXPECT_EQ(out.last.At(21, 38).attr, 0x0E) << "the interior keeps its colours";
}

TEST(DrawCharFrame, CoversTheSameCellsAsDrawFrame) {
  auto framed = Draw([](TextConsole& c) { DrawFrame(c, 10, 30, 5, 12, 1); });
  auto charred = Draw([](TextConsole& c) { DrawCharFrame(c, 10, 30, 5, 12, '*'); });
  // Compares the whole screen, so a stray cell outside the rectangle fails the test as well as a
  // gap in the outline.
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const bool in_frame = framed.last.At(row, column).glyph != '.';
      const bool in_char = charred.last.At(row, column).glyph == '*';
      ASSERT_EQ(in_frame, in_char) << row << "," << column;
    }
  }
}

// The run length is 9 - 10 + 1 = 0, which is allowed and prints nothing. Only row 4 lies between
// top and bottom, and its sides go to columns 10 and 9.
TEST(DrawCharFrame, OneColumnLessThanLeftDrawsOnlySides) {
  auto out = Draw([](TextConsole& c) { DrawCharFrame(c, 10, 9, 3, 5, '#'); });
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(Rows(out, 3, 5, 8, 11), (std::vector<std::string>{"....", ".##.", "...."}));
}

// What stays drawn before the fault, and the fault's report.
TEST(Frames, FailuresLeaveWhatWasDrawnBeforeTheFailingPiece) {
  struct Case {
    const char* label;
    std::function<void(TextConsole&)> draw;
    std::vector<std::pair<int, int>> drawn;      // cells that show the frame
    std::vector<std::pair<int, int>> untouched;  // cells that do not
    int message_row;
  };
  // Cells are listed as row, then column, unlike the draw calls. With columns 78 to 82 the run is
  // 5 glyphs and only 3 columns remain, so it goes whole to columns 1 to 5 of the next row: row 4
  // for the top and row 13 for the bottom. The left side at row 4, column 78 still succeeds before
  // column 82 fails. Runs of length -1, as for columns 20 to 18, fail outright.
  const Case cases[] = {
      {"right column beyond 80 fails at the top-right corner",
       [](TextConsole& c) { DrawFrame(c, 70, 81, 3, 6, 1); },
       {{3, 70}},
       {{6, 70}, {3, 71}},
       4},
      {"right equal to left: corners, then the run fails",
       [](TextConsole& c) { DrawFrame(c, 20, 20, 3, 6, 1); },
       {{3, 20}, {6, 20}},
       {{4, 20}},
       7},
      {"right less than left: corners, then the run fails",
       [](TextConsole& c) { DrawFrame(c, 20, 10, 3, 6, 1); },
       {{3, 20}, {3, 10}, {6, 20}, {6, 10}},
       {{3, 15}},
       7},
      {"char frame too narrow fails before drawing",
       [](TextConsole& c) { DrawCharFrame(c, 20, 18, 3, 6, '#'); },
       {},
       {{3, 20}, {3, 18}},
       2},
      {"char frame beyond column 80: the runs wrap, the first right side fails",
       [](TextConsole& c) { DrawCharFrame(c, 78, 82, 3, 12, '#'); },
       {{4, 1}, {4, 5}, {13, 1}, {13, 5}, {4, 78}},
       {{3, 78}, {4, 6}, {5, 78}},
       5},
      {"char code above 255: the runs take its low byte, the first side fails",
       [](TextConsole& c) { DrawCharFrame(c, 10, 14, 3, 6, 256 + '#'); },
       {{3, 10}, {3, 14}, {6, 10}, {6, 14}},
       {{4, 10}},
       7},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    auto out = Draw(c.draw);
    EXPECT_EQ(out.status, 1);
    for (auto [row, column] : c.drawn) {
      EXPECT_NE(out.last.At(row, column).glyph, '.') << "drawn " << row << "," << column;
    }
    for (auto [row, column] : c.untouched) {
      EXPECT_EQ(out.last.At(row, column).glyph, '.') << "untouched " << row << "," << column;
    }
    // The report stands on the row below the last piece printed. Its text is 38 characters long,
    // and the two blanks after it show that the dots there were replaced. FRAMES is the name given
    // to ModuleScope by the drawing functions.
    EXPECT_EQ(RowText(out.last, c.message_row).substr(0, 40),
              "Illegal function call in module FRAMES  ");
  }
}

// Rows 3 and 4 leave no side rows, so the loop that passes the code to GlyphText does not run. The
// runs use the low byte of 256 + 35 = 291, which is 35, the code of '#'.
TEST(DrawCharFrame, CodeAbove255WithoutSideRowsEndsNormally) {
  auto out = Draw([](TextConsole& c) { DrawCharFrame(c, 10, 14, 3, 4, 256 + '#'); });
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(Rows(out, 3, 4, 10, 14), (std::vector<std::string>{"#####", "#####"}));
}

}  // namespace
}  // namespace frames
