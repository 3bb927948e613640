// The text console both programs draw and read through: an 80x25 screen of
// code page 437 glyphs with colour attributes, the keyboard, the time-of-day
// clock and a random source.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

#include "console/console_rules.h"
#include "console/device.h"
#include "console/render_options.h"
#include "console/text_screen.h"

namespace console {

// Printed and read texts are byte strings of code page 437 glyph codes.
using Text = std::string;

// Thrown to end the program with an exit status; the program runner catches it.
struct ProgramExit {
  int status;
};

class ScreenImage;
struct ConsoleState;

class TextConsole {
 public:
  TextConsole(Device& device, const ConsoleRules& rules, const char* module,
              const RenderOptions& options);
  ~TextConsole();
  TextConsole(const TextConsole&) = delete;
  TextConsole& operator=(const TextConsole&) = delete;

  void SetTextRows(int first, int last);
  void SetColour(int foreground, int background);
  void ClearScreen();
  void MoveCursor(int row, int column);
  void PrintText(const Text& text);
  void PrintLine(const Text& text);
  Text ReadLine();
  Text ReadKey();
  void WritePage(const ScreenPage& page);
  float ClockSeconds();
  void SeedRandom(double seed);
  float RandomFraction();
  Text GlyphText(int code);
  Text GlyphRun(int count, int code);
  static Text UpperCase(Text text);

  // Brings the terminal up to date, then gives up the processor for a while,
  // gathering keys typed meanwhile.
  void Sleep(std::int64_t milliseconds);

  // Names the module that faults are reported in while it lives.
  class ModuleScope {
   public:
    ModuleScope(TextConsole& console, const char* module);
    ~ModuleScope();
    ModuleScope(const ModuleScope&) = delete;
    ModuleScope& operator=(const ModuleScope&) = delete;

   private:
    TextConsole& console_;
    const char* outer_;
  };

  // Brings the terminal up to date a last time and resets its attributes.
  void Finish();

  const ScreenImage& Image() const;

 private:
  std::unique_ptr<ConsoleState> state_;
};

// How PrintAt leaves the cursor: after the text, as PrintText does, or past
// a line end, as PrintLine does.
enum class AfterText { kStay, kLineEnd };

// The text `text` printed from (row, column): MoveCursor, then PrintText or
// PrintLine. Inline, so that a fault in MoveCursor names the caller's place.
inline void PrintAt(TextConsole& console, int row, int column, const Text& text,
                    AfterText after = AfterText::kStay) {
  console.MoveCursor(row, column);
  if (after == AfterText::kLineEnd) {
    console.PrintLine(text);
  } else {
    console.PrintText(text);
  }
}

using ProgramBody = std::function<void(TextConsole&)>;

// Runs `body` on a console over `device` that keeps `rules`, returns the exit
// status. `after` (for tests) sees the console once the body has ended.
int RunOnDevice(Device& device, const ConsoleRules& rules, const char* module,
                const RenderOptions& options, const ProgramBody& body,
                const std::function<void(const TextConsole&)>& after = {});

}  // namespace console
