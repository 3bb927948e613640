// The terminal as a view of the screen image. It knows the terminal's size,
// asks once for 80x25 where it is smaller, and shows only a notice of the
// size needed while it is too small even for 24 rows; a terminal one row
// short shows the 24 rows around the cursor. Terminals disagree on blink, so
// it blinks cells itself while the program waits. Every update the terminal
// receives, the last one included, goes out here; a device that takes cells
// (the web page) is handed the image itself instead.
#pragma once

#include <cstdint>
#include <optional>
#include <string>

#include "console/device.h"
#include "console/render_options.h"
#include "renderer.h"
#include "screen_image.h"

namespace console {

class View {
 public:
  static constexpr std::int64_t kBlinkHalfMs = 500;  // each phase of a blinking cell

  View(Device& device, const RenderOptions& options) : device_(device), renderer_(options) {}

  // Too small even for the view of 24 rows: only the size notice shows.
  bool TooSmall();

  // At a key wait, a terminal one row short shows the rows around the
  // cursor: rows 2 to 25 when it is on row 25, else rows 1 to 24.
  void FollowCursor(const ScreenImage& image) { top_ = image.row() == kRows ? 2 : 1; }

  // The bell rings with the next update.
  void RingBell() { bell_ = true; }

  // When the blinking cells in view change phase next; none while no
  // blinking cell is in view.
  std::optional<std::int64_t> NextBlink() const;

  // Brings the terminal up to date with `image`, blinking cells in their
  // phase of now; sends nothing where nothing looks different.
  void Present(const ScreenImage& image);

  // The terminal changed size, or what it shows is unknown: it is asked
  // its size again and drawn anew.
  void Redraw(const ScreenImage& image);

  // The last update, in view of the cursor the shell continues from, with
  // the blinking cells left to the terminal's own blink, and the bytes that
  // end the run.
  void Finish(const ScreenImage& image);

 private:
  TerminalSize Size();
  Blink BlinkNow(const ScreenImage& image);
  // The update that brings the terminal up to date with `image`, or, while
  // it is too small, shows how large it must be.
  std::string Frame(const ScreenImage& image, Blink blink);

  Device& device_;
  Renderer renderer_;
  std::optional<TerminalSize> size_;  // none until asked, and again after a resize
  bool showing_size_notice_ = false;
  bool asked_to_resize_ = false;
  bool bell_ = false;
  int top_ = 1;  // on a terminal one row short: the first image row shown
  // From when a blinking cell came into view (-1: none in view), their glyph
  // and a blank take turns.
  std::int64_t blink_since_ = -1;
};

}  // namespace console
