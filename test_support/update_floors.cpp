#include "update_floors.h"

#include <algorithm>

#include "floor.h"
#include "vterm_screen.h"

namespace test_support {
namespace {

// What a write sends besides the picture: the bell and the request to resize.
std::size_t EventBytes(const std::string& write) {
  std::size_t bytes = static_cast<std::size_t>(std::count(write.begin(), write.end(), '\a'));
  const std::string resize = "\x1b[8;25;80t";
  if (write.find(resize) != std::string::npos) bytes += resize.size();
  return bytes;
}

}  // namespace

std::vector<UpdateAgainstFloor> UpdatesAgainstFloor(const FakeDevice& device,
                                                    const ScriptedRun& recording,
                                                    console::TerminalSize size,
                                                    console::ColourMode colour) {
  std::vector<UpdateAgainstFloor> updates;
  VtermScreen term(size.rows, size.columns);
  // Whatever the terminal showed before, in colours of its own: the first
  // update must draw every cell.
  term.Feed("\x1b[44;33m\x1b[2J\x1b[Hthe shell's last words\x1b[0m\r\n");
  int scrolled = 0;
  for (std::size_t i = 0; i < device.writes.size() && i < recording.updates.size(); ++i) {
    const console::ScreenImage& image = recording.updates[i].image;
    const bool last = i + 1 == device.writes.size();
    FloorRules rules{colour, last, {}};
    // The scrolls the floor may use: the image's text rows as far as the
    // terminal shows them, and the whole terminal, by the image's scrolls
    // since the last write or by one row (a view of 24 rows moved down).
    const int count = image.scroll_count() - scrolled;
    scrolled = image.scroll_count();
    const int bottom = std::min(size.rows, console::kRows);
    for (int by : {1, count}) {
      if (by < 1) continue;
      rules.scrolls.push_back({1, bottom, by});
      if (image.first_text_row() != 1 || image.last_text_row() != console::kRows) {
        rules.scrolls.push_back(
            {image.first_text_row(), std::min(image.last_text_row(), bottom), by});
      }
    }
    // The end of a run may end with a line end, which may scroll what the
    // terminal shows: the picture is held against the image before it.
    std::string_view write = device.writes[i];
    const std::string_view line_end = "\r\n";
    const bool ends_line = last && image.column() != 1 && write.ends_with(line_end);
    if (ends_line) write.remove_suffix(line_end.size());
    const TerminalScreen before = term.Shown();
    term.Feed(write);
    const TerminalScreen after = term.Shown();
    UpdateAgainstFloor update{device.write_times[i],
                              device.writes[i].size(),
                              FloorBytes(before, after, rules) + EventBytes(device.writes[i]),
                              "",
                              {}};
    update.wrong = ShownDifferences(term, image, size, last, &update.shown, /*limit=*/3);
    if (last && image.column() != 1 && !ends_line) update.wrong += "no line end at the end\n";
    if (ends_line) {
      const int row = term.cursor_row();
      term.Feed(line_end);
      if (term.cursor_column() != 1 || term.cursor_row() != std::min(row + 1, size.rows)) {
        update.wrong += "the line end leaves the cursor elsewhere than column 1 of the next row\n";
      }
    }
    updates.push_back(std::move(update));
  }
  return updates;
}

}  // namespace test_support
