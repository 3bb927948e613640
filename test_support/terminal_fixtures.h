// What a real terminal emulator (libvterm) shows of a scripted run, against
// the screen fixtures.
#pragma once

#include <cstddef>
#include <string>

#include "colour_modes.h"
#include "fake_device.h"
#include "fixtures.h"
#include "vterm_screen.h"

namespace test_support {

// After the first `writes` writes of an ended run, an 80x25 terminal shows
// the screen `name`: every cell's glyph, colours and blink, blanks included.
// After all of them the run has ended and blinking cells blink; before, the
// program waited, and they show in one phase of the console's own blink.
// The line end that may close a run (to column 1 of the next row, scrolling
// on the last) comes after the last screen and is left out.
inline void ExpectTerminalShows(const FakeDevice& device, std::size_t writes,
                                const std::string& name) {
  ASSERT_LE(writes, device.writes.size()) << name;
  VtermScreen term(25, 80);
  for (std::size_t i = 0; i < writes; ++i) {
    std::string_view write = device.writes[i];
    if (i + 1 == device.writes.size() && write.ends_with("\r\n")) write.remove_suffix(2);
    term.Feed(write);
  }
  if (writes == device.writes.size()) {
    ExpectFixtureFiles(ShownText(term), ShownLayers(term), name);
  } else {
    ExpectFixtureWhileWaiting({ShownText(term), ShownLayers(term)}, name);
  }
}

}  // namespace test_support
