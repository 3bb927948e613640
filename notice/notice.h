// The notice viewer: three stored full-screen pages, one key each.
#pragma once

#include "console/text_console.h"

namespace notice {

// The three pages in display order, complete and fixed before the program runs.
extern const console::ScreenPage BannerPage;
extern const console::ScreenPage MakerPage;
extern const console::ScreenPage OrderPage;

// Shows the pages in turn, waiting for one key after each.
void ShowPages(console::TextConsole& console);

}  // namespace notice
