// The talking board: its main routine and the procedures it calls. All of
// them draw and read through the one console they are given.
#pragma once

#include <cstdint>

#include "console/text_console.h"

namespace velmor {

// The colours the screens are drawn in, by their names in the palette.
using enum console::Colour;

// Every text of the screens is printed at its place, then a line end.
using console::PrintAt;
using enum console::AfterText;

// The main routine: seeds the random source, shows the title once, then
// runs turns until the reply is not "Y" or "y", and says farewell.
void VelmorMain(console::TextConsole& console);

void ShowTitle(console::TextConsole& console);
void AskQuestion(console::TextConsole& console);
void GlideToYes(console::TextConsole& console);
void GlideToNo(console::TextConsole& console);

// Waits until the clock has moved on by more than `seconds`.
void Pause(console::TextConsole& console, std::int16_t seconds);

}  // namespace velmor
