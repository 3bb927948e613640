// Whole runs of both programs on the scripted device, the ones whose every
// update the tests hold against the floor and the bench measures.
#pragma once

#include <string>
#include <vector>

#include "scripted_run.h"

namespace test_support {

struct Session {
  std::string label;
  console::ConsoleRules rules;
  console::TimeOfDay start;     // the clock at start, which seeds velmor's answers
  void (*script)(FakeDevice&);  // what is typed, and when
  void (*body)(console::TextConsole&);
  const char* module;
};

// velmor: a turn to YES, "y", a turn to NO, "n" and the farewell; velmor
// broken off in its entry; notice's three pages; notice broken off on page
// 1 and on page 2.
const std::vector<Session>& Sessions();

// Runs `session` on `device` (already given its size) in `options`.
ScriptedRun RunSession(const Session& session, FakeDevice& device,
                       const console::RenderOptions& options);

}  // namespace test_support
