// The console's side of the web page: a device that takes cells is handed
// the screen image itself at every update and at the end, never bytes; its
// blinking cells in the console's own phases while the program runs, left to
// the device at the end; the bell with the update that rings it. The device
// is the tests' fake one, switched to take cells.
#include <gtest/gtest.h>

#include <cstdint>
#include <string>
#include <utility>
#include <vector>

#include "console/device.h"
#include "console/text_console.h"
#include "fake_device.h"
#include "notice.h"
#include "screen_image.h"
#include "velmor.h"

namespace {

using console::ScreenCells;

// The image's cells as a device that takes cells gets them.
console::ScreenPage PageOf(const console::TextConsole& console) {
  console::ScreenPage page{};
  const auto& image = console.Image();
  for (int row = 1; row <= console::kRows; ++row) {
    for (int column = 1; column <= console::kColumns; ++column) {
      page[console::PageOffset(row, column)] = image.At(row, column).glyph;
      page[console::PageOffset(row, column) + 1] = image.At(row, column).attr;
    }
  }
  return page;
}

TEST(CellsDevice, NoticeIsShownAsCellsAndItsNameBlinksInTheConsolesPhases) {
  test_support::FakeDevice device;
  device.SetTakesCells(true);
  device.Type("x", 100).Type("x", 2600).Type("x", 100);
  console::ScreenPage last{};
  const int status =
      console::RunOnDevice(device, console::kNoticeRules, "NOTICE", {}, notice::ShowPages,
                           [&](const console::TextConsole& console) { last = PageOf(console); });
  EXPECT_EQ(status, 0);
  EXPECT_EQ(device.output, "") << "a device that takes cells got bytes";
  ASSERT_FALSE(device.shown.empty());

  // Page 1: the banner, its prompt's cursor shown on row 25.
  const ScreenCells& first = device.shown.front().cells;
  EXPECT_EQ(std::vector(first.page.begin(), first.page.begin() + 160),
            std::vector(notice::BannerPage.begin(), notice::BannerPage.begin() + 160));
  EXPECT_TRUE(first.cursor_visible);
  EXPECT_EQ(first.cursor_row, 25);

  // Page 2: glyph and blank in turn, every 500 ms from its first showing.
  std::vector<std::pair<std::int64_t, ScreenCells::Blink>> phases;
  for (const auto& [at, cells] : device.shown) {
    if (cells.page == notice::MakerPage) phases.emplace_back(at, cells.blink);
  }
  ASSERT_EQ(phases.size(), 6U) << "page 2 stood 2.6 s: six phases";
  for (std::size_t i = 0; i < phases.size(); ++i) {
    SCOPED_TRACE("phase " + std::to_string(i));
    EXPECT_EQ(phases[i].first - phases[0].first, static_cast<std::int64_t>(500 * i));
    EXPECT_EQ(phases[i].second,
              i % 2 == 0 ? ScreenCells::Blink::kGlyph : ScreenCells::Blink::kBlank);
  }

  // The end: the last image, its blinking left to the device, the cursor shown.
  const ScreenCells& end = device.shown.back().cells;
  EXPECT_EQ(end.page, last);
  EXPECT_EQ(end.blink, ScreenCells::Blink::kDevice);
  EXPECT_TRUE(end.cursor_visible);
  EXPECT_FALSE(end.bell);
}

TEST(CellsDevice, BreakOnABlinkingPageEndsWithTheBlinkLeftToTheDevice) {
  test_support::FakeDevice device;
  device.SetTakesCells(true);
  device.Type("x", 100).Type("\x1c", 700);  // Ctrl+\ on page 2
  const int status =
      console::RunOnDevice(device, console::kNoticeRules, "NOTICE", {}, notice::ShowPages);
  EXPECT_EQ(status, 255);
  const ScreenCells& end = device.shown.back().cells;
  EXPECT_EQ(end.blink, ScreenCells::Blink::kDevice);
  EXPECT_EQ(end.page[console::PageOffset(end.cursor_row - 1, 55)], '^');
}

TEST(CellsDevice, ARefusedKeyRingsTheBellWithItsUpdateOnce) {
  test_support::FakeDevice device;
  device.SetTakesCells(true);
  // The title's key, then 256 characters: the last is refused.
  device.Type("x", 100).Type(std::string(256, 'a'), 100).Type("\x1c", 100).Type("x", 1000);
  console::RunOnDevice(device, console::kVelmorRules, "VELMOR", {}, velmor::VelmorMain);
  int bells = 0;
  for (const auto& shown : device.shown) bells += shown.cells.bell ? 1 : 0;
  EXPECT_EQ(bells, 1);
  EXPECT_EQ(device.output, "");
}

}  // namespace
