/*
 * Runs a program body on the fake device with the write hook wrapped, so that each write made
 * during the body records the time and the image.
 */
#include "scripted_run.h"

#include <utility>

namespace test_support {

ScriptedRun RunScripted(FakeDevice& device, const console::ConsoleRules& rules,
                        const console::ProgramBody& body, const char* module,
                        const console::RenderOptions& options) {
  ScriptedRun run;
  std::function<void()> test_hook = std::move(device.on_write);
  run.status = console::RunOnDevice(
      device, rules, module, options,
      [&](console::TextConsole& c) {
        device.on_write = [&] {
          run.updates.push_back({device.NowMs(), c.Image()});
          if (test_hook) test_hook();
        };
        body(c);
      },
      [&run](const console::TextConsole& c) { run.last = c.Image(); });
  // The wrapper refers to locals of this call, so the device gets the test's hook back before they
  // go.
  device.on_write = std::move(test_hook);
  return run;
}

}  // namespace test_support
