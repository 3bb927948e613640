// A program run on the scripted device: its exit status, the screen image
// at every write the terminal received, and the image at the end.
#pragma once

#include <cstdint>
#include <vector>

#include "console/text_console.h"
#include "fake_device.h"
#include "screen_image.h"

namespace test_support {

// The screen image as a write left it, and the virtual time of the write.
struct Snapshot {
  std::int64_t ms;
  console::ScreenImage image;
};

struct ScriptedRun {
  int status = -1;
  console::ScreenImage last;      // once the program has ended
  std::vector<Snapshot> updates;  // one for each write, in order
};

// Runs `body` on a console over `device` that keeps `rules`. A hook the test
// set on the device's writes is called as well.
ScriptedRun RunScripted(FakeDevice& device, const console::ConsoleRules& rules,
                        const console::ProgramBody& body, const char* module = "VELMOR",
                        const console::RenderOptions& options = {});

}  // namespace test_support
