// The renderer's bytes, fed into a real terminal emulator, must give exactly
// the image's glyphs, colours and blink.
#include <gtest/gtest.h>

#include <random>
#include <regex>

#include "colour_modes.h"
#include "glyphs.h"
#include "renderer.h"
#include "screen_image.h"
#include "terminal_output.h"
#include "vterm_screen.h"

namespace console {
namespace {

void ExpectShows(const test_support::VtermScreen& term, const ScreenImage& image,
                 TerminalSize size) {
  EXPECT_EQ(test_support::Differences(term, image, size), "");
}

void Randomise(ScreenImage& image, std::mt19937& rng, int cells) {
  std::uniform_int_distribution<int> row(1, kRows), column(1, kColumns), byte(0, 255);
  for (int i = 0; i < cells; ++i) {
    Cell& cell = image.At(row(rng), column(rng));
    cell.glyph = static_cast<std::uint8_t>(byte(rng));
    cell.attr = static_cast<std::uint8_t>(byte(rng));
  }
}

TEST(RendererFidelity, SequencesOfImagesShowExactly) {
  for (const auto& mode : test_support::kColourModes) {
    SCOPED_TRACE(mode.label);
    std::mt19937 rng(7);
    for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{30, 100}, TerminalSize{25, 100}}) {
      SCOPED_TRACE(std::to_string(size.columns) + "x" + std::to_string(size.rows));
      Renderer renderer(mode.options);
      test_support::VtermScreen term(size.rows, size.columns);
      term.Feed("\x1b[1;1H\x1b[44mjunk that was on the terminal before");
      ScreenImage image;
      Randomise(image, rng, 2000);
      for (int step = 0; step < 40; ++step) {
        term.Feed(renderer.Update(image, size));
        ExpectShows(term, image, size);
        Randomise(image, rng, step % 3 == 0 ? 1 : 40);
        if (step % 4 == 1) {  // the text rows scroll, all of them or all but the last
          image.SetTextRows(1, step % 8 == 1 ? kRows : kRows - 1);
          image.SetCursor(image.last_text_row(), 1);
          for (int i = 0; i <= step % 3; ++i) image.LineEnd();
        }
      }
    }
  }
}

TEST(RendererFidelity, UnchangedImageWritesNothing) {
  for (const auto& mode : test_support::kColourModes) {
    Renderer renderer(mode.options);
    ScreenImage image;
    EXPECT_FALSE(renderer.Update(image, {25, 80}).empty());
    EXPECT_EQ(renderer.Update(image, {25, 80}), "") << mode.label;
  }
}

// A small update goes out bare, since a terminal takes it whole in one read;
// a larger one is a synchronized update.
TEST(RendererFidelity, OnlyALargeUpdateIsSynchronizedAndEachSendsOnlyTheChange) {
  Renderer renderer({});
  ScreenImage image;
  const std::string first = renderer.Update(image, {25, 80});
  EXPECT_GT(first.size(), Renderer::kWholeWriteBytes);
  EXPECT_TRUE(first.starts_with("\x1b[?2026h") && first.ends_with("\x1b[?2026l"));
  image.At(10, 20) = Cell{'A', MakeAttr(14, 0, false)};
  // The background is black already: only the foreground changes.
  EXPECT_EQ(renderer.Update(image, {25, 80}), "\x1b[10;20H\x1b[93mA");
}

// Each text-mode colour in 256 colours: its nearest entry of the cube or the
// grey ramp by squared distance in RGB, never one of the theme's 0-15.
TEST(RendererFidelity, EachColourHasItsNearestEntryOf256) {
  struct Row {
    const char* label;
    int colour;
    int entry;
  };
  const Row rows[] = {
      {"black 000000: cube 0,0,0", 0, 16},
      {"blue 0000AA: cube 0,0,AF", 1, 19},
      {"green 00AA00: cube 0,AF,0", 2, 34},
      {"cyan 00AAAA: cube 0,AF,AF", 3, 37},
      {"red AA0000: cube AF,0,0", 4, 124},
      {"magenta AA00AA: cube AF,0,AF", 5, 127},
      {"brown AA5500: cube AF,5F,0", 6, 130},
      {"light grey AAAAAA: grey A8", 7, 248},
      {"dark grey 555555: grey 58", 8, 240},
      {"light blue 5555FF: cube 5F,5F,FF", 9, 63},
      {"light green 55FF55: cube 5F,FF,5F", 10, 83},
      {"light cyan 55FFFF: cube 5F,FF,FF", 11, 87},
      {"light red FF5555: cube FF,5F,5F", 12, 203},
      {"light magenta FF55FF: cube FF,5F,FF", 13, 207},
      {"yellow FFFF55: cube FF,FF,5F", 14, 227},
      {"white FFFFFF: cube FF,FF,FF", 15, 231},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(Renderer::Nearest256(row.colour), row.entry) << row.label;
  }
  Renderer renderer({ColourMode::kPalette256, false});
  ScreenImage image;
  renderer.Update(image, {25, 80});
  image.At(1, 1) = Cell{'A', MakeAttr(6, 0, false)};
  EXPECT_EQ(renderer.Update(image, {25, 80}), "\x1b[H\x1b[38;5;130mA") << "SGR 38;5;n";
}

// Some terminals (mlterm) drop an SGR that sets a 24-bit foreground and a
// 24-bit background at once.
TEST(RendererFidelity, TrueColourSetsForegroundAndBackgroundInSgrsApart) {
  Renderer renderer({ColourMode::kTrueColour, false});
  std::mt19937 rng(11);
  ScreenImage image;
  Randomise(image, rng, 2000);
  std::string bytes = renderer.Update(image, {25, 80});
  Randomise(image, rng, 300);
  bytes += renderer.Update(image, {25, 80});
  static const std::regex kSgr("\x1b\\[([0-9;]*)m");
  int both = 0, sgrs = 0;
  for (std::sregex_iterator m(bytes.begin(), bytes.end(), kSgr), end; m != end; ++m, ++sgrs) {
    const std::string params = (*m)[1].str();
    both += params.find("38;2;") != params.npos && params.find("48;2;") != params.npos;
  }
  EXPECT_GT(sgrs, 100);
  EXPECT_EQ(both, 0) << "SGRs setting both colours";
}

// The last bytes of a run go out after its last update and send only what
// differs: the cursor to the image's, the reset, the cursor shown. Where the
// cursor is not in column 1, a line end follows, so that the shell's prompt
// starts a line; on the terminal's last row the terminal scrolls, and
// nothing else changes.
TEST(RendererFidelity, LeaveSendsOnlyWhatDiffersAndEndsTheLine) {
  struct Case {
    const char* label;
    int rows;    // of the terminal
    bool shown;  // the cursor at the last update, at (25, 51)
    int row;     // the image's cursor at the end
    int column;
    const char* leave;
    int end_row;  // the terminal's cursor after it, in column 1 unless it stays
    bool scrolled;
  };
  const Case cases[] = {
      {"in column 1: moved, the reset alone", 25, true, 25, 1, "\r\x1b[m", 25, false},
      {"shown in place on the last row: the reset, a line end that scrolls", 25, true, 25, 51,
       "\x1b[m\r\n", 25, true},
      {"a row up: moved, the reset, a line end to the last row", 25, true, 24, 51,
       "\x1b[A\x1b[m\r\n", 25, false},
      {"a taller terminal: the line end goes to its row 26", 30, true, 25, 51, "\x1b[m\r\n", 26,
       false},
      // Hidden, it stays after the last cell drawn, waiting to wrap there.
      {"hidden, past the end of the last row: the reset, shown, a line end", 25, false, 25, 81,
       "\x1b[m\x1b[?25h\r\n", 25, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Renderer renderer({});
    test_support::VtermScreen term(c.rows, 80);
    ScreenImage image;
    image.At(25, 50) = Cell{'x', 0x0F};
    image.SetCursor(25, 51);
    image.ShowCursor(c.shown);
    term.Feed(renderer.Update(image, {c.rows, 80}));
    image.SetCursor(c.row, c.column);
    const std::string leave = renderer.Leave(image);
    EXPECT_EQ(leave, c.leave);
    term.Feed(leave);
    EXPECT_EQ(term.cursor_row(), c.end_row);
    EXPECT_EQ(term.cursor_column(), 1);
    EXPECT_TRUE(term.cursor_visible());
    // The last screen stays, one row higher where the terminal scrolled.
    EXPECT_EQ(term.At(c.scrolled ? 24 : 25, 50).character, U'x');
    EXPECT_NE(term.At(c.scrolled ? 25 : 24, 50).character, U'x');
  }
}

// The signal handlers' copy of the last bytes may go out at any instant,
// after an update cut short (then with a cancel and the end of the
// synchronized update before it): right whatever the terminal shows, the
// image's blinking cells left blinking while they fit in the room kept.
TEST(RendererFidelity, LeaveBytesRightWhateverTheTerminalShows) {
  struct Case {
    const char* label;
    int blinking_runs;  // one cell each, on rows 2 and 3
    bool blink_left;
  };
  const Case cases[] = {
      {"a blinking word left blinking", 1, true},
      {"too many blinking cells for the room: the rest all the same", 40, false},
  };
  for (const auto& mode : test_support::kColourModes) {
    for (const Case& c : cases) {
      SCOPED_TRACE(std::string(mode.label) + ", " + c.label);
      Renderer renderer(mode.options);
      test_support::VtermScreen term(25, 80);
      ScreenImage image;
      for (int i = 0; i < c.blinking_runs; ++i) {
        for (int k = 0; k < (c.blinking_runs == 1 ? 7 : 1); ++k) {
          image.At(2 + i % 2, 2 + 2 * (i / 2) + k) = Cell{'Q', MakeAttr(12, 0, true)};
        }
      }
      image.SetCursor(24, 55);
      term.Feed(renderer.Update(image, {25, 80}, 1, Blink::kBlank));
      const std::string leave = renderer.LeaveBytes(image);
      EXPECT_LE(leave.size(), Renderer::kLeaveBytesRoom);
      term.Feed("\x1b[5;5H\x1b[1;7;44mjunk\x1b[3");  // an update cut short
      term.Feed("\x18\x1b[?2026l");                  // CAN, the end of the update
      term.Feed(leave);
      EXPECT_EQ(term.cursor_row(), 25) << "column 1 of the row below the image's cursor";
      EXPECT_EQ(term.cursor_column(), 1);
      EXPECT_TRUE(term.cursor_visible());
      const test_support::TerminalScreen shown = term.Shown();
      EXPECT_TRUE(shown.pen.plain && shown.pen.foreground == -1 && shown.pen.background == -1)
          << "attributes reset";
      EXPECT_EQ(term.At(2, 2).character, c.blink_left ? U'Q' : U' ');
      EXPECT_EQ(term.At(2, 2).blink, c.blink_left);
    }
  }
}

TEST(RendererFidelity, CursorStandsWhereTheImageHasIt) {
  Renderer renderer({});
  test_support::VtermScreen term(25, 80);
  ScreenImage image;
  image.ShowCursor(true);
  image.SetCursor(7, 81);  // past the end of row 7: shown in column 80
  term.Feed(renderer.Update(image, {25, 80}));
  EXPECT_EQ(term.cursor_row(), 7);
  EXPECT_EQ(term.cursor_column(), 80);
  EXPECT_TRUE(term.cursor_visible());
  image.ShowCursor(false);
  term.Feed(renderer.Update(image, {25, 80}));
  EXPECT_FALSE(term.cursor_visible());
  // Someone else showed the cursor (a stop gives the terminal back): after
  // the redraw it is hidden again.
  term.Feed("\x1b[?25h\x1b[0m");
  renderer.Invalidate();
  term.Feed(renderer.Update(image, {25, 80}));
  EXPECT_FALSE(term.cursor_visible());
}

TEST(RendererFidelity, AsciiLookAlikesWhereTheLocaleIsNotUtf8) {
  Renderer renderer({ColourMode::kAnsi16, true});
  ScreenImage image;
  const std::uint8_t glyphs[] = {201, 205, 186, 219, 176, 130, 1};
  for (int i = 0; i < 7; ++i) image.At(1, i + 1) = Cell{glyphs[i], 0x0F};
  std::string update = renderer.Update(image, {25, 80});
  for (char c : update) EXPECT_LT(static_cast<unsigned char>(c), 0x80);
  EXPECT_NE(update.find("+-|##??"), std::string::npos);
}

TEST(RendererFidelity, NoControlByteFromImageContent) {
  Renderer renderer({});
  ScreenImage image;
  for (int g = 0; g < 256; ++g) {
    image.At(g / 80 + 1, g % 80 + 1) = Cell{static_cast<std::uint8_t>(g), 0x0F};
  }
  EXPECT_EQ(test_support::ForeignOutput(renderer.Update(image, {25, 80})), "");
}

}  // namespace
}  // namespace console
