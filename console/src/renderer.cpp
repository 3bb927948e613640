#include "renderer.h"

#include <algorithm>
#include <cstring>
#include <string_view>
#include <utility>

#include "glyphs.h"

namespace console {
namespace {

constexpr std::string_view kSyncBegin = "\x1b[?2026h";  // DECSET 2026: begin synchronized update
constexpr std::string_view kSyncEnd = "\x1b[?2026l";    // DECRST 2026: end synchronized update
constexpr std::string_view kShowCursor = "\x1b[?25h";   // DECTCEM on
constexpr std::string_view kHideCursor = "\x1b[?25l";   // DECTCEM off
constexpr std::string_view kReset = "\x1b[0m";          // SGR 0: attributes reset
constexpr std::string_view kShortReset = "\x1b[m";      // SGR, its parameter 0 left out
constexpr std::string_view kWholeScreen = "\x1b[r";     // DECSTBM: no margins; cursor home
constexpr std::string_view kEraseRowRest = "\x1b[K";    // EL 0: erase to the end of the row
constexpr std::string_view kEraseBelow = "\x1b[J";      // ED 0: erase to the end of the screen
constexpr std::string_view kNextLine = "\r\n";          // CR, LF: column 1 of the next row

// No face is this cell: what the terminal shows there is unknown.
constexpr Cell kUnknownCell{0, 0};
// Unchanged cells re-sent at most in place of a cursor move.
constexpr int kRewriteReach = 12;

// The classic text-mode palette for 24-bit colour.
constexpr std::array<int, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF,
};

// The levels of each channel in the 256-colour cube (entries 16-231), and
// the grey ramp's (232-255: 8, 18, ... 238).
constexpr std::array<int, 6> kCubeLevels = {0, 95, 135, 175, 215, 255};

constexpr int Channel(int rgb, int shift) { return (rgb >> shift) & 0xFF; }

constexpr int Distance(int a, int b) {
  int sum = 0;
  for (int shift : {16, 8, 0}) {
    const int d = Channel(a, shift) - Channel(b, shift);
    sum += d * d;
  }
  return sum;
}

// Entry n of the 256-colour palette, 16-255, as RGB.
constexpr int Entry256(int n) {
  if (n >= 232) {
    const int grey = 8 + 10 * (n - 232);
    return grey << 16 | grey << 8 | grey;
  }
  const int k = n - 16;
  return kCubeLevels[static_cast<std::size_t>(k / 36)] << 16 |
         kCubeLevels[static_cast<std::size_t>(k / 6 % 6)] << 8 |
         kCubeLevels[static_cast<std::size_t>(k % 6)];
}

// Each text-mode colour's nearest entry, the lowest of equals, chosen once.
constexpr std::array<int, 16> kNearest256 = [] {
  std::array<int, 16> nearest{};
  for (std::size_t colour = 0; colour < 16; ++colour) {
    int best = 16;
    for (int n = 17; n < 256; ++n) {
      if (Distance(Entry256(n), kPalette[colour]) < Distance(Entry256(best), kPalette[colour])) {
        best = n;
      }
    }
    nearest[colour] = best;
  }
  return nearest;
}();

// ANSI colour order swaps the blue and red bits of the text-mode order.
constexpr int AnsiIndex(int colour) {
  int m = colour & 7;
  return (m & 2) | ((m & 1) << 2) | ((m & 4) >> 2);
}

void AppendNumber(std::string& out, int n) { out += std::to_string(n); }

// A CSI sequence with one count, left out where it is 1: CUU (A), CUD (B),
// CUF (C), CUB (D), CHA (G), VPA (d).
std::string Counted(int n, char final) {
  std::string out = "\x1b[";
  if (n != 1) AppendNumber(out, n);
  out += final;
  return out;
}

// CUP: cursor to (row, column), a count left out where it is 1.
std::string CursorPosition(int row, int column) {
  std::string out = "\x1b[";
  if (row != 1) AppendNumber(out, row);
  if (column != 1) {
    out += ';';
    AppendNumber(out, column);
  }
  out += 'H';
  return out;
}

// CUP with both counts, for bytes that any terminal state must take.
std::string FullCursorPosition(int row, int column) {
  std::string out = "\x1b[";
  AppendNumber(out, row);
  out += ';';
  AppendNumber(out, column);
  out += 'H';
  return out;
}

// The shorter of two byte strings, the first where they are as long.
std::string Shortest(std::string a, std::string b) {
  if (b.size() < a.size()) return b;
  return a;
}

// An update as it goes out: in synchronized-output brackets unless a
// terminal takes it whole in one read anyway.
std::string Framed(std::string out) {
  if (out.size() <= Renderer::kWholeWriteBytes) return out;
  return std::string(kSyncBegin) + out + std::string(kSyncEnd);
}

// What the terminal is to show for a cell: a blank shows only its
// background, steady; a cell that blinks shows as `blink` says.
Cell Face(Cell cell, Blink blink) {
  if (IsBlankGlyph(cell.glyph)) return Cell{32, static_cast<std::uint8_t>(cell.attr & 0x70)};
  if (!Blinks(cell.attr)) return cell;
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

int Renderer::Nearest256(int colour) { return kNearest256[static_cast<std::size_t>(colour)]; }

void Renderer::AppendColour(std::string& out, int colour, bool background) const {
  if (options_.colour == ColourMode::kPalette256) {
    out += background ? "48;5;" : "38;5;";  // SGR 38/48;5: a palette entry
    AppendNumber(out, Nearest256(colour));
    return;
  }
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
  const int fg = Foreground(cell.attr);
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

// The cheapest move that writes nothing: CUP in its short forms, or a
// column move (CR, BS, CUB, CUF, CHA) and a row move (LF, CUD, CUU, VPA).
// After a pending wrap only an absolute move fixes the column, so it comes first.
std::string Renderer::PureMove(Cursor from, int row, int column) const {
  std::string best = CursorPosition(row, column);
  if (from.row == 0) return best;
  std::string horizontal;
  if (from.pending || column != from.column) {
    const std::string cha = Counted(column, 'G');
    if (column == 1) {
      horizontal.assign(1, '\r');  // CR
    } else if (from.pending) {
      horizontal = cha;
    } else if (column < from.column) {
      const int left = from.column - column;
      horizontal = Shortest(Shortest(std::string(static_cast<std::size_t>(left), '\b'),  // BS
                                     Counted(left, 'D')),
                            cha);
    } else {
      horizontal = Shortest(Counted(column - from.column, 'C'), cha);
    }
  }
  std::string vertical;
  if (row > from.row) {
    const int down = row - from.row;  // line feeds: never on the last row, so none scrolls
    vertical =
        Shortest(Shortest(std::string(static_cast<std::size_t>(down), '\n'), Counted(down, 'B')),
                 Counted(row, 'd'));
  } else if (row < from.row) {
    vertical = Shortest(Counted(from.row - row, 'A'), Counted(row, 'd'));
  }
  horizontal += vertical;
  return Shortest(best, horizontal);
}

// What the terminal is to show at (row, column): the image's face, black around it.
Cell Renderer::Wanted(const Picture& target, int row, int column) const {
  if (row > shown_rows_ || column > kColumns) return Cell{32, 0};
  return target[CellIndex(row, column)];
}

// Moves the cursor to (row, column) the cheapest way, counting the SGR that
// `next`, the cell to be written there, needs after it: a move alone, or a
// cheap move to a column a little to the left and the cells between sent again.
void Renderer::MoveTo(std::string& out, int row, int column, const Picture& target,
                      const Cell* next) {
  if (cursor_.row == row && cursor_.column == column && !cursor_.pending) return;
  auto pen_bytes = [&](Pen pen) {
    std::string sgr;
    if (next) AppendPen(sgr, pen, *next);
    return sgr.size();
  };
  std::string best = PureMove(cursor_, row, column);
  std::size_t best_bytes = best.size() + pen_bytes(pen_);
  Pen best_pen = pen_;
  auto resend_from = [&](const std::string& move, int from_column) {
    if (from_column >= column || column - from_column > kRewriteReach) return;
    std::string bytes = move;
    Pen pen = pen_;
    for (int c = from_column; c < column; ++c) AppendCell(bytes, pen, Wanted(target, row, c));
    if (bytes.size() + pen_bytes(pen) < best_bytes) {
      best_bytes = bytes.size() + pen_bytes(pen);
      best = std::move(bytes);
      best_pen = pen;
    }
  };
  if (cursor_.row != 0) {
    if (!cursor_.pending) resend_from(PureMove(cursor_, row, cursor_.column), cursor_.column);
    resend_from(PureMove(cursor_, row, 1), 1);
  }
  out += best;
  pen_ = best_pen;
  cursor_ = Cursor{row, column, false};
}

// Writes `cell` at (row, column).
void Renderer::Put(std::string& out, int row, int column, Cell cell, const Picture& target) {
  MoveTo(out, row, column, target, &cell);
  AppendCell(out, pen_, cell);
  Advance(row, column);
}

// The cursor after a glyph written at (row, column): after the terminal's
// last column it waits there to wrap.
void Renderer::Advance(int row, int column) {
  cursor_ = column == size_.columns ? Cursor{row, column, true} : Cursor{row, column + 1, false};
}

// Takes the terminal's size and the first image row it shows; true while
// what the terminal shows is still known (another first row is a view
// moved, not a loss).
bool Renderer::SetSize(TerminalSize size, int top) {
  top = size.rows >= kRows ? 1 : top;
  if (size.rows != size_.rows || size.columns != size_.columns) known_ = false;
  size_ = size;
  top_ = top;
  shown_rows_ = std::min(kRows - top_ + 1, size.rows);
  written_surround_ = static_cast<std::int64_t>(size.rows) * size.columns <= kWrittenSurroundCells;
  return known_;
}

// The scroll of the terminal that brings its rows where the image now has
// them: the image's own scrolls of its text rows since the last update, and
// a view of 24 rows moved down.
std::optional<Renderer::Scroll> Renderer::ScrollOf(const ScreenImage& image, int old_top) const {
  const int scrolled = image.scroll_count() - scrolls_;
  const int count = scrolled + top_ - old_top;
  if (scrolled < 0 || count < 1) return std::nullopt;
  const int first_row = scrolled > 0 ? image.first_text_row() : 1;
  const int last_row = scrolled > 0 ? image.last_text_row() : kRows;
  const int first = std::max(1, first_row - top_ + 1);
  const int last = std::min(shown_rows_, last_row - top_ + 1);
  if (last - first + 1 <= count) return std::nullopt;
  return Scroll{first, last, count};
}

// Line feeds on the bottom row of the terminal, or where it has rows below
// the image, of a scroll region set for them and reset at once.
void Renderer::SendScroll(std::string& out, const Scroll& scroll) {
  if (scroll.first == 1 && scroll.last == size_.rows) {
    // To the bottom row, keeping the column where that is cheaper.
    const bool keep = cursor_.row != 0 && !cursor_.pending &&
                      PureMove(cursor_, scroll.last, cursor_.column).size() <=
                          PureMove(cursor_, scroll.last, 1).size();
    const int column = keep ? cursor_.column : 1;
    out += PureMove(cursor_, scroll.last, column);
    cursor_ = Cursor{scroll.last, column, false};
    out.append(static_cast<std::size_t>(scroll.count), '\n');  // LF
  } else {
    out += "\x1b[";  // DECSTBM: the region's rows; the cursor goes home
    if (scroll.first != 1) AppendNumber(out, scroll.first);
    if (scroll.last != size_.rows) {
      out += ';';
      AppendNumber(out, scroll.last);
    }
    out += 'r';
    out += PureMove(Cursor{1, 1, false}, scroll.last, 1);
    out.append(static_cast<std::size_t>(scroll.count), '\n');  // LF
    out += kWholeScreen;
    cursor_ = Cursor{1, 1, false};
    region_used_ = true;
  }
  // The rows moved up; those the scroll brought in are drawn anew, their
  // surround too (a line feed clears them in the terminal's own colours).
  for (int row = scroll.first; row <= scroll.last; ++row) {
    const int from = row + scroll.count;
    for (int column = 1; column <= kColumns; ++column) {
      Front(row, column) = from <= scroll.last ? Front(from, column) : kUnknownCell;
    }
    surround_dirty_[static_cast<std::size_t>(row)] =
        from > scroll.last || surround_dirty_[static_cast<std::size_t>(from)];
  }
}

// Black to the right of the image on `row`, and on the rows below it, where needed.
void Renderer::DrawSurround(std::string& out, int row, const Picture& target) {
  const Cell black{32, 0};
  if (row <= shown_rows_) {
    bool& dirty = surround_dirty_[static_cast<std::size_t>(row)];
    if (!dirty || size_.columns <= kColumns) return;
    dirty = false;
    if (written_surround_) {
      for (int column = kColumns + 1; column <= size_.columns; ++column) {
        Put(out, row, column, black, target);
      }
    } else {
      MoveTo(out, row, kColumns + 1, target, &black);
      AppendPen(out, pen_, black);
      out += kEraseRowRest;
    }
    return;
  }
  if (!below_dirty_) return;
  if (written_surround_) {
    for (int column = 1; column <= size_.columns; ++column) Put(out, row, column, black, target);
    if (row == size_.rows) below_dirty_ = false;
  } else {
    MoveTo(out, row, 1, target, &black);
    AppendPen(out, pen_, black);
    out += kEraseBelow;
    below_dirty_ = false;
  }
}

// Sends every cell that looks different from what the terminal shows, in
// reading order, and the black around the image where it is owed.
void Renderer::Draw(std::string& out, const Picture& target) {
  constexpr std::size_t kRowBytes = kColumns * sizeof(Cell);
  for (int row = 1; row <= size_.rows; ++row) {
    if (row > shown_rows_ && (!below_dirty_ || !written_surround_)) {
      DrawSurround(out, row, target);
      break;
    }
    const std::size_t start = CellIndex(std::min(row, kRows), 1);
    const bool same =
        row <= shown_rows_ && std::memcmp(&front_[start], &target[start], kRowBytes) == 0;
    for (int column = 1; row <= shown_rows_ && !same && column <= kColumns; ++column) {
      const std::size_t k = CellIndex(row, column);
      if (front_[k] == target[k]) continue;
      MoveTo(out, row, column, target, &target[k]);
      AppendCell(out, pen_, target[k]);
      Advance(row, column);
      front_[k] = target[k];
    }
    DrawSurround(out, row, target);
  }
}

// Where the terminal's cursor is to show, in its rows: none where the image
// hides it or has it on a row the terminal does not show.
std::optional<std::pair<int, int>> Renderer::CursorPlace(const ScreenImage& image) const {
  const int row = image.row();
  if (!image.cursor_visible() || row < top_ || row >= top_ + shown_rows_) return std::nullopt;
  return std::pair{row - top_ + 1, std::min(image.column(), kColumns)};
}

void Renderer::PlaceCursor(std::string& out, const ScreenImage& image, const Picture& target) {
  const auto place = CursorPlace(image);
  if (place) {
    const auto [row, column] = *place;
    // Waiting to wrap after the last column, the cursor shows in it, as the
    // image has it past the end of its row.
    const bool waiting =
        cursor_.pending && cursor_.row == row && cursor_.column == column && image.past_end();
    if (!waiting) MoveTo(out, row, column, target, nullptr);
  }
  if (cursor_shown_ != static_cast<int>(place.has_value())) {
    out += place ? kShowCursor : kHideCursor;
    cursor_shown_ = place.has_value();
  }
}

// What the terminal is to show of `image`, in target_: each shown row's
// faces, worked out again only where the row's cells changed since they
// were last taken; unknown below the rows shown.
void Renderer::TakeFaces(const ScreenImage& image, Blink blink) {
  constexpr std::size_t kRowBytes = kColumns * sizeof(Cell);
  const bool kept =
      faces_known_ && faces_top_ == top_ && faces_rows_ == shown_rows_ && faces_blink_ == blink;
  for (int row = 1; row <= shown_rows_; ++row) {
    const Cell* cells = &image.At(top_ + row - 1, 1);
    Cell* from = &made_from_[CellIndex(row, 1)];
    if (kept && std::memcmp(cells, from, kRowBytes) == 0) continue;
    std::memcpy(from, cells, kRowBytes);
    Cell* faces = &target_[CellIndex(row, 1)];
    bool blinks = false;
    for (int column = 0; column < kColumns; ++column) {
      faces[column] = Face(cells[column], blink);
      blinks = blinks || BlinkingCell(cells[column]);
    }
    row_blinks_[static_cast<std::size_t>(row)] = blinks;
  }
  if (shown_rows_ < kRows) {
    std::fill(target_.begin() + static_cast<std::ptrdiff_t>(CellIndex(shown_rows_ + 1, 1)),
              target_.end(), kUnknownCell);
  }
  faces_known_ = true;
  faces_top_ = top_;
  faces_rows_ = shown_rows_;
  faces_blink_ = blink;
}

std::string Renderer::Update(const ScreenImage& image, TerminalSize size, int first_row,
                             Blink blink) {
  const int old_top = top_;
  const bool known = SetSize(size, first_row);
  TakeFaces(image, blink);
  const Picture& target = target_;
  region_used_ = false;
  std::string out;
  if (!known) {
    front_.fill(kUnknownCell);
    surround_dirty_.fill(true);
    below_dirty_ = true;
    pen_ = Pen{};
    cursor_ = Cursor{};
    known_ = true;
    Draw(out, target);
    PlaceCursor(out, image, target);
  } else if (const auto scroll = ScrollOf(image, old_top)) {
    // As things stand, and after the scroll, whichever costs fewer bytes.
    Renderer plain = *this;
    plain.Draw(out, target);
    plain.PlaceCursor(out, image, target);
    Renderer scrolled = *this;
    std::string bytes;
    scrolled.SendScroll(bytes, *scroll);
    scrolled.Draw(bytes, target);
    scrolled.PlaceCursor(bytes, image, target);
    *this = bytes.size() < out.size() ? scrolled : plain;
    if (bytes.size() < out.size()) out = std::move(bytes);
  } else {
    Draw(out, target);
    PlaceCursor(out, image, target);
  }
  scrolls_ = image.scroll_count();
  return Framed(std::move(out));
}

std::string Renderer::SizeNotice(TerminalSize size) {
  SetSize(size, 1);
  std::string lines[2] = {
      "Please make the terminal " + std::to_string(kColumns) + "x" + std::to_string(kRows) + ".",
      "It is " + std::to_string(size.columns) + "x" + std::to_string(size.rows) + " now.",
  };
  std::string out;
  pen_ = Pen{};
  const Cell black{32, 0};
  const int top = std::max(1, (size.rows - 2) / 2 + 1);
  if (!written_surround_) {
    out += CursorPosition(1, 1);
    AppendPen(out, pen_, black);
    out += kEraseBelow;
  }
  for (int row = 1; row <= size.rows; ++row) {
    const bool text_row = row == top || row == top + 1;
    if (!written_surround_ && !text_row) continue;
    std::string text = text_row ? lines[row - top] : "";
    text.resize(std::min<std::size_t>(text.size(), static_cast<std::size_t>(size.columns)));
    const int left = (size.columns - static_cast<int>(text.size())) / 2;
    out += CursorPosition(row, written_surround_ ? 1 : left + 1);
    for (int i = 0; written_surround_ && i < left; ++i) AppendCell(out, pen_, black);
    for (char c : text) AppendCell(out, pen_, Cell{static_cast<std::uint8_t>(c), 0x07});
    const int right = size.columns - left - static_cast<int>(text.size());
    for (int i = 0; written_surround_ && i < right; ++i) AppendCell(out, pen_, black);
  }
  out += kHideCursor;
  cursor_shown_ = 0;
  cursor_ = Cursor{};
  known_ = false;
  return Framed(std::move(out));
}

std::string Renderer::LeaveBytes(const ScreenImage& image) const {
  std::string out;
  if (region_used_) out += kWholeScreen;  // the update may be cut inside its scroll region
  // The blinking cells, row by row, left to the terminal's own blink, where
  // the terminal shows the image.
  std::string blinking;
  Pen pen{true, -1, -1, false};  // after the reset
  for (int row = 1; known_ && row <= shown_rows_; ++row) {
    // A row as the last update took it has its blinking cells marked.
    const Cell* cells = &image.At(top_ + row - 1, 1);
    if (faces_known_ && !row_blinks_[static_cast<std::size_t>(row)] &&
        std::memcmp(cells, &made_from_[CellIndex(row, 1)], kColumns * sizeof(Cell)) == 0) {
      continue;
    }
    for (int column = 1; column <= kColumns; ++column) {
      const Cell& cell = cells[column - 1];
      if (!BlinkingCell(cell)) continue;
      if (column == 1 || !BlinkingCell(image.At(top_ + row - 1, column - 1))) {
        blinking += FullCursorPosition(row, column);
      }
      AppendCell(blinking, pen, cell);
    }
  }
  const int row = std::clamp(image.row(), top_, top_ + shown_rows_ - 1) - top_ + 1;
  std::string cursor =
      FullCursorPosition(row, std::min(image.column(), kColumns)) + std::string(kShowCursor);
  if (image.column() != 1) cursor += kNextLine;
  if (!blinking.empty() &&
      out.size() + 2 * kReset.size() + blinking.size() + cursor.size() <= kLeaveBytesRoom) {
    out += kReset;
    out += blinking;
  }
  out += kReset;
  out += cursor;
  return out;
}

std::string Renderer::Leave(const ScreenImage& image) {
  std::string out;
  const int row = std::clamp(image.row(), top_, top_ + shown_rows_ - 1) - top_ + 1;
  const int column = std::min(image.column(), kColumns);
  const bool waiting =
      cursor_.pending && cursor_.row == row && cursor_.column == column && image.past_end();
  if (!known_) {
    out += FullCursorPosition(row, column);
  } else if (!waiting) {
    MoveTo(out, row, column, front_, nullptr);  // what the terminal shows may be sent again
  }
  out += kShortReset;
  pen_ = Pen{};
  if (cursor_shown_ != 1) out += kShowCursor;
  cursor_shown_ = 1;
  if (image.column() != 1) {
    out += kNextLine;
    cursor_ = Cursor{};  // the terminal may have scrolled
  }
  return out;
}

}  // namespace console
