// The check of what the renderer sends, itself checked: its own sequences,
// controls and glyphs pass; anything else a terminal would act on is found.
#include "terminal_output.h"

#include <gtest/gtest.h>

#include <string>

namespace test_support {
namespace {

// Each row goes through ForeignOutput whole, so one foreign piece is enough to make the result
// non-empty. Pieces that matched are remembered across rows, while a piece that failed is not.
TEST(ForeignOutput, TheRenderersPiecesPassAnythingElseIsFound) {
  struct Row {
    const char* label;
    std::string bytes;
    bool foreign;
  };
  // The reset is written as two literals because a hex escape takes every hex digit that follows,
  // and the c would become part of it.
  const Row rows[] = {
      {"synchronized update", "\x1b[?2026h\x1b[?2026l", false},
      {"cursor shown and hidden", "\x1b[?25h\x1b[?25l", false},
      {"cursor positions, counts left out", "\x1b[12;40H\x1b[H\x1b[;7H\x1b[3H", false},
      {"cursor moves", "\x1b[A\x1b[3B\x1b[C\x1b[12D\x1b[5G\x1b[24d", false},
      {"resets and colours", "\x1b[m\x1b[0m\x1b[0;93;44;5m\x1b[38;2;170;85;0m", false},
      {"scroll regions", "\x1b[2;24r\x1b[;24r\x1b[3r\x1b[r", false},
      {"erases of a huge terminal", "\x1b[K\x1b[J", false},
      {"the resize request", "\x1b[8;25;80t", false},
      {"bell, BS, CR, LF", "\x07\x08\r\n", false},
      {"ASCII, glyphs, no-break space", "A~ \xc3\xa9\xe2\x94\x80\xe2\x96\x88\xc2\xa0", false},
      {"a title", "a\x1b]0;title\x07", true},
      {"C0 control", "\x01", true},
      {"DEL", "\x7f", true},
      {"C1 control in UTF-8", "\xc2\x9b", true},
      {"cut UTF-8", "\xe2\x94", true},
      {"four-byte UTF-8", "\xf0\x9f\x98\x80", true},
      {"surrogate", "\xed\xa0\x80", true},
      {"lone ESC", "\x1b", true},
      {"erase of the whole screen", "\x1b[2J", true},
      {"a cursor position request", "\x1b[6n", true},
      {"the alternate screen", "\x1b[?1049h", true},
      {"a reset of the terminal",
       "\x1b"
       "c",
       true},
      {"a foreign piece after own ones", "\x1b[H\x1b[0mab\x1b[3J", true},
  };
  for (const Row& row : rows) {
    // Only whether something was found is compared here; the wording and the offset are checked
    // once below.
    EXPECT_EQ(ForeignOutput(row.bytes).empty(), !row.foreign) << row.label;
  }
  // ESC [H fills bytes 0 to 2 and "ab" bytes 3 and 4, so the foreign piece starts at byte 5. The
  // message spells ESC out as four printable characters, hence the doubled backslash.
  EXPECT_EQ(ForeignOutput("\x1b[Hab\x1b[3J"), "at byte 5, nothing the renderer sends: \\x1b[3J");
}

}  // namespace
}  // namespace test_support
