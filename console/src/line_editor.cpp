/*
 * Keeps an editable line in memory and mirrors it on the screen image, key by key. Handle changes
 * the text and cursor index; edits go through Redraw, while plain moves need just CursorTo, which
 * turns an index into a screen cell. Both rely on the entry's start cell, kept in step with the
 * image's scroll count. ReadItem is separate: it parses a finished line without touching the
 * editor.
 */
#include "line_editor.h"

namespace console {
namespace {

constexpr bool IsBlank(char c) { return c == ' ' || c == '\t'; }

}  // namespace

LineEditor::LineEditor(ScreenImage& image)
    : image_(image),
      start_row_(image.row()),
      start_column_(image.column()),
      scrolls_seen_(image.scroll_count()) {
  if (image_.past_end()) {  // the entry starts where the next glyph would go
    image_.LineEnd();
    start_row_ = image_.row();
    start_column_ = 1;
    // The row read above already reflects any scroll by LineEnd, so the count is taken again lest
    // CursorTo subtract it twice.
    scrolls_seen_ = image_.scroll_count();
  }
}

void LineEditor::CursorTo(std::size_t index) {
  start_row_ -= image_.scroll_count() - scrolls_seen_;
  scrolls_seen_ = image_.scroll_count();
  // With 80 columns, a start in column 75 and index 6 give 80 cells: one row down, column 1. If
  // index 6 is the end of the line, the cursor stays on the row above, in column 81.
  const int cells = start_column_ - 1 + static_cast<int>(index);
  int row = start_row_ + cells / kColumns;
  int column = cells % kColumns + 1;
  // Just after a glyph in column 80, or at a row not yet on the screen, the
  // cursor stands past the end of the row above: the next glyph ends the line.
  if (index > 0 && column == 1 && (index == line_.size() || row > image_.last_text_row())) {
    --row;
    column = kColumns + 1;
  }
  image_.SetCursor(row, column);
}

void LineEditor::Redraw(std::size_t from, std::size_t stale) {
  CursorTo(from);
  for (std::size_t i = from; i < line_.size(); ++i) image_.Put(static_cast<std::uint8_t>(line_[i]));
  for (std::size_t i = 0; i < stale; ++i) image_.Put(' ');
  // Writing may have scrolled the image, so the position is worked out afresh from the scroll
  // count.
  CursorTo(cursor_);
}

bool LineEditor::Type(std::uint8_t code) {
  const bool at_end = cursor_ == line_.size();
  // Overwriting inside a full line still works, since just insertions and appends lengthen it.
  if ((insert_ || at_end) && line_.size() >= kMaxLength) return false;
  if (insert_ || at_end) {
    line_.insert(cursor_, 1, static_cast<char>(code));
  } else {
    line_[cursor_] = static_cast<char>(code);
  }
  ++cursor_;
  Redraw(cursor_ - 1, 0);
  return true;
}

LineEditor::Progress LineEditor::Handle(Key key, bool& bell) {
  bell = false;
  switch (key.kind) {
    case Key::Kind::kBreak:
      return Progress::kBreak;
    case Key::Kind::kUnmappable:
      bell = true;
      return Progress::kEditing;
    case Key::Kind::kExtended:
      switch (key.code) {
        case scan::kLeft:
          if (cursor_ > 0) --cursor_;
          break;
        case scan::kRight:
          if (cursor_ < line_.size()) ++cursor_;
          break;
        case scan::kHome:
          cursor_ = 0;
          break;
        case scan::kEnd:
          cursor_ = line_.size();
          break;
        case scan::kInsert:
          insert_ = !insert_;
          break;
        case scan::kDelete:
          if (cursor_ < line_.size()) {
            line_.erase(cursor_, 1);
            // The text is now one shorter, so its former last cell must be blanked.
            Redraw(cursor_, 1);
          }
          break;
        default:
          break;
      }
      CursorTo(cursor_);
      return Progress::kEditing;
    case Key::Kind::kChar:
      break;
  }
  switch (key.code) {
    case 13:
      // From the middle of a wrapped entry, LineEnd would otherwise leave the cursor among the
      // entry's own rows.
      cursor_ = line_.size();
      CursorTo(cursor_);
      image_.LineEnd();
      return Progress::kEntered;
    case 3:
      return Progress::kBreak;  // Ctrl+C breaks an entry
    case 8:
      if (cursor_ > 0) {
        --cursor_;
        line_.erase(cursor_, 1);
        Redraw(cursor_, 1);
      }
      return Progress::kEditing;
    case 27: {  // Esc erases the entry
      // Taken before the clear, as Redraw needs the old length to blank the cells.
      std::size_t stale = line_.size();
      line_.clear();
      cursor_ = 0;
      Redraw(0, stale);
      return Progress::kEditing;
    }
    default:
      break;
  }
  if (key.code < 32 && key.code != 9) {
    bell = true;
    return Progress::kEditing;
  }
  bell = !Type(key.code);
  return Progress::kEditing;
}

std::optional<std::string> ReadItem(std::string_view line) {
  std::size_t i = 0;
  while (i < line.size() && IsBlank(line[i])) ++i;
  std::string_view rest;
  std::string_view item;
  if (i < line.size() && line[i] == '"') {
    std::size_t close = line.find('"', i + 1);
    if (close == std::string_view::npos) {
      item = line.substr(i + 1);
    } else {
      item = line.substr(i + 1, close - i - 1);
      rest = line.substr(close + 1);
    }
  } else {
    std::size_t comma = line.find(',', i);
    item = line.substr(i, comma == std::string_view::npos ? std::string_view::npos : comma - i);
    while (!item.empty() && IsBlank(item.back())) item.remove_suffix(1);
    // A comma refuses the entry even with nothing after it: "a," gives nullopt, while a quoted
    // "a,b" is one item.
    if (comma != std::string_view::npos) return std::nullopt;
  }
  for (char c : rest) {
    if (!IsBlank(c)) return std::nullopt;
  }
  return std::string(item);
}

}  // namespace console
