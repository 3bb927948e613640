// Random sequences of console operations, images and pages: what the
// renderer sends holds nothing but its own sequences and glyphs, and a real
// terminal emulator fed with it shows exactly the image.
#include <cstddef>
#include <cstdint>
#include <iterator>
#include <string>

#include "colour_modes.h"
#include "console/text_console.h"
#include "fake_device.h"
#include "terminal_output.h"
#include "vterm_screen.h"

namespace {

// Hands out the fuzzer's bytes in order without owning them, so the data must outlive it. Once
// they are used up, Byte gives 0 and Text stops short, so an operation cut off by the end of the
// input still gets its arguments.
class Input {
 public:
  Input(const std::uint8_t* data, std::size_t size) : data_(data), size_(size) {}
  bool more() const { return at_ < size_; }
  int Byte() { return at_ < size_ ? data_[at_++] : 0; }
  std::string Text(std::size_t length) {
    std::string text;
    while (length-- && more()) text += static_cast<char>(Byte());
    return text;
  }

 private:
  const std::uint8_t* data_;
  std::size_t size_;
  std::size_t at_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const std::uint8_t* data, std::size_t size) {
  Input in(data, size);
  const console::RenderOptions options =
      test_support::kColourModes[static_cast<std::size_t>(in.Byte()) %
                                 std::size(test_support::kColourModes)]
          .options;
  test_support::FakeDevice device;
  // Gives 25 to 28 rows and 80 to 87 columns, so the image always fits. Braces evaluate from left
  // to right, so the byte for the rows is read first.
  const console::TerminalSize size_of_terminal{25 + in.Byte() % 4, 80 + in.Byte() % 8};
  device.SetSize(size_of_terminal);
  test_support::VtermScreen term(size_of_terminal.rows, size_of_terminal.columns);
  // Counts the output bytes already fed to the emulator. Its state carries over from one check to
  // the next, so a byte fed twice or left out would make the comparison meaningless.
  std::size_t checked = 0;
  auto check = [&](const console::TextConsole& c, bool ended) {
    std::string_view sent = std::string_view(device.output).substr(checked);
    checked = device.output.size();
    // The line end that may close a run comes after its last screen.
    if (ended && sent.ends_with("\r\n")) sent.remove_suffix(2);
    // Comes before the bytes are fed, so foreign output is caught even if it would leave the
    // screen looking right. The trap ends the process, which the fuzzer records as a crash.
    if (!test_support::ForeignOutput(sent).empty()) __builtin_trap();
    term.Feed(sent);
    if (!test_support::ShownDifferences(term, c.Image(), size_of_terminal, ended).empty()) {
      __builtin_trap();
    }
  };
  console::RunOnDevice(
      device, console::kNoticeRules, "FUZZ", options,
      [&](console::TextConsole& c) {
        // An operation consumes at least one byte, so the loop ends.
        while (in.more()) {
          switch (in.Byte() % 8) {
            case 0:
              c.SetColour(in.Byte() - 64, in.Byte() - 64);
              break;
            case 1:
              // Rows run from -2 to 27 and columns from -4 to 85, which reaches past every edge of
              // the screen.
              c.MoveCursor(in.Byte() % 30 - 2, in.Byte() % 90 - 4);
              break;
            case 2:
              c.PrintText(in.Text(static_cast<std::size_t>(in.Byte() % 100)));
              break;
            case 3:
              c.PrintLine(in.Text(static_cast<std::size_t>(in.Byte() % 20)));
              break;
            case 4:
              c.ClearScreen();
              break;
            case 5: {
              console::ScreenPage page{};
              // A page is filled completely even when the input runs out, with zeros for the rest.
              for (auto& byte : page) byte = static_cast<std::uint8_t>(in.Byte());
              c.WritePage(page);
              break;
            }
            // Values 6 and 7 both come here, so two of the eight choices compare the screens.
            default:
              c.Sleep(1);  // an update reaches the terminal
              check(c, false);
              break;
          }
        }
      },
      [&](const console::TextConsole& c) { check(c, true); });
  return 0;
}
