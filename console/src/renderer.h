// Turns the screen image into the bytes that bring a terminal up to date.
// It remembers what the terminal shows (cells, attributes, cursor) and sends
// only what changed, as one synchronized update.
#pragma once

#include <array>
#include <string>

#include "console/text_console.h"
#include "screen_image.h"

namespace console {

class Renderer {
 public:
  explicit Renderer(const RenderOptions& options) : options_(options) {}

  // The update from what the terminal shows to `image` on a terminal of
  // `size`; empty when nothing changed. The image stands at the top-left,
  // black around it.
  std::string Update(const ScreenImage& image, TerminalSize size);

  // A full drawing of a short notice that the terminal is too small.
  std::string SizeNotice(TerminalSize size);

  // The terminal's content and cursor are unknown (after a resize, or a stop
  // during which others used it): the next update redraws everything.
  void Invalidate() {
    known_ = false;
    cursor_shown_ = -1;
  }

  // The last bytes of a run: attributes reset and the cursor shown where the image has it.
  std::string Leave(const ScreenImage& image);

 private:
  // The SGR state the terminal is in, as far as it is known.
  struct Pen {
    bool known = false;
    int foreground = 0;
    int background = 0;
    bool blink = false;
  };

  void AppendCell(std::string& out, Pen& pen, Cell cell) const;
  void AppendPen(std::string& out, Pen& pen, Cell cell) const;
  void AppendColour(std::string& out, int colour, bool background) const;
  void AppendBlanks(std::string& out, int count);
  void MoveTo(std::string& out, int row, int column, const ScreenImage& image);
  void Redraw(std::string& out, const ScreenImage& image, TerminalSize size);
  void PlaceCursor(std::string& out, const ScreenImage& image);

  RenderOptions options_;
  bool known_ = false;  // the terminal shows front_
  std::array<Cell, kRows * kColumns> front_{};
  Pen pen_;
  // The terminal's cursor, 0 when unknown (after a glyph in its last column).
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  int cursor_shown_ = -1;  // -1 unknown, else 0 or 1
  int columns_ = kColumns;
};

}  // namespace console
