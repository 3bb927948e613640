// The console on a POSIX terminal: the programs' mains run their bodies on
// the controlling terminal through this. The web edition has its own runner.
#pragma once

#include "console/text_console.h"

namespace console {

// Runs `body` on the controlling terminal and restores the terminal at every
// way out; returns the exit status. `name` prefixes a message on standard error.
int RunProgram(const char* name, const ConsoleRules& rules, const char* module,
               const ProgramBody& body);

}  // namespace console
