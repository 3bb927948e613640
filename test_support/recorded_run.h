// A program run on the scripted device, with the screen image at every
// update the terminal received.
#pragma once

#include <functional>
#include <vector>

#include "fake_device.h"
#include "screen_text.h"

namespace test_support {

struct Snapshot {
  std::int64_t ms;
  console::ScreenImage image;
};

struct Recording {
  int status;
  console::ScreenImage last;
  std::vector<Snapshot> updates;
};

// Replaces any `on_write` hook the device had. Snapshots come from writes alone, so a device that
// takes cells adds none through ShowCells.
inline Recording Record(FakeDevice& device, const std::function<void(console::TextConsole&)>& body,
                        const console::ConsoleRules& rules = console::kVelmorRules,
                        const char* module = "VELMOR", const console::RenderOptions& options = {}) {
  Recording recording;
  auto outcome = RunScripted(
      device, rules,
      [&](console::TextConsole& c) {
        // One snapshot for each Write, even when two leave the same image.
        device.on_write = [&] { recording.updates.push_back({device.NowMs(), c.Image()}); };
        body(c);
      },
      module, options);
  // The hook holds references to this call's locals, which would dangle on a later write to the
  // device.
  device.on_write = nullptr;
  recording.status = outcome.status;
  recording.last = outcome.image;
  return recording;
}

}  // namespace test_support
