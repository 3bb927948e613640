// Turns the screen image into the bytes that bring a terminal up to date.
// It remembers what the terminal shows (cells, attributes, cursor) and sends
// only what changed, as one synchronized update.
#pragma once

#include <array>
#include <cstdint>
#include <string>

#include "console/text_console.h"
#include "screen_image.h"

namespace console {

// How the cells that blink are drawn: the console blinks them itself while
// the program waits, and leaves them to the terminal's own blink at the end.
enum class Blink {
  kGlyph,      // their glyph, steady
  kBlank,      // a blank in their background
  kAttribute,  // their glyph with the terminal's blink attribute (SGR 5)
};

class Renderer {
 public:
  explicit Renderer(const RenderOptions& options) : options_(options) {}

  // The update from what the terminal shows to `image` on a terminal of
  // `size`; empty when nothing changed. The image stands at the top-left,
  // black around it. A terminal one row short shows the image's rows from
  // `first_row` (1 or 2) on. Blinking cells are drawn as `blink` says.
  std::string Update(const ScreenImage& image, TerminalSize size, int first_row = 1,
                     Blink blink = Blink::kAttribute);

  // A full drawing of a short notice that the terminal is too small.
  std::string SizeNotice(TerminalSize size);

  // Terminals up to this many cells get their black surround as blanks
  // written out, which every terminal shows black. Beyond it (no real
  // terminal is that large) the surround is erased in black instead, so that
  // a claimed size costs nothing per cell.
  static constexpr std::int64_t kWrittenSurroundCells = 1 << 20;

  // The terminal's content and cursor are unknown (after a resize, or a stop
  // during which others used it): the next update redraws everything.
  void Invalidate() {
    known_ = false;
    cursor_shown_ = -1;
  }

  // The last bytes of a run: attributes reset and the cursor shown where the image has it.
  std::string Leave(const ScreenImage& image);
  // The same bytes, for an end that may come before the next update; the
  // terminal's attributes stay as they are until they are sent.
  std::string LeaveBytes(const ScreenImage& image) const;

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
  void AppendRowRest(std::string& out, int from_column);
  void AppendRowsBelow(std::string& out, int from_row);
  void MoveTo(std::string& out, int row, int column, const ScreenImage& image, Blink blink);
  std::string CursorTo(int row, int column) const;
  void SetSize(TerminalSize size, int top);
  void Redraw(std::string& out, const ScreenImage& image, Blink blink);
  void PlaceCursor(std::string& out, const ScreenImage& image);

  RenderOptions options_;
  bool known_ = false;  // the terminal shows front_
  std::array<Cell, kRows * kColumns> front_{};
  Pen pen_;
  // The terminal's cursor, in the image's rows; 0 when unknown (after a glyph
  // in its last column).
  int cursor_row_ = 0;
  int cursor_column_ = 0;
  int cursor_shown_ = -1;  // -1 unknown, else 0 or 1
  TerminalSize size_{kRows, kColumns};
  int top_ = 1;             // the image row on the terminal's first row
  int shown_rows_ = kRows;  // how many image rows the terminal shows
  bool written_surround_ = true;
};

}  // namespace console
