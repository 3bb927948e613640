// The floor's own cost of small changes, counted by hand.
#include "floor.h"

#include <gtest/gtest.h>

namespace test_support {
namespace {

// Every case starts from this screen: blanks in colour 7 on 0, a hidden cursor, and a pen in the
// same colours, so that a glyph in 7 on 0 needs no colour sequence.
TerminalScreen Black(int rows = 25, int columns = 80) {
  TerminalScreen screen;
  screen.rows = rows;
  screen.columns = columns;
  screen.cells.assign(static_cast<std::size_t>(rows * columns), Look{U' ', 7, 0, false, true});
  screen.cursor_visible = false;
  screen.pen = Look{0, 7, 0, false, true};
  return screen;
}

// Each case edits two equal black screens and the rules, then names the exact cost of going from
// one to the other. The match is exact, so a floor that is too low fails as well as one that is
// too high. The sums keep one term for each sequence or run of glyphs.
TEST(Floor, SmallChangesCostWhatTheirBytesCount) {
  struct Case {
    const char* label;
    void (*change)(TerminalScreen& before, TerminalScreen& after, FloorRules& rules);
    std::size_t bytes;
  };
  const Case cases[] = {
      {"nothing changed", [](TerminalScreen&, TerminalScreen&, FloorRules&) {}, 0},
      {"a blank's foreground does not show",
       [](TerminalScreen&, TerminalScreen& after, FloorRules&) { after.At(5, 5).foreground = 3; },
       0},
      {"one glyph: CUP, SGR 93, the glyph",
       [](TerminalScreen&, TerminalScreen& after, FloorRules&) {
         // ESC [10;20H takes 8 bytes and ESC [93m takes 5, which with the letter makes 14.
         after.At(10, 20) = Look{U'A', 14, 0, false, true};
       },
       8 + 5 + 1},
      {"one glyph in 256 colours: SGR 38;5;227",
       [](TerminalScreen&, TerminalScreen& after, FloorRules& rules) {
         // ESC [38;5;227m is 11 bytes long, against 5 for the short form of the same colour.
         rules.colour = console::ColourMode::kPalette256;
         after.At(10, 20) = Look{U'A', 14, 0, false, true};
       },
       8 + 11 + 1},
      {"one glyph in 24-bit colour",
       [](TerminalScreen&, TerminalScreen& after, FloorRules& rules) {
         // The 18 bytes are ESC [ (2), 38;2; (5), the three components with their separators (10)
         // and the final m (1).
         rules.colour = console::ColourMode::kTrueColour;
         after.At(10, 20) = Look{U'A', 14, 0, false, true};
       },
       8 + 18 + 1},
      {"the glyph under the cursor, in the pen's colour",
       [](TerminalScreen& before, TerminalScreen& after, FloorRules&) {
         // The cursor and the pen already fit, so neither a move nor a colour is paid for.
         before.cursor_row = 10, before.cursor_column = 20;
         after.At(10, 20) = Look{U'A', 7, 0, false, true};
       },
       1},
      {"a box glyph on the next row: CR LF rewritten past, then CUF",
       [](TerminalScreen& before, TerminalScreen& after, FloorRules&) {
         // CR LF costs 2, writing the blank in column 1 again costs 1, and U+2550 takes 3 bytes in
         // UTF-8. The absolute move ESC [4;2H alone would cost 6.
         before.cursor_row = 3, before.cursor_column = 70;
         after.At(4, 2) = Look{U'\u2550', 7, 0, false, true};
       },
       2 + 1 + 3},
      {"after the last column only an absolute move: CR, LF",
       [](TerminalScreen& before, TerminalScreen& after, FloorRules&) {
         before.cursor_row = 3, before.cursor_column = 80, before.cursor_pending = true;
         after.At(4, 1) = Look{U'x', 7, 0, false, true};
       },
       2 + 1},
      {"the cursor shown in another place",
       [](TerminalScreen&, TerminalScreen& after, FloorRules&) {
         // ESC [25;55H takes 8 bytes and ESC [?25h takes 6.
         after.cursor_visible = true, after.cursor_row = 25, after.cursor_column = 55;
       },
       8 + 6},
      {"the end with the cursor in place: the reset alone",
       [](TerminalScreen& before, TerminalScreen& after, FloorRules& rules) {
         rules.leave = true;
         // Both screens show the cursor, so the 3 bytes of ESC [m are all that is left to send.
         before.cursor_visible = after.cursor_visible = true;
       },
       3},
      {"the end with the cursor in column 55: the reset, then CR LF",
       [](TerminalScreen& before, TerminalScreen& after, FloorRules& rules) {
         rules.leave = true;
         before.cursor_visible = after.cursor_visible = true;
         before.cursor_column = after.cursor_column = 55;
       },
       3 + 2},
      {"five rows of box glyphs: too large to go without brackets",
       [](TerminalScreen&, TerminalScreen& after, FloorRules&) {
         // The two brackets take 8 bytes each. Five rows need only four CR LF between them, so the
         // total is 16 + 1 + 5 + 1200 + 8 = 1230.
         for (int row = 2; row <= 6; ++row) {
           for (int column = 1; column <= 80; ++column) {
             after.At(row, column) = Look{U'\u2550', 14, 0, false, true};
           }
         }
       },
       16 + 1 + 5 + 400 * 3 + 4 * 2},  // the brackets, LF, SGR 93, the glyphs, CR LF
      {"a scroll of the whole screen: LF, the new row's blanks",
       [](TerminalScreen& before, TerminalScreen& after, FloorRules& rules) {
         for (int column = 1; column <= 80; ++column) {
           for (int row = 1; row <= 25; ++row) {
             // The letter depends on row plus column, so neighbouring rows differ in every column
             // and the shift cannot pass for unchanged cells.
             before.At(row, column) =
                 Look{U'a' + static_cast<char32_t>((row + column) % 26), 7, 0, false, true};
           }
           for (int row = 1; row <= 24; ++row) after.At(row, column) = before.At(row + 1, column);
         }
         // A line feed scrolls only from the bottom row, so the cursor has to start there.
         before.cursor_row = 25, before.cursor_column = 1;
         rules.scrolls = {{1, 25, 1}};
       },
       1 + 80},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    TerminalScreen before = Black(), after = Black();
    FloorRules rules;
    c.change(before, after, rules);
    // A hidden cursor's place is not part of the picture. Without this, a case that moves only the
    // cursor of `before` would ask for a move back.
    after.cursor_row = after.cursor_visible ? after.cursor_row : before.cursor_row;
    EXPECT_EQ(FloorBytes(before, after, rules), c.bytes);
  }
}

}  // namespace
}  // namespace test_support
