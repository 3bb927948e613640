#include "console/text_console.h"

#include <bit>
#include <cstdio>
#include <cstring>
#include <deque>
#include <optional>
#include <utility>
#include <vector>

#include "key_decoder.h"
#include "line_editor.h"
#include "renderer.h"
#include "screen_image.h"

namespace console {
namespace {

constexpr std::size_t kTypeAheadKeys = 4096;   // more than anyone types ahead
constexpr std::int64_t kMessagePauseMs = 500;  // before "Hit any key" takes its key
constexpr std::int64_t kBlinkHalfMs = 500;     // each phase of a blinking cell

// splitmix64: spreads the seed's bits over the generator's state.
std::uint64_t SplitMix(std::uint64_t& x) {
  std::uint64_t z = (x += 0x9E3779B97F4A7C15ULL);
  z = (z ^ (z >> 30)) * 0xBF58476D1CE4E5B9ULL;
  z = (z ^ (z >> 27)) * 0x94D049BB133111EBULL;
  return z ^ (z >> 31);
}

// The faulting call's place in its binary, as two groups of four hex digits.
std::string CodeLocation(std::uintptr_t address) {
  char text[16];
  std::snprintf(text, sizeof text, "%04X:%04X", static_cast<unsigned>((address >> 16) & 0xFFFF),
                static_cast<unsigned>(address & 0xFFFF));
  return text;
}

// Built for devices that all take cells (the web edition), the console
// leaves the renderer out.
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

struct ConsoleState {
  ConsoleState(Device& d, const ConsoleRules& r, const char* m, const RenderOptions& options)
      : device(d), rules(r), module(m), renderer(options) {}

  Device& device;
  const ConsoleRules rules;
  const char* module;
  ScreenImage image;
  Renderer renderer;
  KeyDecoder decoder;
  std::deque<Key> keys;
  bool break_pending = false;
  int pending_scan = -1;  // the scan code an extended key still owes its second read
  bool bell = false;
  bool size_known = false;
  TerminalSize size;
  bool showing_size_notice = false;
  bool asked_to_resize = false;
  bool message_wait = false;  // waiting for the key that ends a Break or fault message
  int view_top = 1;           // on a terminal one row short: the first image row shown
  // Terminals disagree on blink, so the console blinks cells itself: from
  // when a blinking cell came into view (-1: none in view), their glyph and
  // a blank take turns.
  std::int64_t blink_since = -1;
  std::uint64_t random[4] = {1, 2, 3, 4};

  TerminalSize CurrentSize() {
    if (!size_known) {
      size = device.Size();
      size_known = true;
    }
    return size;
  }

  // Too small even for the view of 24 rows: only the size notice shows.
  bool TooSmall() {
    const TerminalSize s = CurrentSize();
    return s.rows < kRows - 1 || s.columns < kColumns;
  }

  // At a key wait a terminal one row short shows the rows around the cursor:
  // rows 2 to 25 when it is on row 25, else rows 1 to 24.
  void ChooseView() { view_top = image.row() == kRows ? 2 : 1; }

  // How blinking cells are to show now, starting the blink when the first
  // comes into view.
  Blink BlinkNow() {
    const TerminalSize s = CurrentSize();
    const int last = std::min(kRows, view_top + s.rows - 1);
    if (TooSmall() || !image.HasBlinking(view_top, last)) {
      blink_since = -1;
      return Blink::kGlyph;
    }
    const std::int64_t now = device.NowMs();
    if (blink_since < 0) blink_since = now;
    return (now - blink_since) / kBlinkHalfMs % 2 == 0 ? Blink::kGlyph : Blink::kBlank;
  }

  // When the blinking cells change phase next; none without a blinking cell in view.
  std::optional<std::int64_t> NextBlink() const {
    if (blink_since < 0) return std::nullopt;
    const std::int64_t now = device.NowMs();
    return blink_since + ((now - blink_since) / kBlinkHalfMs + 1) * kBlinkHalfMs;
  }

  // The update that brings the terminal up to date with the image, or, while
  // the terminal is too small, shows how large it must be.
  std::string Frame(Blink blink) {
    const TerminalSize s = CurrentSize();
    std::string out;
    if ((s.rows < kRows || s.columns < kColumns) && !asked_to_resize) {
      out += "\x1b[8;25;80t";  // XTWINOPS 8: resize the text area to 25 rows, 80 columns
      asked_to_resize = true;
    }
    if (TooSmall()) {
      if (!showing_size_notice) out += renderer.SizeNotice(s);
      showing_size_notice = true;
    } else {
      showing_size_notice = false;
      out += renderer.Update(image, s, view_top, blink);
    }
    if (bell) out += '\a';  // BEL
    bell = false;
    return out;
  }

  void Present() {
    if (kCellsOnly || device.TakesCells()) {
      device.ShowCells(
          CellsOf(image, BlinkNow(), image.cursor_visible(), std::exchange(bell, false)));
      return;
    }
    std::string out = Frame(BlinkNow());
    if (out.empty()) return;
    device.SetLeaveBytes(renderer.LeaveBytes(image));
    device.Write(out);
  }

  // Keys that arrive while only the size notice shows would act unseen: they
  // ring the bell and are dropped. Break always counts.
  void AddKeys(const std::vector<Key>& decoded) {
    for (const Key& key : decoded) {
      if (key.kind == Key::Kind::kBreak) {
        break_pending = true;
      } else if (TooSmall() && !message_wait) {
        bell = true;
      } else if (keys.size() < kTypeAheadKeys) {
        keys.push_back(key);
      }
    }
    if (bell) Present();
  }

  // One wait on the device, at most `timeout_ms` (negative: for ever), and
  // no longer than the decoder's next deadline or the blink's next phase.
  void Pump(std::int64_t timeout_ms) {
    std::vector<Key> decoded;
    for (auto deadline : {decoder.Deadline(), NextBlink()}) {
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
        break_pending = true;
        break;
      case DeviceEvent::Kind::kResize:
      case DeviceEvent::Kind::kRedraw:
        size_known = false;
        showing_size_notice = false;
        renderer.Invalidate();
        Present();
        break;
      case DeviceEvent::Kind::kTerminate:
        throw ProgramExit{128 + event.signal};
      case DeviceEvent::Kind::kClosed:
        throw ProgramExit{129};  // as a hang-up
    }
    AddKeys(decoded);
  }

  // A timed wait: it keeps the view it found.
  void SleepMs(std::int64_t milliseconds) {
    Present();
    const std::int64_t end = device.NowMs() + milliseconds;
    for (std::int64_t now = device.NowMs(); now < end; now = device.NowMs()) {
      Pump(end - now);
      if (device.NowMs() < end) Present();  // the blinking cells' next phase
    }
  }

  // The next key, oldest first; Break comes before any waiting key. While
  // only the size notice shows, waiting keys stay where they are.
  Key NextKey() {
    ChooseView();
    for (;;) {
      if (break_pending) {
        break_pending = false;
        return Key::Break();
      }
      if (!keys.empty() && (message_wait || !TooSmall())) {
        Key key = keys.front();
        keys.pop_front();
        return key;
      }
      Present();
      Pump(-1);
    }
  }

  void Write(std::string_view text) {
    for (char c : text) image.Put(static_cast<std::uint8_t>(c));
  }

  // "Hit any key to return to system", a short pause, one key, a line end; then the end.
  [[noreturn]] void HitAnyKeyAndEnd(int status) {
    Write("Hit any key to return to system");
    SleepMs(kMessagePauseMs);
    keys.clear();  // only a key pressed after the message was readable ends it
    break_pending = false;
    message_wait = true;
    NextKey();
    image.LineEnd();
    throw ProgramExit{status};
  }

  [[noreturn]] void Fault(const void* where) {
    std::string name(module);
    name.resize(8, ' ');
    image.LineEnd();
    Write("Illegal function call in module " + name + " at address " +
          CodeLocation(device.CodeOffset(where)));
    image.LineEnd();
    image.LineEnd();
    // A fault is a failure: the program ends with status 1, not as a success.
    HitAnyKeyAndEnd(1);
  }

  [[noreturn]] void Break() {
    if (rules.break_end == ConsoleRules::BreakEnd::kHitAnyKey) {
      image.ShowCursor(false);
      Write("*Break*");
      image.LineEnd();
      HitAnyKeyAndEnd(0);
    }
    // The keyboard buffer is emptied, "^C" and a line end written, status 255.
    keys.clear();
    pending_scan = -1;
    Write("^C");
    image.LineEnd();
    throw ProgramExit{255};
  }

  // With break_acts_after_output, a Break noted since the last key read or
  // text output ends the program now.
  void BreakAfterOutput() {
    if (rules.break_acts_after_output && break_pending) Break();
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
  state_->Write(text);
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
      s.bell = s.bell || bell;
      if (progress == LineEditor::Progress::kBreak) s.Break();
      if (progress == LineEditor::Progress::kEntered) break;
    }
    s.image.ShowCursor(s.rules.cursor_shown_at_key_waits);
    if (auto item = ReadItem(editor.line())) return *item;
    // Enter has already moved to the row below; the refusal adds its own line ends.
    s.image.LineEnd();
    s.Write("Redo from start");
    s.image.LineEnd();
  }
}

Text TextConsole::ReadKey() {
  ConsoleState& s = *state_;
  s.BreakAfterOutput();
  if (s.pending_scan >= 0) {
    Text scan(1, static_cast<char>(s.pending_scan));
    s.pending_scan = -1;
    return scan;
  }
  for (;;) {
    Key key = s.NextKey();
    switch (key.kind) {
      case Key::Kind::kBreak:
        s.Break();
      case Key::Kind::kUnmappable:
        break;  // no key
      case Key::Kind::kExtended:
        if (s.rules.extended_key_reads_twice) s.pending_scan = key.code;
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

void TextConsole::Sleep(std::int64_t milliseconds) { state_->SleepMs(milliseconds); }

void TextConsole::Finish() {
  ConsoleState& s = *state_;
  if (kCellsOnly || s.device.TakesCells()) {
    // Blinking cells are left to the device's blink, the cursor shown, as on a terminal.
    s.device.ShowCells(CellsOf(s.image, Blink::kAttribute, true, std::exchange(s.bell, false)));
    return;
  }
  s.ChooseView();  // the cursor the shell continues from is in view
  // Blinking cells are left to the terminal's own blink.
  const std::string frame = s.Frame(Blink::kAttribute);
  // Only what differs goes out; a signal that cuts this write short finds
  // the full bytes, right whatever the terminal shows.
  s.device.SetLeaveBytes(s.renderer.LeaveBytes(s.image));
  s.device.Write(frame + s.renderer.Leave(s.image));
}

TextConsole::ModuleScope::ModuleScope(TextConsole& console, const char* module)
    : console_(console), outer_(console.state_->module) {
  console.state_->module = module;
}

TextConsole::ModuleScope::~ModuleScope() { console_.state_->module = outer_; }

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
