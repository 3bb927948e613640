// Turns the screen image into the bytes that bring a terminal up to date.
// It remembers what the terminal shows (cells, attributes, cursor) and sends
// only what looks different, with the cheapest cursor moves, and a scroll of
// the image as a scroll of the terminal. An update too large for a terminal
// to take in one read is one synchronized update.
#pragma once

#include <array>
#include <cstdint>
#include <optional>
#include <string>

#include "console/device.h"
#include "console/render_options.h"
#include "console/text_screen.h"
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
  // `size`; empty when nothing looks different. The image stands at the
  // top-left, black around it. A terminal one row short shows the image's
  // rows from `first_row` (1 or 2) on. Blinking cells are drawn as `blink` says.
  std::string Update(const ScreenImage& image, TerminalSize size, int first_row = 1,
                     Blink blink = Blink::kAttribute);

  // A full drawing of a short notice that the terminal is too small.
  std::string SizeNotice(TerminalSize size);

  // An update of at most this many bytes goes out without synchronized-output
  // brackets: a terminal takes it in one read and draws it whole. The kernel
  // passes a pty write of up to 1792 bytes (4 KiB pages) in one buffer,
  // terminals read 4 KiB (tmux, through libevent) to 1 MiB at a time, and
  // under ssh 1 KiB and its framing still fit one TCP segment.
  static constexpr std::size_t kWholeWriteBytes = 1024;

  // The palette entry, 16-255, that stands for text-mode colour `colour` on a
  // terminal of 256 colours: the nearest by squared distance in RGB among
  // the 6x6x6 cube and the grey ramp (entries 0-15 are the theme's).
  static int Nearest256(int colour);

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

  // The last bytes of a run after its last update: the cursor where the
  // image has it, attributes reset, the cursor shown; only what differs.
  // Where the cursor is not in column 1, it then goes to column 1 of the
  // next row (the terminal scrolls on its last row), so that what comes
  // after the program starts a line.
  std::string Leave(const ScreenImage& image);

  // The same end for any instant, whatever the terminal shows (a crash, or
  // a signal that cuts an update short): a scroll region reset, the image's
  // blinking cells left blinking where there is room, attributes reset, the
  // cursor placed and shown, and the line end as in Leave. At most kLeaveBytesRoom bytes, the room
  // the terminal session keeps for them.
  std::string LeaveBytes(const ScreenImage& image) const;
  static constexpr std::size_t kLeaveBytesRoom = 128;

 private:
  // The SGR state the terminal is in, as far as it is known.
  struct Pen {
    bool known = false;
    int foreground = 0;
    int background = 0;
    bool blink = false;
  };
  // The terminal's cursor in its own rows and columns; row 0 while unknown.
  // Pending: a glyph was written in the last column, and the cursor waits
  // there to wrap: only an absolute move puts it in a known column.
  struct Cursor {
    int row = 0;
    int column = 0;
    bool pending = false;
  };
  // Terminal rows `first` to `last` scroll up by `count`.
  struct Scroll {
    int first;
    int last;
    int count;
  };
  using Picture = std::array<Cell, kRows * kColumns>;

  void AppendCell(std::string& out, Pen& pen, Cell cell) const;
  void AppendPen(std::string& out, Pen& pen, Cell cell) const;
  void AppendColour(std::string& out, int colour, bool background) const;
  std::string PureMove(Cursor from, int row, int column) const;
  void MoveTo(std::string& out, int row, int column, const Picture& target, const Cell* next);
  void Put(std::string& out, int row, int column, Cell cell, const Picture& target);
  void Advance(int row, int column);
  Cell Wanted(const Picture& target, int row, int column) const;
  bool SetSize(TerminalSize size, int top);
  void TakeFaces(const ScreenImage& image, Blink blink);
  std::optional<Scroll> ScrollOf(const ScreenImage& image, int old_top) const;
  void SendScroll(std::string& out, const Scroll& scroll);
  void Draw(std::string& out, const Picture& target);
  void DrawSurround(std::string& out, int row, const Picture& target);
  void PlaceCursor(std::string& out, const ScreenImage& image, const Picture& target);
  std::optional<std::pair<int, int>> CursorPlace(const ScreenImage& image) const;

  Cell& Front(int row, int column) { return front_[CellIndex(row, column)]; }

  RenderOptions options_;
  bool known_ = false;  // the terminal shows front_ and its surround is black
  // What the terminal shows of the image, row by terminal row; kUnknownCell
  // where it must be drawn anew.
  Picture front_{};
  std::array<bool, kRows + 1> surround_dirty_{};  // per terminal row, right of the image
  bool below_dirty_ = true;                       // the rows below the image
  Pen pen_;
  Cursor cursor_;
  int cursor_shown_ = -1;  // -1 unknown, else 0 or 1
  TerminalSize size_{kRows, kColumns};
  int top_ = 1;             // the image row on the terminal's first row
  int shown_rows_ = kRows;  // how many image rows the terminal shows
  bool written_surround_ = true;
  int scrolls_ = 0;           // the image's scrolls that the terminal shows
  bool region_used_ = false;  // the last update set a scroll region (and reset it)
  // What the terminal is to show, row by terminal row, and the image's cells
  // it was made from: a row whose cells are as they were keeps its faces, so
  // that a typed letter costs one row's work.
  Picture target_{};
  Picture made_from_{};
  std::array<bool, kRows + 1> row_blinks_{};  // per terminal row: made from a blinking cell
  bool faces_known_ = false;
  int faces_top_ = 0;
  int faces_rows_ = 0;
  Blink faces_blink_ = Blink::kAttribute;
};

}  // namespace console
