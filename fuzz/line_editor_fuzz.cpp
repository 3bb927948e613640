// Any keys into an entry anywhere on the screen: it stays within 255
// characters and the screen, and its item never outgrows the line.
#include <cstddef>
#include <cstdint>

#include "key_decoder.h"
#include "line_editor.h"
#include "screen_image.h"

constexpr int kFirstNavigation = console::scan::kHome, kLastNavigation = console::scan::kDelete;

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  if (size < 2) return 0;
  console::ScreenImage image;
  image.SetCursor(data[0] % 25 + 1, data[1] % 80 + 1);
  console::LineEditor editor(image);
  for (std::size_t i = 2; i + 1 < size; i += 2) {
    console::Key key;
    switch (data[i] % 4) {
      case 0:
        key = console::Key::Char(data[i + 1]);
        break;
      case 1:
        // A navigation key, or a code between two of them.
        key = console::Key::Extended(static_cast<std::uint8_t>(
            kFirstNavigation + data[i + 1] % (kLastNavigation - kFirstNavigation + 1)));
        break;
      case 2:
        key = console::Key::Char(static_cast<std::uint8_t>(32 + data[i + 1] % 95));
        break;
      default:
        key = console::Key::Unmappable();
        break;
    }
    bool bell = false;
    const auto progress = editor.Handle(key, bell);
    if (editor.line().size() > console::LineEditor::kMaxLength) __builtin_trap();
    if (image.row() < 1 || image.row() > console::kRows) __builtin_trap();
    if (image.column() < 1 || image.column() > console::kColumns + 1) __builtin_trap();
    if (progress != console::LineEditor::Progress::kEditing) break;
  }
  auto item = console::ReadItem(editor.line());
  if (item && item->size() > editor.line().size()) __builtin_trap();
  return 0;
}
