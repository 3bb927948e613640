// The entry behind ReadLine: an editable line echoed on the screen image
// from where the cursor stood, and the rule that reads one text item from it.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "key_decoder.h"
#include "screen_image.h"

namespace console {

class LineEditor {
 public:
  static constexpr std::size_t kMaxLength = 255;

  // What a key did to the entry: it goes on, it was entered, or it was broken off.
  enum class Progress { kEditing, kEntered, kBreak };

  explicit LineEditor(ScreenImage& image);

  // Applies one key. `bell` is set when the key is refused.
  Progress Handle(Key key, bool& bell);

  const std::string& line() const { return line_; }

 private:
  // Row and column of the cell of character `index`, counted from the entry's start.
  void CursorTo(std::size_t index);
  // Rewrites the entry on the screen from `from` on, blanking `stale` cells after it.
  void Redraw(std::size_t from, std::size_t stale);
  bool Type(std::uint8_t code);

  ScreenImage& image_;
  int start_row_;
  int start_column_;
  int scrolls_seen_;
  std::string line_;
  std::size_t cursor_ = 0;
  bool insert_ = false;
};

// The one text item of an entered line: leading blanks skipped, a quoted
// text up to its closing quote, or else the text up to a comma with trailing
// blanks removed. No item at all (nullopt, not an empty item) when anything
// but blanks follows it: the entry is refused.
std::optional<std::string> ReadItem(std::string_view line);

}  // namespace console
