/*
 * Hands VelmorMain to RunProgram and exits with its status.
 */
#include "console/posix_terminal.h"
#include "velmor.h"

int main() {
  return console::RunProgram("velmor", console::kVelmorRules, "VELMOR", velmor::VelmorMain);
}
