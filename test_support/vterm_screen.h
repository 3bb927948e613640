// A real terminal emulator (libvterm) fed with what a program wrote, read
// back as cells to compare with the screen image.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "console/device.h"
#include "floor.h"
#include "screen_image.h"

struct VTerm;
struct VTermScreen;

namespace test_support {

struct EmulatedCell {
  char32_t character;  // 0 for an empty cell
  std::uint32_t foreground_rgb;
  std::uint32_t background_rgb;
  bool blink;
};

class VtermScreen {
 public:
  VtermScreen(int rows, int columns);
  ~VtermScreen();
  VtermScreen(const VtermScreen&) = delete;
  VtermScreen& operator=(const VtermScreen&) = delete;

  void Feed(std::string_view bytes);
  EmulatedCell At(int row, int column) const;  // counted from 1
  int cursor_row() const;
  int cursor_column() const;
  bool cursor_visible() const { return cursor_visible_; }
  // Whether the last thing that touched the cursor was a glyph written in
  // the last column, so that the cursor waits there to wrap.
  bool cursor_pending() const { return cursor_pending_; }

  // The whole screen, the cursor and the pen, as the floor takes them.
  TerminalScreen Shown() const;

 private:
  VTerm* vt_;
  VTermScreen* screen_;
  int columns_;
  bool cursor_visible_ = true;
  bool cursor_pending_ = false;
};

// Where the emulator's screen differs from the image (black beyond it), up
// to `limit` cells described; empty when it shows the image exactly: the
// glyph, foreground, background and blink of every cell. A blank's
// foreground cannot be seen, so it is not compared, and a blank shows steady
// whatever its blink bit says (some terminals show blink as a bright background).
std::string Differences(const VtermScreen& term, const console::ScreenImage& image,
                        console::TerminalSize size, int limit = 5);

// The same for a terminal that shows the image while the program waits, its
// blinking cells steady, all with their glyph or all as blanks, or once it
// has `ended`, blinking; one row short, it may show the image from row 1 or
// 2 on. `shown`, if given, gets the image as the terminal showed it.
std::string ShownDifferences(const VtermScreen& term, const console::ScreenImage& image,
                             console::TerminalSize size, bool ended,
                             console::ScreenImage* shown = nullptr, int limit = 5);

// The emulator's top-left 80x25 cells in the form of the screen fixtures:
// the text of each row (as ScreenText gives it) and the attribute layers
// (as AttributeLayers), blanks' blink as shown.
std::string ShownText(const VtermScreen& term);
std::string ShownLayers(const VtermScreen& term);

}  // namespace test_support
