#include "view.h"

#include <algorithm>
#include <utility>

namespace console {
namespace {

// Built for devices that all take cells (the web edition), the view leaves
// the renderer out.
#ifdef QUILLON_CELLS_ONLY
constexpr bool kCellsOnly = true;
#else
constexpr bool kCellsOnly = false;
#endif

// The image as a device that draws the cells itself takes it.
ScreenCells CellsOf(const ScreenImage& image, Blink blink, bool cursor_visible, bool bell) {
  ScreenCells cells;
  for (int row = 1; row <= kRows; ++row) {
    for (int column = 1; column <= kColumns; ++column) {
      cells.page[PageOffset(row, column)] = image.At(row, column).glyph;
      cells.page[PageOffset(row, column) + 1] = image.At(row, column).attr;
    }
  }
  cells.cursor_row = image.row();
  cells.cursor_column = std::min(image.column(), kColumns);
  cells.cursor_visible = cursor_visible;
  cells.blink = blink == Blink::kGlyph   ? ScreenCells::Blink::kGlyph
                : blink == Blink::kBlank ? ScreenCells::Blink::kBlank
                                         : ScreenCells::Blink::kDevice;
  cells.bell = bell;
  return cells;
}

}  // namespace

TerminalSize View::Size() {
  if (!size_) size_ = device_.Size();
  return *size_;
}

bool View::TooSmall() {
  const TerminalSize s = Size();
  return s.rows < kRows - 1 || s.columns < kColumns;
}

// How blinking cells are to show now, starting the blink when the first
// comes into view.
Blink View::BlinkNow(const ScreenImage& image) {
  const TerminalSize s = Size();
  const int last = std::min(kRows, top_ + s.rows - 1);
  if (TooSmall() || !image.HasBlinking(top_, last)) {
    blink_since_ = -1;
    return Blink::kGlyph;
  }
  const std::int64_t now = device_.NowMs();
  if (blink_since_ < 0) blink_since_ = now;
  return (now - blink_since_) / kBlinkHalfMs % 2 == 0 ? Blink::kGlyph : Blink::kBlank;
}

std::optional<std::int64_t> View::NextBlink() const {
  if (blink_since_ < 0) return std::nullopt;
  const std::int64_t now = device_.NowMs();
  return blink_since_ + ((now - blink_since_) / kBlinkHalfMs + 1) * kBlinkHalfMs;
}

std::string View::Frame(const ScreenImage& image, Blink blink) {
  const TerminalSize s = Size();
  std::string out;
  if ((s.rows < kRows || s.columns < kColumns) && !asked_to_resize_) {
    out += "\x1b[8;25;80t";  // XTWINOPS 8: resize the text area to 25 rows, 80 columns
    asked_to_resize_ = true;
  }
  if (TooSmall()) {
    if (!showing_size_notice_) out += renderer_.SizeNotice(s);
    showing_size_notice_ = true;
  } else {
    showing_size_notice_ = false;
    out += renderer_.Update(image, s, top_, blink);
  }
  if (bell_) out += '\a';  // BEL
  bell_ = false;
  return out;
}

void View::Present(const ScreenImage& image) {
  if (kCellsOnly || device_.TakesCells()) {
    device_.ShowCells(
        CellsOf(image, BlinkNow(image), image.cursor_visible(), std::exchange(bell_, false)));
    return;
  }
  const std::string out = Frame(image, BlinkNow(image));
  if (out.empty()) return;
  device_.SetLeaveBytes(renderer_.LeaveBytes(image));
  device_.Write(out);
}

void View::Redraw(const ScreenImage& image) {
  size_.reset();
  showing_size_notice_ = false;
  renderer_.Invalidate();
  Present(image);
}

void View::Finish(const ScreenImage& image) {
  if (kCellsOnly || device_.TakesCells()) {
    // Blinking cells are left to the device's blink, the cursor shown, as on a terminal.
    device_.ShowCells(CellsOf(image, Blink::kAttribute, true, std::exchange(bell_, false)));
    return;
  }
  FollowCursor(image);
  const std::string frame = Frame(image, Blink::kAttribute);
  // Only what differs goes out; a signal that cuts this write short finds
  // the full bytes, right whatever the terminal shows.
  device_.SetLeaveBytes(renderer_.LeaveBytes(image));
  device_.Write(frame + renderer_.Leave(image));
}

}  // namespace console
