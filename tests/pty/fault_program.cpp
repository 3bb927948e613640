// A program that faults through the console library, as velmor would if it
// passed an argument out of range.
#include "console/posix_terminal.h"

int main() {
  return console::RunProgram("fault_program", console::kVelmorRules, "VELMOR",
                             [](console::TextConsole& c) {
                               c.SetTextRows(1, 25);
                               c.SetColour(14, 0);
                               c.ClearScreen();
                               c.PrintLine("about to fault");
                               c.SetColour(99, 0);
                             });
}
