// notice's pages as a real terminal emulator shows them from the bytes the
// program sent, in both colour modes: each fixture, every cell's glyph,
// colours and blink (page 2's blinking name, and the steady blanks after it).
#include <gtest/gtest.h>

#include "notice.h"
#include "recorded_run.h"
#include "terminal_fixtures.h"

namespace notice {
namespace {

TEST(TerminalShows, EveryPageInBothColourModes) {
  for (const auto& mode : testing_support::kColourModes) {
    SCOPED_TRACE(mode.label);
    testing_support::FakeDevice device;
    device.Type("a", 1000).Type("b", 1000).Type("c", 1000);
    testing_support::Record(device, ShowPages, console::Profile::kNotice, "NOTICE", mode.options);
    for (std::size_t page = 1; page <= 3; ++page) {
      testing_support::ExpectTerminalShows(device, page, "page" + std::to_string(page));
    }
  }
}

}  // namespace
}  // namespace notice
