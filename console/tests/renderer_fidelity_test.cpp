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

void ExpectShows(const testing_support::VtermScreen& term, const ScreenImage& image,
                 TerminalSize size) {
  EXPECT_EQ(testing_support::Differences(term, image, size), "");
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
  for (const auto& mode : testing_support::kColourModes) {
    SCOPED_TRACE(mode.label);
    std::mt19937 rng(7);
    for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{30, 100}}) {
      Renderer renderer(mode.options);
      testing_support::VtermScreen term(size.rows, size.columns);
      term.Feed("\x1b[1;1H\x1b[44mjunk that was on the terminal before");
      ScreenImage image;
      Randomise(image, rng, 2000);
      for (int step = 0; step < 40; ++step) {
        term.Feed(renderer.Update(image, size));
        ExpectShows(term, image, size);
        Randomise(image, rng, step % 3 == 0 ? 1 : 40);
      }
    }
  }
}

TEST(RendererFidelity, UnchangedImageWritesNothing) {
  for (const auto& mode : testing_support::kColourModes) {
    Renderer renderer(mode.options);
    ScreenImage image;
    EXPECT_FALSE(renderer.Update(image, {25, 80}).empty());
    EXPECT_EQ(renderer.Update(image, {25, 80}), "") << mode.label;
  }
}

TEST(RendererFidelity, UpdateIsSynchronizedAndSendsOnlyTheChange) {
  Renderer renderer({});
  ScreenImage image;
  renderer.Update(image, {25, 80});
  image.At(10, 20) = Cell{'A', MakeAttr(14, 0, false)};
  std::string update = renderer.Update(image, {25, 80});
  // The background is black already: only the foreground changes.
  EXPECT_EQ(update, "\x1b[?2026h\x1b[10;20H\x1b[93mA\x1b[?2026l");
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

TEST(RendererFidelity, CursorStandsWhereTheImageHasIt) {
  Renderer renderer({});
  testing_support::VtermScreen term(25, 80);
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
  EXPECT_EQ(testing_support::ForeignOutput(renderer.Update(image, {25, 80})), "");
  EXPECT_NE(testing_support::ForeignOutput("a\x1b]0;title\x07"), "") << "the check itself";
  EXPECT_NE(testing_support::ForeignOutput("\x01"), "");
  EXPECT_NE(testing_support::ForeignOutput("\xc2\x9b"), "");
}

}  // namespace
}  // namespace console
