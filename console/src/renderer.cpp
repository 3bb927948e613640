#include "renderer.h"

#include <algorithm>
#include <string_view>

#include "glyphs.h"

namespace console {
namespace {

constexpr std::string_view kSyncBegin = "\x1b[?2026h";  // DECSET 2026: begin synchronized update
constexpr std::string_view kSyncEnd = "\x1b[?2026l";    // DECRST 2026: end synchronized update
constexpr std::string_view kShowCursor = "\x1b[?25h";   // DECTCEM on
constexpr std::string_view kHideCursor = "\x1b[?25l";   // DECTCEM off
constexpr std::string_view kReset = "\x1b[0m";          // SGR 0: attributes reset

// The classic text-mode palette for 24-bit colour.
constexpr std::array<int, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// ANSI colour order swaps the blue and red bits of the text-mode order.
constexpr int AnsiIndex(int colour) {
  int m = colour & 7;
  return (m & 2) | ((m & 1) << 2) | ((m & 4) >> 2);
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// CUP: cursor to (row, column).
std::string CursorPosition(int row, int column) {
  return "\x1b[" + std::to_string(row) + ";" + std::to_string(column) + "H";
}

// What the terminal is to show for a cell: a cell that blinks as `blink` says.
Cell Face(Cell cell, Blink blink) {
  if (!BlinkingCell(cell)) return cell;
  switch (blink) {
    case Blink::kGlyph:
      return Cell{cell.glyph, static_cast<std::uint8_t>(cell.attr & 0x7F)};
    case Blink::kBlank:
      return Cell{32, static_cast<std::uint8_t>(cell.attr & 0x70)};
    case Blink::kAttribute:
      break;
  }
  return cell;
}

}  // namespace

void Renderer::AppendColour(std::string& out, int colour, bool background) const {
  if (options_.colour == ColourMode::kTrueColour) {
    int rgb = kPalette[static_cast<std::size_t>(colour)];
    out += background ? "48;2;" : "38;2;";  // SGR 38/48;2: direct colour
    AppendNumber(out, rgb >> 16);
    out += ';';
    AppendNumber(out, (rgb >> 8) & 0xFF);
    out += ';';
    AppendNumber(out, rgb & 0xFF);
    return;
  }
  if (background) {
    AppendNumber(out, 40 + AnsiIndex(colour));  // SGR 40-47: background
  } else {
    AppendNumber(out, (colour < 8 ? 30 : 90) + AnsiIndex(colour));  // SGR 30-37, 90-97
  }
}

// Sets the terminal's attributes for `cell`. A blank shows only its
// background, so its foreground is left as it is; it is sent steady, since
// some terminals show blink as a bright background. In 24-bit colour the
// foreground and the background go in SGRs of their own: some terminals
// (mlterm) drop an SGR that sets both.
void Renderer::AppendPen(std::string& out, Pen& pen, Cell cell) const {
  const int fg = Foreground(cell.attr);
  const int bg = Background(cell.attr);
  const bool blank = IsBlankGlyph(cell.glyph);
  const bool blink = Blinks(cell.attr) && !blank;
  std::string params, background;  // the second: a 24-bit background's own SGR
  auto add = [](std::string& to, auto&& append) {
    if (!to.empty()) to += ';';
    append(to);
  };
  if (!pen.known) {
    params = "0";                    // SGR 0 first: nothing else lingers
    pen = Pen{true, -1, -1, false};  // the terminal's default colours are unknown
  }
  if (blink != pen.blink) {
    add(params, [&](std::string& to) { to += blink ? "5" : "25"; });  // SGR 5 blink, 25 steady
    pen.blink = blink;
  }
  const bool set_foreground = !blank && fg != pen.foreground;
  if (set_foreground) {
    add(params, [&](std::string& to) { AppendColour(to, fg, false); });
    pen.foreground = fg;
  }
  if (bg != pen.background) {
    const bool apart = set_foreground && options_.colour == ColourMode::kTrueColour;
    add(apart ? background : params, [&](std::string& to) { AppendColour(to, bg, true); });
    pen.background = bg;
  }
  for (const std::string* sgr : {&params, &background}) {
    if (sgr->empty()) continue;
    out += "\x1b[";  // SGR
    out += *sgr;
    out += 'm';
  }
}

void Renderer::AppendCell(std::string& out, Pen& pen, Cell cell) const {
  AppendPen(out, pen, cell);
  out += GlyphBytes(cell.glyph, options_.ascii);
}

// Black blanks, for the terminal around the image.
void Renderer::AppendBlanks(std::string& out, int count) {
  for (int i = 0; i < count; ++i) AppendCell(out, pen_, Cell{32, 0});
}

// Black from `from_column` to the end of the cursor's row, the cursor standing there.
void Renderer::AppendRowRest(std::string& out, int from_column) {
  if (from_column > size_.columns) return;  // EL at the last column would erase its glyph
  if (written_surround_) {
    AppendBlanks(out, size_.columns - from_column + 1);
    return;
  }
  AppendPen(out, pen_, Cell{32, 0});
  out += "\x1b[K";  // EL 0: erase to the end of the row
}

// Black on every terminal row from `from_row` down.
void Renderer::AppendRowsBelow(std::string& out, int from_row) {
  if (from_row > size_.rows) return;
  if (written_surround_) {
    for (int row = from_row; row <= size_.rows; ++row) {
      out += CursorPosition(row, 1);
      AppendBlanks(out, size_.columns);
    }
    return;
  }
  out += CursorPosition(from_row, 1);
  AppendPen(out, pen_, Cell{32, 0});
  out += "\x1b[J";  // ED 0: erase to the end of the screen
}

// CUP to an image row and column, on the terminal's row that shows it.
std::string Renderer::CursorTo(int row, int column) const {
  return CursorPosition(row - top_ + 1, column);
}

// Takes the terminal's size and the first image row it shows; a change
// means the whole terminal is drawn again.
void Renderer::SetSize(TerminalSize size, int top) {
  top = size.rows >= kRows ? 1 : top;
  if (size.rows != size_.rows || size.columns != size_.columns || top != top_) known_ = false;
  size_ = size;
  top_ = top;
  shown_rows_ = std::min(kRows - top_ + 1, size.rows);
  written_surround_ = static_cast<std::int64_t>(size.rows) * size.columns <= kWrittenSurroundCells;
}

// Moves the terminal's cursor to (row, column) of the image the cheapest
// way: a cursor position, a cursor forward, or re-sending the cells between.
void Renderer::MoveTo(std::string& out, int row, int column, const ScreenImage& image,
                      Blink blink) {
  if (cursor_row_ == row && cursor_column_ == column) return;
  std::string best = CursorTo(row, column);
  if (cursor_row_ == row && cursor_column_ > 0 && cursor_column_ < column) {
    std::string forward = "\x1b[" + std::to_string(column - cursor_column_) + "C";  // CUF
    if (forward.size() < best.size()) best = forward;
    if (column - cursor_column_ <= static_cast<int>(best.size())) {
      std::string gap;
      Pen pen = pen_;
      for (int c = cursor_column_; c < column; ++c) {
        AppendCell(gap, pen, Face(image.At(row, c), blink));
      }
      if (gap.size() <= best.size()) {
        out += gap;
        pen_ = pen;
        cursor_column_ = column;
        return;
      }
    }
  }
  out += best;
  cursor_row_ = row;
  cursor_column_ = column;
}

void Renderer::Redraw(std::string& out, const ScreenImage& image, Blink blink) {
  pen_ = Pen{};
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      front_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)] =
          Face(image.At(row, column), blink);
    }
  }
  for (int row = top_; row < top_ + shown_rows_; ++row) {
    out += CursorTo(row, 1);
    for (int column = 1; column <= kColumns; ++column) {
      AppendCell(out, pen_, front_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)]);
    }
    AppendRowRest(out, kColumns + 1);
  }
  AppendRowsBelow(out, shown_rows_ + 1);
  cursor_row_ = 0;
  cursor_column_ = 0;
  known_ = true;
}

void Renderer::PlaceCursor(std::string& out, const ScreenImage& image) {
  const int row = image.row();
  // A cursor on an image row the terminal does not show stays hidden.
  const bool shown = image.cursor_visible() && row >= top_ && row < top_ + shown_rows_;
  if (shown) {
    int column = std::min(image.column(), kColumns);
    if (cursor_row_ != row || cursor_column_ != column) {
      out += CursorTo(row, column);
      cursor_row_ = row;
      cursor_column_ = column;
    }
  }
  if (cursor_shown_ != static_cast<int>(shown)) {
    out += shown ? kShowCursor : kHideCursor;
    cursor_shown_ = shown;
  }
}

std::string Renderer::Update(const ScreenImage& image, TerminalSize size, int first_row,
                             Blink blink) {
  SetSize(size, first_row);
  std::string out;
  if (!known_) {
    Redraw(out, image, blink);
  } else {
    for (int row = top_; row < top_ + shown_rows_; ++row) {
      for (int column = 1; column <= kColumns; ++column) {
        Cell& shown = front_[static_cast<std::size_t>((row - 1) * kColumns + column - 1)];
        const Cell wanted = Face(image.At(row, column), blink);
        if (shown == wanted) continue;
        MoveTo(out, row, column, image, blink);
        AppendCell(out, pen_, wanted);
        shown = wanted;
        // After the terminal's last column the cursor waits to wrap: unknown.
        if (column == size_.columns) {
          cursor_row_ = cursor_column_ = 0;
        } else {
          ++cursor_column_;
        }
      }
    }
  }
  PlaceCursor(out, image);
  if (out.empty()) return out;
  return std::string(kSyncBegin) + out + std::string(kSyncEnd);
}

std::string Renderer::SizeNotice(TerminalSize size) {
  SetSize(size, 1);
  std::string lines[2] = {
      "Please make the terminal " + std::to_string(kColumns) + "x" + std::to_string(kRows) + ".",
      "It is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) + " now.",
  };
  std::string out;
  pen_ = Pen{};
  const int top = std::max(1, (size.rows - 2) / 2 + 1);
  if (!written_surround_) AppendRowsBelow(out, 1);
  for (int row = 1; row <= size.rows; ++row) {
    const bool text_row = row == top || row == top + 1;
    if (!written_surround_ && !text_row) continue;
    std::string text = text_row ? lines[row - top] : "";
    text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(size.columns)));
    const int left = (size.columns - static_cast<int>(text.size())) / 2;
    if (written_surround_) {
      out += CursorPosition(row, 1);
      AppendBlanks(out, left);
    } else {
      out += CursorPosition(row, left + 1);
    }
    for (char c : text) AppendCell(out, pen_, Cell{static_cast<std::uint8_t>(c), 0x07});
    if (written_surround_) AppendRowRest(out, left + static_cast<int>(text.size()) + 1);
  }
  out += kHideCursor;
  cursor_shown_ = 0;
  cursor_row_ = cursor_column_ = 0;
  known_ = false;
  return std::string(kSyncBegin) + out + std::string(kSyncEnd);
}

std::string Renderer::LeaveBytes(const ScreenImage& image) const {
  std::string out(kReset);
  const int row = std::clamp(image.row(), top_, top_ + shown_rows_ - 1);
  out += CursorTo(row, std::min(image.column(), kColumns));
  out += kShowCursor;
  return out;
}

std::string Renderer::Leave(const ScreenImage& image) {
  pen_ = Pen{};
  return LeaveBytes(image);
}

}  // namespace console
