/*
 * Runs ShowPages on a fake device and compares the screens it produced with the stored pages. A
 * test queues keys or events on the device, each with a delay after the one before, and RunNotice
 * then plays them through the program. The run returns the exit status, the timed screen updates
 * and the last screen, which Shows and RowText examine. Each run needs a new device, since its
 * queue, clock and writes belong to that run.
 */
#include <gtest/gtest.h>

#include "fixtures.h"
#include "notice.h"
#include "screen_text.h"
#include "scripted_run.h"

namespace notice {
namespace {

using test_support::FakeDevice;
using test_support::RowText;

// The cell at (row, column) of a stored page.
console::Cell PageCell(const console::ScreenPage& page, int row, int column) {
  const std::size_t at = console::PageOffset(row, column);
  return {page[at], page[at + 1]};
}

// A page as the image shows it.
bool Shows(const console::ScreenImage& image, const console::ScreenPage& page, int skip_row = 0) {
  for (int row = 1; row <= 25; ++row) {
    // The default of 0 skips nothing, as rows begin at 1.
    if (row == skip_row) continue;
    for (int column = 1; column <= 80; ++column) {
      // Glyph and attribute must both match, even on blanks, which is stricter than the layout
      // tests.
      if (image.At(row, column) != PageCell(page, row, column)) return false;
    }
  }
  return true;
}

// Uses the same rules and name as main, so the tests run under the program's own settings.
test_support::ScriptedRun RunNotice(FakeDevice& device) {
  return test_support::RunScripted(device, console::kNoticeRules, ShowPages, "NOTICE");
}

TEST(ShowPages, ThreePagesOneKeyEachThenPageThreeStays) {
  FakeDevice device;
  device.Type("a", 1000).Type("b", 1000).Type("c", 1000);
  test_support::ScriptedRun run = RunNotice(device);
  EXPECT_EQ(run.status, 0);
  // Has to stop the test on failure, because the lines below index updates up to 3.
  ASSERT_EQ(run.updates.size(), 5u) << "one update per page, page 2's blink, then the end";
  // Row 25 is left out: its prompt is printed over the page and is not in BannerPage.
  EXPECT_TRUE(Shows(run.updates[0].image, BannerPage, 25));
  EXPECT_EQ(RowText(run.updates[0].image, 25), std::string(29, ' ') + "Press Any Key To Continue");
  EXPECT_EQ(run.updates[0].image.At(25, 30).attr, 0x0F);
  // The white of the prompt reaches only its own characters; this cell keeps the page's light
  // grey.
  EXPECT_EQ(run.updates[0].image.At(25, 56), (console::Cell{32, 0x07})) << "nothing else on row 25";
  EXPECT_TRUE(Shows(run.updates[1].image, MakerPage));
  EXPECT_TRUE(Shows(run.updates[2].image, MakerPage)) << "its name blinks";
  EXPECT_TRUE(Shows(run.updates[3].image, OrderPage));
  EXPECT_TRUE(Shows(run.last, OrderPage)) << "page 3 stays after the end";
  // Update 2 is the blink of page 2, so page 3 is found at index 3.
  const std::size_t page_updates[] = {0, 1, 3};
  for (int page = 1; page <= 3; ++page) {  // the files the end-to-end test compares against
    const auto& image = run.updates[page_updates[page - 1]].image;
    test_support::ExpectFixture(image, "page" + std::to_string(page));
  }
  std::vector<std::int64_t> times;
  for (const auto& update : run.updates) {
    EXPECT_EQ(update.image.row(), 25);
    // The prompt's 25 characters from column 30 leave the cursor at 55, and writing the later
    // pages does not move it.
    EXPECT_EQ(update.image.column(), 55);
    EXPECT_TRUE(update.image.cursor_visible());
    times.push_back(update.ms);
  }
  // The delays add up to keys at 1000, 2000 and 3000; 1500 is the blink, half a second after page
  // 2 appears.
  EXPECT_EQ(times, (std::vector<std::int64_t>{0, 1000, 1500, 2000, 3000}));
  EXPECT_EQ(device.writes.size(), 5u);
}

// Arrow and Alt keys each satisfy two ReadKey calls, so one of them on page 1 passes page 2
// without showing it.
TEST(ShowPages, Keys) {
  struct Case {
    const char* label;
    std::vector<std::pair<std::int64_t, std::string>> keys;  // (after ms, bytes)
    std::vector<int> pages_shown;                            // 1, 2, 3 in update order
    std::int64_t ends_at;
  };
  const Case cases[] = {
      {"an arrow on page 1 brings up page 3 at once and waits",
       {{1000, "\x1b[A"}, {1000, "k"}},
       {1, 3},
       2000},
      {"an arrow on page 2 ends the program", {{1000, "k"}, {1000, "\x1b[B"}}, {1, 2}, 2000},
      {"an arrow on page 3 ends it like any key",
       {{1000, "k"}, {1000, "k"}, {1000, "\x1bOP"}},
       {1, 2, 3},
       3000},
      {"an Alt key counts twice", {{1000, "\x1bq"}, {1000, "k"}}, {1, 3}, 2000},
      {"three keys typed ahead run through", {{0, "abc"}}, {1}, 0},
      {"Ctrl+C moves on one page",
       {{1000, "\x03"}, {1000, "\x03"}, {1000, "\x03"}},
       {1, 2, 3},
       3000},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeDevice device;
    for (auto& [after, bytes] : c.keys) device.Type(bytes, after);
    test_support::ScriptedRun run = RunNotice(device);
    EXPECT_EQ(run.status, 0);
    std::vector<int> pages;  // page 2's blink updates it again: counted once
    // The last update is left out, as it belongs to the end of the run. That is why an arrow on
    // page 2 expects {1, 2}: page 3 appears only in the final screen, checked below.
    for (std::size_t i = 0; i + 1 < run.updates.size(); ++i) {
      const auto& image = run.updates[i].image;
      // An image matching no page gives 0, which no expected list contains.
      const int page = Shows(image, BannerPage, 25) ? 1
                       : Shows(image, MakerPage)    ? 2
                       : Shows(image, OrderPage)    ? 3
                                                    : 0;
      if (pages.empty() || pages.back() != page) pages.push_back(page);
    }
    EXPECT_EQ(pages, c.pages_shown);
    EXPECT_TRUE(Shows(run.last, OrderPage));
    EXPECT_EQ(device.NowMs(), c.ends_at);
  }
}

TEST(ShowPages, CtrlBreakOnEachPage) {
  const console::ScreenPage* pages[] = {&BannerPage, &MakerPage, &OrderPage};
  const char* breaks[] = {"\x1c", "signal"};
  for (int page = 0; page < 3; ++page) {
    for (const char* how : breaks) {
      SCOPED_TRACE("page " + std::to_string(page + 1) + " by " + how);
      FakeDevice device;
      for (int i = 0; i < page; ++i) device.Type("k", 1000);
      // Compared as a string, since == on two char pointers would compare addresses.
      if (std::string(how) == "signal") {
        device.Event({console::DeviceEvent::Kind::kBreak, {}, 0}, 1000);
      } else {
        device.Type("zz" + std::string(how), 1000);  // typed-ahead keys are emptied
      }
      test_support::ScriptedRun run = RunNotice(device);
      EXPECT_EQ(run.status, 255);
      // The page scrolled up one row: its row 1 is gone.
      const console::ScreenPage& shown = *pages[page];
      // Screen row 1 must equal page row 2, and so on to screen row 23 and page row 24.
      for (int row = 1; row <= 23; ++row) {
        for (int column = 1; column <= 80; ++column) {
          ASSERT_EQ(run.last.At(row, column), PageCell(shown, row + 1, column))
              << row << "," << column;
        }
      }
      // The mark was printed at the cursor, row 25 column 55, and moved up with the scroll.
      EXPECT_EQ(run.last.At(24, 55), (console::Cell{'^', 0x0F}));
      EXPECT_EQ(run.last.At(24, 56), (console::Cell{'C', 0x0F}));
      EXPECT_EQ(RowText(run.last, 25), "");
      // The white comes from the SetColour at the start of ShowPages, not from the page's grey
      // blanks.
      EXPECT_EQ(run.last.At(25, 1).attr, 0x0F) << "the freed row in white on black";
      EXPECT_EQ(run.last.row(), 25);
      EXPECT_EQ(run.last.column(), 1);
    }
  }
}

}  // namespace
}  // namespace notice
