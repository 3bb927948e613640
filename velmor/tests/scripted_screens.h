// The scripted runs that draw velmor's fixture screens, shared by the tests
// of the image and the tests of what a terminal shows.
#pragma once

#include "scripted_run.h"
#include "velmor.h"

namespace velmor {

// The question of the question and verdict fixtures.
inline constexpr char kFixtureQuestion[] = "Will it rain?\r";

// The title screen; update 0 shows it waiting for its key.
inline test_support::ScriptedRun RunTitle(test_support::FakeDevice& device,
                                          const console::RenderOptions& options = {}) {
  device.Type("k", 100);
  return test_support::RunScripted(device, console::kVelmorRules, ShowTitle, "VELMOR", options);
}

// The question screen as the first turn draws it; the entry is what the
// device was scripted to type.
inline test_support::ScriptedRun RunQuestion(test_support::FakeDevice& device,
                                             const console::RenderOptions& options = {}) {
  return test_support::RunScripted(
      device, console::kVelmorRules,
      [](console::TextConsole& c) {
        c.SetTextRows(1, 25);
        AskQuestion(c);
      },
      "VELMOR", options);
}

// A turn to the reply prompt, its glide to YES or to NO; the last image
// shows the verdict and the prompt.
inline test_support::ScriptedRun RunVerdict(test_support::FakeDevice& device, bool yes,
                                            const console::RenderOptions& options = {}) {
  device.Type(kFixtureQuestion);
  return test_support::RunScripted(
      device, console::kVelmorRules,
      [yes](console::TextConsole& c) {
        c.SetTextRows(1, 25);
        AskQuestion(c);
        (yes ? GlideToYes : GlideToNo)(c);
        c.MoveCursor(20, 1);
        c.PrintLine(yes ? "THE ANSWER IS YES!!!" : "THE ANSWER IS NO!!!");
        c.PrintLine("Do you want to ask another question? ");
      },
      "VELMOR", options);
}

}  // namespace velmor
