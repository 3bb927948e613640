// Every write of a scripted run, fed into a terminal emulator and held
// against its floor (floor.h): what a program sends beside the fewest bytes
// that could show the same.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

#include "scripted_run.h"

namespace test_support {

struct UpdateAgainstFloor {
  std::int64_t ms;             // virtual time of the write
  std::size_t bytes;           // what the program sent
  std::size_t floor;           // the fewest that bring the terminal to what it then showed
  std::string wrong;           // where the terminal does not show the image; empty when it does
  console::ScreenImage shown;  // the image as the terminal showed it: blink phase, view
};

// The writes of a finished run on a terminal of `size` (80x25, or 80x24 for
// the view of 24 rows). After each write but the last the terminal must show
// the image with its blinking cells in one phase; after the last, blinking.
std::vector<UpdateAgainstFloor> UpdatesAgainstFloor(const FakeDevice& device,
                                                    const ScriptedRun& recording,
                                                    console::TerminalSize size,
                                                    console::ColourMode colour);

}  // namespace test_support
