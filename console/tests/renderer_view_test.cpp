// What a terminal of another size than 80x25 shows: the view of 24 rows on a
// terminal one row short, and black around the image at any size, bounded
// in bytes however large a size the terminal claims.
#include <gtest/gtest.h>

#include <string>

#include "console/text_console.h"
#include "renderer.h"
#include "screen_image.h"
#include "scripted_run.h"
#include "terminal_output.h"
#include "vterm_screen.h"

namespace console {
namespace {

// An image whose every row reads differently, in changing colours.
ScreenImage Numbered() {
  ScreenImage image;
  for (int row = 1; row <= kRows; ++row) {
    const std::string text = "row " + std::to_string(row);
    for (int i = 0; i < static_cast<int>(text.size()); ++i) {
      image.At(row, 3 + i) = Cell{static_cast<std::uint8_t>(text[static_cast<std::size_t>(i)]),
                                  MakeAttr(row % 15 + 1, 0, false)};
    }
    image.At(row, 80) = Cell{219, MakeAttr(14, 0, row == 3)};
  }
  return image;
}

// The image as a terminal shows it from image row `top` on.
ScreenImage ViewFrom(const ScreenImage& image, int top) {
  ScreenImage view;
  for (int row = top; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      view.At(row - top + 1, column) = image.At(row, column);
    }
  }
  return view;
}

TEST(RendererView, OneRowShortShowsTheRowsFromTheFirstRowAsked) {
  struct Case {
    const char* label;
    TerminalSize size;
    int top;
  };
  const Case cases[] = {
      {"rows 1 to 24", {24, 80}, 1},
      {"rows 2 to 25", {24, 80}, 2},
      {"rows 2 to 25, wider terminal", {24, 100}, 2},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Renderer renderer({});
    test_support::VtermScreen term(c.size.rows, c.size.columns);
    ScreenImage image = Numbered();
    image.ShowCursor(true);
    image.SetCursor(c.top == 2 ? 25 : 24, 55);
    term.Feed(renderer.Update(image, c.size, c.top));
    EXPECT_EQ(test_support::Differences(term, ViewFrom(image, c.top), c.size), "");
    EXPECT_EQ(term.cursor_row(), 24);
    EXPECT_EQ(term.cursor_column(), 55);
    EXPECT_TRUE(term.cursor_visible());
    // Later changes land on the rows that show them.
    image.At(25, 10) = Cell{'X', 0x0C};
    image.At(2, 10) = Cell{'Y', 0x0A};
    term.Feed(renderer.Update(image, c.size, c.top));
    EXPECT_EQ(test_support::Differences(term, ViewFrom(image, c.top), c.size), "");
    // Switching the view redraws it whole.
    const int other = 3 - c.top;
    image.SetCursor(other == 2 ? 25 : 1, 1);
    term.Feed(renderer.Update(image, c.size, other));
    EXPECT_EQ(test_support::Differences(term, ViewFrom(image, other), c.size), "");
    // Growing to 25 rows shows everything.
    const TerminalSize full{25, c.size.columns};
    test_support::VtermScreen tall(full.rows, full.columns);
    renderer.Invalidate();
    tall.Feed(renderer.Update(image, full, other));
    EXPECT_EQ(test_support::Differences(tall, image, full), "");
  }
}

// A line end on the last text row scrolls the image: the terminal scrolls
// too, by a line feed on its bottom row or on the last row of a scroll
// region (where it has rows the image does not scroll), and only the new
// row is drawn, its surround included; the region is reset at once.
TEST(RendererView, AScrollOfTheImageIsSentAsAScrollOfTheTerminal) {
  struct Case {
    const char* label;
    TerminalSize size;
    int top;            // the first image row shown
    int last_text_row;  // the image's text rows are 1 to this
    const char* sends;  // and the scroll it is sent as
  };
  const Case cases[] = {
      {"80x25: a line feed on the bottom row", {25, 80}, 1, 25, "\n"},
      {"rows 1 to 24 scroll, row 25 stays", {25, 80}, 1, 24, "\x1b[;24r"},
      {"a taller terminal: a scroll region", {30, 100}, 1, 25, "\x1b[;25r"},
      {"a wider terminal: the new row's surround too", {25, 100}, 1, 25, "\n"},
      {"the view of 24 rows", {24, 80}, 2, 25, "\n"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Renderer renderer({});
    test_support::VtermScreen term(c.size.rows, c.size.columns);
    ScreenImage image = Numbered();
    image.SetTextRows(1, c.last_text_row);
    term.Feed(renderer.Update(image, c.size, c.top));
    image.SetCursor(c.last_text_row, 1);
    image.LineEnd();
    const std::string bytes = renderer.Update(image, c.size, c.top);
    term.Feed(bytes);
    EXPECT_EQ(test_support::Differences(term, ViewFrom(image, c.top), c.size), "");
    EXPECT_NE(bytes.find(c.sends), std::string::npos);
    EXPECT_LE(bytes.size(), 160u) << "the new row, not a redraw";
    const bool region = std::string(c.sends).find('r') != std::string::npos;
    EXPECT_EQ(renderer.LeaveBytes(image).rfind("\x1b[r", 0) == 0, region)
        << "the signal handlers' copy resets a region the update may leave set";
    if (c.size.rows > c.last_text_row) {  // the whole screen scrolls again
      term.Feed("\x1b[" + std::to_string(c.last_text_row) + "H\n");
      EXPECT_EQ(term.cursor_row(), c.last_text_row + 1);
    }
  }
}

TEST(RendererView, ACursorOutsideTheViewIsHidden) {
  Renderer renderer({});
  test_support::VtermScreen term(24, 80);
  ScreenImage image;
  image.ShowCursor(true);
  image.SetCursor(25, 1);
  term.Feed(renderer.Update(image, {24, 80}, 1));
  EXPECT_FALSE(term.cursor_visible());
}

TEST(RendererView, BlackAroundTheImageAtAnySizeInBoundedBytes) {
  struct Case {
    const char* label;
    TerminalSize size;
    bool emulate;  // small enough to check in the emulator too
  };
  const Case cases[] = {
      {"written surround", {60, 200}, true},
      {"erased surround", {1100, 1000}, true},
      {"one row short, very wide", {24, 65535}, false},
      {"10000x10000", {10000, 10000}, false},
      {"65535x65535", {65535, 65535}, false},
  };
  const ScreenImage image = Numbered();
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Renderer renderer({});
    const std::string bytes = renderer.Update(image, c.size, 1);
    const std::int64_t cells = static_cast<std::int64_t>(c.size.rows) * c.size.columns;
    EXPECT_LE(bytes.size(), std::min<std::int64_t>(cells, Renderer::kWrittenSurroundCells) + 64000);
    EXPECT_EQ(test_support::ForeignOutput(bytes), "") << "only the renderer's own sequences";
    if (c.emulate) {
      test_support::VtermScreen term(c.size.rows, c.size.columns);
      term.Feed("\x1b[44m\x1b[2J\x1b[5;90Hjunk");
      term.Feed(bytes);
      EXPECT_EQ(test_support::Differences(term, image, c.size), "");
    }
  }
}

TEST(RendererView, SizeNoticeBoundedInBytes) {
  for (TerminalSize size : {TerminalSize{20, 65535}, TerminalSize{65535, 79}}) {
    Renderer renderer({});
    const std::string bytes = renderer.SizeNotice(size);
    EXPECT_LE(bytes.size(), 64000u) << size.rows << "x" << size.columns;
    EXPECT_EQ(test_support::ForeignOutput(bytes), "") << size.rows << "x" << size.columns;
    EXPECT_NE(bytes.find("It is " + std::to_string(size.columns) + "x" + std::to_string(size.rows)),
              std::string::npos);
    // An end meanwhile leaves the notice as it is: no blinking cell of the image over it.
    EXPECT_FALSE(test_support::SetsBlink(renderer.LeaveBytes(Numbered())));
  }
}

// A whole console on a terminal one row short: the view follows the cursor
// at key waits and stays put through timed waits.
TEST(ConsoleView, KeyWaitsChooseTheViewTimedWaitsKeepIt) {
  test_support::FakeDevice device;
  device.SetSize({24, 80});
  test_support::VtermScreen term(24, 80);
  device.on_write = [&] { term.Feed(device.writes.back()); };
  device.Type("a", 100).Type("b", 3000);
  std::string seen;
  test_support::RunScripted(device, kNoticeRules, [&](TextConsole& c) {
    c.SetColour(15, 0);
    c.ClearScreen();
    c.MoveCursor(1, 1);
    c.PrintText("top row");
    c.MoveCursor(25, 30);
    c.PrintText("bottom row");
    c.ReadKey();  // cursor on row 25: rows 2 to 25
    EXPECT_EQ(term.At(24, 30).character, U'b');
    EXPECT_EQ(term.cursor_row(), 24);
    EXPECT_EQ(term.cursor_column(), 40);
    c.MoveCursor(1, 1);
    c.Sleep(1000);  // a timed wait keeps the view
    EXPECT_EQ(term.At(24, 30).character, U'b');
    EXPECT_FALSE(term.cursor_visible()) << "row 1 is not on the terminal";
    c.ReadKey();  // cursor on row 1: rows 1 to 24
    EXPECT_EQ(term.At(1, 1).character, U't');
    EXPECT_EQ(term.cursor_row(), 1);
    EXPECT_TRUE(term.cursor_visible());
  });
}

}  // namespace
}  // namespace console
