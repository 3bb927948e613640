// velmor's screens as a real terminal emulator shows them from the bytes the
// program sent, in both colour modes: each fixture, every cell's glyph,
// colours and blink.
#include <gtest/gtest.h>

#include "scripted_screens.h"
#include "terminal_fixtures.h"

namespace velmor {
namespace {

using test_support::ExpectTerminalShows;
using test_support::FakeDevice;

TEST(TerminalShows, EveryFixtureScreenInBothColourModes) {
  for (const auto& mode : test_support::kColourModes) {
    SCOPED_TRACE(mode.label);
    {
      FakeDevice device;
      RunTitle(device, mode.options);
      ExpectTerminalShows(device, 1, "title");
    }
    {
      FakeDevice device;
      device.Type(kFixtureQuestion, 100);
      RunQuestion(device, mode.options);
      ExpectTerminalShows(device, 2, "question");
    }
    for (const bool yes : {true, false}) {
      FakeDevice device;
      RunVerdict(device, yes, mode.options);
      ExpectTerminalShows(device, device.writes.size(), yes ? "verdict_yes" : "verdict_no");
    }
  }
}

}  // namespace
}  // namespace velmor
