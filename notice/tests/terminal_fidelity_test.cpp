// notice's pages as a real terminal emulator shows them from the bytes the
// program sent, in both colour modes: each fixture, every cell's glyph,
// colours and blink (page 2's blinking name, and the steady blanks after it).
#include <gtest/gtest.h>

#include <vector>

#include "notice.h"
#include "scripted_run.h"
#include "terminal_fixtures.h"
#include "terminal_output.h"

namespace notice {
namespace {

using test_support::FakeDevice;

// The write that first showed the page brought up at `ms`.
std::size_t FirstWriteAt(const FakeDevice& device, std::int64_t ms) {
  std::size_t i = 0;
  while (i < device.write_times.size() && device.write_times[i] < ms) ++i;
  return i;
}

TEST(TerminalShows, EveryPageInBothColourModes) {
  for (const auto& mode : test_support::kColourModes) {
    SCOPED_TRACE(mode.label);
    FakeDevice device;
    device.Type("a", 1000).Type("b", 1000).Type("c", 1000);
    test_support::RunScripted(device, console::kNoticeRules, ShowPages, "NOTICE", mode.options);
    for (int page = 1; page <= 3; ++page) {
      test_support::ExpectTerminalShows(device, FirstWriteAt(device, (page - 1) * 1000) + 1,
                                        "page" + std::to_string(page));
    }
    test_support::ExpectTerminalShows(device, device.writes.size(), "page3");  // it stays
  }
}

// Page 2's blinking name, in every terminal: while the page waits, the
// console itself shows it and hides it every half second, without the
// terminal's blink; a run that ends there leaves it to the terminal's blink.
TEST(TerminalShows, PageTwoBlinksWhileItWaitsAndIsLeftBlinkingAtTheEnd) {
  for (const auto& mode : test_support::kColourModes) {
    SCOPED_TRACE(mode.label);
    FakeDevice device;
    device.Type("a", 1000).Event({console::DeviceEvent::Kind::kTerminate, {}, 15}, 1700);
    auto run =
        test_support::RunScripted(device, console::kNoticeRules, ShowPages, "NOTICE", mode.options);
    EXPECT_EQ(run.status, 128 + 15);
    ASSERT_EQ(device.write_times, (std::vector<std::int64_t>{0, 1000, 1500, 2000, 2500, 2700}));
    const test_support::FixtureScreen fixture{test_support::Fixture("page2.txt"),
                                              test_support::Fixture("page2.colours")};
    test_support::VtermScreen term(25, 80);
    term.Feed(device.writes[0]);
    for (std::size_t i = 1; i + 1 < device.writes.size(); ++i) {
      SCOPED_TRACE("write at " + std::to_string(device.write_times[i]) + " ms");
      term.Feed(device.writes[i]);
      const bool hidden = i % 2 == 0;
      EXPECT_EQ(test_support::FixtureScreen(
                    {test_support::ShownText(term), test_support::ShownLayers(term)}),
                test_support::WhileWaiting(fixture, hidden));
      EXPECT_FALSE(test_support::SetsBlink(device.writes[i]));
      if (i > 1) {
        EXPECT_LE(device.writes[i].size(), 64u) << "a small write";
      }
    }
    test_support::ExpectTerminalShows(device, device.writes.size(), "page2");
  }
}

}  // namespace
}  // namespace notice
