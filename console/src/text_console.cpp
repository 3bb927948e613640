#include "console/text_console.h"

#include <algorithm>
#include <bit>
#include <cstring>
#include <vector>

#include "input_queue.h"
#include "key_decoder.h"
#include "line_editor.h"
#include "messages.h"
#include "screen_image.h"
#include "view.h"

namespace console {
namespace {

// splitmix64: spreads the seed's bits over the generator's state.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

}  // namespace

// The console's parts and the waits that join them: bytes from the device
// become keys in the input queue, the view brings the terminal up to date
// before each wait, and the messages end a run on a fault or a Break.
struct ConsoleState final : Messages::Waits {
  ConsoleState(Device& d, const ConsoleRules& r, const char* module, const RenderOptions& options)
      : device(d), rules(r), view(d, options), messages(image, *this, r.break_end, module) {}

  Device& device;
  const ConsoleRules rules;
  ScreenImage image;
  KeyDecoder decoder;
  InputQueue input;
  View view;
  Messages messages;
  std::uint64_t random[4] = {1, 2, 3, 4};

  // Keys act where the terminal shows the image, and the key that ends a
  // message acts under the size notice too.
  bool KeysAct() { return messages.waiting_for_key() || !view.TooSmall(); }

  // Keys that arrive while only the size notice shows would act unseen: they
  // ring the bell and are dropped. Break always counts.
  void AddKeys(const std::vector<Key>& decoded) {
    bool dropped = false;
    for (const Key& key : decoded) {
      if (key.kind != Key::Kind::kBreak && !KeysAct()) {
        dropped = true;
      } else {
        input.Push(key);
      }
    }
    if (dropped) {
      view.RingBell();
      view.Present(image);
    }
  }

  // One wait on the device, at most `timeout_ms` (negative: for ever), and
  // no longer than the decoder's next deadline or the blink's next phase.
  void Pump(std::int64_t timeout_ms) {
    std::vector<Key> decoded;
    for (auto deadline : {decoder.Deadline(), view.NextBlink()}) {
      if (!deadline) continue;
      std::int64_t left = std::max<std::int64_t>(0, *deadline - device.NowMs());
      if (timeout_ms < 0 || left < timeout_ms) timeout_ms = left;
    }
    DeviceEvent event = device.Wait(timeout_ms);
    switch (event.kind) {
      case DeviceEvent::Kind::kInput:
        decoder.Feed(event.bytes, device.NowMs(), decoded);
        break;
      case DeviceEvent::Kind::kTimeout:
        decoder.Expire(device.NowMs(), decoded);
        break;
      case DeviceEvent::Kind::kBreak:
        input.Push(Key::Break());
        break;
      case DeviceEvent::Kind::kResize:
      case DeviceEvent::Kind::kRedraw:
        view.Redraw(image);
        break;
      case DeviceEvent::Kind::kTerminate:
        throw ProgramExit{128 + event.signal};
      case DeviceEvent::Kind::kClosed:
        throw ProgramExit{129};  // as a hang-up
    }
    AddKeys(decoded);
  }

  // A timed wait: it keeps the view it found.
  void Sleep(std::int64_t milliseconds) override {
    view.Present(image);
    const std::int64_t end = device.NowMs() + milliseconds;
    for (std::int64_t now = device.NowMs(); now < end; now = device.NowMs()) {
      Pump(end - now);
      if (device.NowMs() < end) view.Present(image);  // the blinking cells' next phase
    }
  }

  // The next key, oldest first; Break comes before any waiting key. While
  // only the size notice shows, waiting keys stay where they are.
  Key NextKey() {
    view.FollowCursor(image);
    for (;;) {
      if (auto key = input.Take(KeysAct())) return *key;
      view.Present(image);
      Pump(-1);
    }
  }

  void ForgetKeys() override { input.Clear(); }
  void AwaitKey() override { NextKey(); }

  [[noreturn]] void Fault(const void* where) {
    throw ProgramExit{messages.Fault(device.CodeOffset(where))};
  }

  [[noreturn]] void Break() { throw ProgramExit{messages.Break()}; }

  // With break_acts_after_output, a Break noted since the last key read or
  // text output ends the program now.
  void BreakAfterOutput() {
    if (rules.break_acts_after_output && input.break_noted()) Break();
  }
};

TextConsole::TextConsole(Device& device, const ConsoleRules& rules, const char* module,
                         const RenderOptions& options)
    : state_(std::make_unique<ConsoleState>(device, rules, module, options)) {
  ScreenImage& image = state_->image;
  image.SetTextRows(1, state_->rules.last_text_row_at_start);
  // The terminal cannot tell the colours under its cursor: light grey on black.
  image.SetAttr(MakeAttr(7, 0, false));
  image.ShowCursor(state_->rules.cursor_shown_at_key_waits);
}

TextConsole::~TextConsole() = default;

const ScreenImage& TextConsole::Image() const { return state_->image; }

void TextConsole::SetTextRows(int first, int last) {
  if (!(1 <= first && first <= last && last <= kRows)) {
    if (state_->rules.range_faults) state_->Fault(__builtin_return_address(0));
    return;
  }
  state_->image.SetTextRows(first, last);
}

void TextConsole::SetColour(int foreground, int background) {
  const bool in_range = foreground >= 0 && foreground <= 31 && background >= 0 && background <= 15;
  if (state_->rules.range_faults && !in_range) state_->Fault(__builtin_return_address(0));
  // 16 and above blink; the background keeps three bits (masked where nothing faults).
  state_->image.SetAttr(MakeAttr(foreground & 15, background & 7, foreground >= 16));
}

void TextConsole::ClearScreen() { state_->image.Clear(); }

void TextConsole::MoveCursor(int row, int column) {
  ScreenImage& image = state_->image;
  const bool row_ok =
      (row >= image.first_text_row() && row <= image.last_text_row()) || row == kRows;
  if (!row_ok || column < 1 || column > kColumns) {
    if (state_->rules.range_faults) state_->Fault(__builtin_return_address(0));
    return;  // a place off the screen is ignored
  }
  image.SetCursor(row, column);
}

void TextConsole::PrintText(const Text& text) {
  ScreenImage& image = state_->image;
  const int left = kColumns - image.column() + 1;
  if (state_->rules.long_text_starts_new_row && static_cast<int>(text.size()) > left &&
      image.column() != 1) {
    image.LineEnd();
  }
  image.PutText(text);
  state_->BreakAfterOutput();
}

void TextConsole::PrintLine(const Text& text) {
  PrintText(text);
  state_->image.LineEnd();
}

Text TextConsole::ReadLine() {
  ConsoleState& s = *state_;
  for (;;) {
    LineEditor editor(s.image);
    s.image.ShowCursor(true);
    for (;;) {
      bool bell = false;
      LineEditor::Progress progress = editor.Handle(s.NextKey(), bell);
      if (bell) s.view.RingBell();
      if (progress == LineEditor::Progress::kBreak) s.Break();
      if (progress == LineEditor::Progress::kEntered) break;
    }
    s.image.ShowCursor(s.rules.cursor_shown_at_key_waits);
    if (auto item = ReadItem(editor.line())) return *item;
    // Enter has already moved to the row below; the refusal adds its own line ends.
    s.image.LineEnd();
    s.image.PutText("Redo from start");
    s.image.LineEnd();
  }
}

Text TextConsole::ReadKey() {
  ConsoleState& s = *state_;
  s.BreakAfterOutput();
  if (auto scan = s.input.TakeOwedScan()) return Text(1, static_cast<char>(*scan));
  for (;;) {
    Key key = s.NextKey();
    switch (key.kind) {
      case Key::Kind::kBreak:
        s.Break();
      case Key::Kind::kUnmappable:
        break;  // no key
      case Key::Kind::kExtended:
        if (s.rules.extended_key_reads_twice) s.input.OweScan(key.code);
        return Text(1, '\0');
      case Key::Kind::kChar:
        return Text(1, static_cast<char>(key.code));
    }
  }
}

void TextConsole::WritePage(const ScreenPage& page) { state_->image.WritePage(page); }

float TextConsole::ClockSeconds() {
  TimeOfDay t = state_->device.LocalTime();
  long hundredths = ((t.hours * 60L + t.minutes) * 60L + t.seconds) * 100L + t.hundredths;
  return static_cast<float>(static_cast<double>(hundredths) / 100.0);
}

void TextConsole::SeedRandom(double seed) {
  std::uint64_t x = 0;
  std::memcpy(&x, &seed, sizeof x);  // the seed's bits
  for (auto& word : state_->random) word = SplitMix(x);
}

// xoshiro256**; 24 bits of each value make a float in [0, 1) exactly.
float TextConsole::RandomFraction() {
  std::uint64_t* s = state_->random;
  const std::uint64_t result = std::rotl(s[1] * 5, 7) * 9;
  const std::uint64_t t = s[1] << 17;
  s[2] ^= s[0];
  s[3] ^= s[1];
  s[1] ^= s[2];
  s[0] ^= s[3];
  s[2] ^= t;
  s[3] = std::rotl(s[3], 45);
  return static_cast<float>(result >> 40) * 0x1.0p-24f;
}

Text TextConsole::GlyphText(int code) {
  if ((code < 0 || code > 255) && state_->rules.range_faults) {
    state_->Fault(__builtin_return_address(0));
  }
  return Text(1, static_cast<char>(code & 0xFF));
}

Text TextConsole::GlyphRun(int count, int code) {
  if (count < 0) {
    if (state_->rules.range_faults) state_->Fault(__builtin_return_address(0));
    return Text();
  }
  return Text(static_cast<std::size_t>(count), static_cast<char>(code & 0xFF));
}

Text TextConsole::UpperCase(Text text) {
  for (char& c : text) {
    if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 'a' + 'A');
  }
  return text;
}

void TextConsole::Sleep(std::int64_t milliseconds) { state_->Sleep(milliseconds); }

void TextConsole::Finish() { state_->view.Finish(state_->image); }

TextConsole::ModuleScope::ModuleScope(TextConsole& console, const char* module)
    : console_(console), outer_(console.state_->messages.module()) {
  console.state_->messages.set_module(module);
}

TextConsole::ModuleScope::~ModuleScope() { console_.state_->messages.set_module(outer_); }

int RunOnDevice(Device& device, const ConsoleRules& rules, const char* module,
                const RenderOptions& options, const ProgramBody& body,
                const std::function<void(const TextConsole&)>& after) {
  TextConsole console(device, rules, module, options);
  int status = 0;
  try {
    body(console);
  } catch (const ProgramExit& exit) {
    status = exit.status;
  }
  console.Finish();
  if (after) after(console);
  return status;
}

}  // namespace console
