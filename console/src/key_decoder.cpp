#include "key_decoder.h"

#include <array>
#include <cstring>

#include "glyphs.h"

namespace console {
namespace {

constexpr std::size_t kLongestSequence = 64;  // a longer escape sequence is dropped

// Scan codes of one navigation or function key: plain, with Shift, Ctrl, Alt.
// Shift leaves a navigation key's code as it is.
struct Scans {
  std::uint8_t plain, shift, ctrl, alt;
};
constexpr Scans kUpKey{scan::kUp, scan::kUp, 141, 152};
constexpr Scans kDownKey{scan::kDown, scan::kDown, 145, 160};
constexpr Scans kLeftKey{scan::kLeft, scan::kLeft, 115, 155};
constexpr Scans kRightKey{scan::kRight, scan::kRight, 116, 157};
constexpr Scans kHomeKey{scan::kHome, scan::kHome, 119, 151};
constexpr Scans kEndKey{scan::kEnd, scan::kEnd, 117, 159};
constexpr Scans kPageUpKey{scan::kPageUp, scan::kPageUp, 132, 153};
constexpr Scans kPageDownKey{scan::kPageDown, scan::kPageDown, 118, 161};
constexpr Scans kInsertKey{scan::kInsert, scan::kInsert, 146, 162};
constexpr Scans kDeleteKey{scan::kDelete, scan::kDelete, 147, 163};
constexpr Scans kF1Key{scan::kF1, 84, 94, 104};  // F2 to F10 follow each of these
constexpr Scans kF11Key{scan::kF11, 135, 137, 139};
constexpr Scans kF12Key{scan::kF12, 136, 138, 140};

// Scan codes that only the decoder gives.
constexpr std::uint8_t kAltEscape = 1, kCtrlAt = 3, kAltBackspace = 14, kShiftTab = 15,
                       kAltEnter = 28, kAltTab = 165;

constexpr Scans FunctionKey(int n) {  // F1 to F12
  if (n == 11) return kF11Key;
  if (n == 12) return kF12Key;
  const auto after = [n](std::uint8_t f1) { return static_cast<std::uint8_t>(f1 + n - 1); };
  return {after(kF1Key.plain), after(kF1Key.shift), after(kF1Key.ctrl), after(kF1Key.alt)};
}

// xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4 (+ Meta 8, as Alt).
Key WithModifier(Scans key, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (bits & 4) return Key::Extended(key.ctrl);
  if (bits & 10) return Key::Extended(key.alt);
  if (bits & 1) return Key::Extended(key.shift);
  return Key::Extended(key.plain);
}

// The scan code of Alt with a key of the US layout, 0 when it has none.
std::uint8_t AltScan(unsigned char c) {
  static constexpr std::string_view kRows[] = {"qwertyuiop[]", "asdfghjkl;'`", "\\zxcvbnm,./"};
  static constexpr std::uint8_t kFirst[] = {16, 30, 43};
  if (c >= 'A' && c <= 'Z') c = static_cast<unsigned char>(c - 'A' + 'a');
  if (c >= '1' && c <= '9') return static_cast<std::uint8_t>(120 + (c - '1'));
  switch (c) {
    case '0':
      return 129;
    case '-':
      return 130;
    case '=':
      return 131;
    case 0x7F:
    case 0x08:
      return kAltBackspace;
    case '\r':
      return kAltEnter;
    case '\t':
      return kAltTab;
    default:
      break;
  }
  for (std::size_t r = 0; r < 3; ++r) {
    auto at = kRows[r].find(static_cast<char>(c));
    if (at != std::string_view::npos) return static_cast<std::uint8_t>(kFirst[r] + at);
  }
  return 0;
}

// A single byte below 0x80, outside any sequence.
Key PlainByte(unsigned char b) {
  switch (b) {
    case '\r':
    case '\n':
      return Key::Char(13);
    case 0x7F:
    case 0x08:
      return Key::Char(8);
    case 0x1C:
      return Key::Break();  // Ctrl+\ is the Break key
    case 0x00:
      return Key::Extended(kCtrlAt);
    default:
      return Key::Char(b);
  }
}

// A character typed with modifiers, as kitty and xterm's modifyOtherKeys report it.
std::optional<Key> ModifiedCharacter(int code_point, int modifier) {
  int bits = modifier > 1 ? modifier - 1 : 0;
  if (code_point < 0) return std::nullopt;
  if (code_point < 0x80) {
    auto c = static_cast<unsigned char>(code_point);
    if (bits & 10) {
      std::uint8_t alt = AltScan(c);
      if (c == 0x1B) alt = kAltEscape;
      return alt ? std::optional(Key::Extended(alt)) : std::nullopt;
    }
    if ((bits & 4) && ((c >= 'a' && c <= 'z') || (c >= '@' && c <= '_'))) {
      return PlainByte(static_cast<unsigned char>(c & 0x1F));
    }
    if ((bits & 1) && c == '\t') return Key::Extended(kShiftTab);
    return PlainByte(c);
  }
  if (auto glyph = GlyphFromCodePoint(static_cast<char32_t>(code_point))) return Key::Char(*glyph);
  return std::nullopt;
}

// The numeric parameters of a CSI sequence; sub-parameters after ':' are dropped.
std::array<int, 4> Parameters(std::string_view text, int& count) {
  std::array<int, 4> values{};
  count = 0;
  int value = -1;
  bool sub = false;
  for (std::size_t i = 0; i <= text.size(); ++i) {
    char c = i < text.size() ? text[i] : ';';
    if (c == ';') {
      if (count < 4) values[static_cast<std::size_t>(count)] = value;
      ++count;
      value = -1;
      sub = false;
    } else if (c == ':') {
      sub = true;
    } else if (c >= '0' && c <= '9' && !sub) {
      value = (value < 0 ? 0 : value) * 10 + (c - '0');
      if (value > 0x10FFFF) value = 0x10FFFF;
    }
  }
  if (text.empty()) count = 0;
  return values;
}

std::optional<Key> TildeKey(int number, int modifier) {
  switch (number) {
    case 1:
    case 7:
      return WithModifier(kHomeKey, modifier);
    case 2:
      return WithModifier(kInsertKey, modifier);
    case 3:
      return WithModifier(kDeleteKey, modifier);
    case 4:
    case 8:
      return WithModifier(kEndKey, modifier);
    case 5:
      return WithModifier(kPageUpKey, modifier);
    case 6:
      return WithModifier(kPageDownKey, modifier);
    default:
      break;
  }
  if (number >= 11 && number <= 15) return WithModifier(FunctionKey(number - 10), modifier);
  if (number >= 17 && number <= 21) return WithModifier(FunctionKey(number - 11), modifier);
  if (number == 23 || number == 24) return WithModifier(FunctionKey(number - 12), modifier);
  return std::nullopt;  // bracketed paste marks and the like
}

std::optional<Key> LetterKey(char final, int modifier) {
  switch (final) {
    case 'A':
      return WithModifier(kUpKey, modifier);
    case 'B':
      return WithModifier(kDownKey, modifier);
    case 'C':
      return WithModifier(kRightKey, modifier);
    case 'D':
      return WithModifier(kLeftKey, modifier);
    case 'H':
      return WithModifier(kHomeKey, modifier);
    case 'F':
      return WithModifier(kEndKey, modifier);
    case 'P':
    case 'Q':
    case 'R':
    case 'S':
      return WithModifier(FunctionKey(final - 'P' + 1), modifier);
    case 'Z':
      return Key::Extended(kShiftTab);
    default:
      return std::nullopt;
  }
}

// A complete CSI sequence: `params` between "ESC [" and `final`.
std::optional<Key> CsiKey(std::string_view params, char final) {
  int count = 0;
  std::array<int, 4> p = Parameters(params, count);
  if (!params.empty() && (params[0] < '0' || params[0] > ';')) return std::nullopt;  // private
  auto at = [&](int i, int fallback) {
    return i < count && p[static_cast<std::size_t>(i)] >= 0 ? p[static_cast<std::size_t>(i)]
                                                            : fallback;
  };
  switch (final) {
    case '~':
      if (at(0, 0) == 27) return ModifiedCharacter(at(2, -1), at(1, 1));  // modifyOtherKeys
      return TildeKey(at(0, 0), at(1, 1));
    case '$':
      return TildeKey(at(0, 0), 2);  // rxvt: Shift
    case '^':
      return TildeKey(at(0, 0), 5);  // rxvt: Ctrl
    case '@':
      return TildeKey(at(0, 0), 6);  // rxvt: Ctrl+Shift
    case 'u':
      return ModifiedCharacter(at(0, -1), at(1, 1));  // kitty
    case 'a':
    case 'b':
    case 'c':
    case 'd':
      return LetterKey(static_cast<char>(final - 'a' + 'A'), 2);  // rxvt: Shift+arrow
    case 'R':  // F3 with modifiers on row 1; any other row is a cursor position report
      if (at(0, 1) != 1) return std::nullopt;
      return LetterKey(final, at(1, 1));
    default:
      return LetterKey(final, at(1, 1));
  }
}

std::optional<Key> Ss3Key(char c, int modifier) {
  if (c >= 'a' && c <= 'd') return LetterKey(static_cast<char>(c - 'a' + 'A'), 5);  // rxvt: Ctrl
  if (c == 'M') return Key::Char(13);                                               // keypad Enter
  if (c >= 'j' && c <= 'y') return Key::Char(static_cast<std::uint8_t>(c - 'j' + '*'));  // keypad
  return LetterKey(c, modifier);
}

struct Step {
  std::size_t consumed = 0;  // 0: incomplete, wait for more
  std::optional<Key> key;
  bool overflow = false;  // a sequence or string too long to keep: skip the rest of it
};

// ESC then one of these begins a control string: DCS, SOS, OSC, PM, APC.
bool StartsString(unsigned char second) {
  return second == 'P' || second == 'X' || second == ']' || second == '^' || second == '_';
}

// Where a control string's body ends. BEL or ST (ESC \) ends it and belongs to
// it; an ESC followed by anything else ends it and begins what follows. Not
// found, `length` stops before an ESC that is the body's last byte.
struct StringEnd {
  std::size_t length = 0;
  bool found = false;
};
StringEnd EndOfString(std::string_view body) {
  for (std::size_t i = 0; i < body.size(); ++i) {
    if (body[i] == '\a') return {i + 1, true};
    if (body[i] == '\x1b') {
      if (i + 1 == body.size()) return {i, false};
      return body[i + 1] == '\\' ? StringEnd{i + 2, true} : StringEnd{i, true};
    }
  }
  return {body.size(), false};
}

// Decodes one key at the front of `p` (not empty). With `settle`, nothing
// more will come: an incomplete sequence is resolved as it stands.
Step DecodeOne(std::string_view p, bool settle) {
  const auto byte = [&p](std::size_t i) { return static_cast<unsigned char>(p[i]); };
  const unsigned char b = byte(0);

  if (b >= 0x80) {  // UTF-8
    std::size_t length = b >= 0xF0 ? 4 : b >= 0xE0 ? 3 : 2;
    if (b < 0xC2 || b > 0xF4) return {1, Key::Unmappable()};
    char32_t c = b & (0x3F >> (length - 1));
    for (std::size_t i = 1; i < length; ++i) {
      if (i >= p.size()) return settle ? Step{i, Key::Unmappable()} : Step{};
      unsigned char next = byte(i);
      bool valid = (next & 0xC0) == 0x80;
      if (i == 1) {  // no overlong forms, surrogates or values past U+10FFFF
        if (b == 0xE0 && next < 0xA0) valid = false;
        if (b == 0xED && next > 0x9F) valid = false;
        if (b == 0xF0 && next < 0x90) valid = false;
        if (b == 0xF4 && next > 0x8F) valid = false;
      }
      if (!valid) return {i, Key::Unmappable()};
      c = (c << 6) | (next & 0x3F);
    }
    auto glyph = GlyphFromCodePoint(c);
    return {length, glyph ? Key::Char(*glyph) : Key::Unmappable()};
  }

  if (b != 0x1B) return {1, PlainByte(b)};

  if (p.size() < 2) return settle ? Step{1, Key::Char(27)} : Step{};
  const unsigned char second = byte(1);

  if (second == '[') {
    if (p.size() < 3) return settle ? Step{2, Key::Extended(AltScan('['))} : Step{};
    if (byte(2) == '[') {  // Linux console F1 to F5: ESC [ [ A..E
      if (p.size() < 4) return settle ? Step{3, std::nullopt} : Step{};
      char f = p[3];
      if (f >= 'A' && f <= 'E') return {4, WithModifier(FunctionKey(f - 'A' + 1), 1)};
      return {4, std::nullopt};
    }
    // Parameter and intermediate bytes, then the final byte. A '$' after a
    // bare number is the final byte of rxvt's Shift form; anywhere else it is
    // an intermediate, as in a mode report's "$y".
    std::size_t i = 2;
    bool intermediates = false, bare_number = true;
    for (; i < p.size() && i < kLongestSequence; ++i) {
      const unsigned char c = byte(i);
      if ((c == '$' && bare_number) || c < 0x20 || c > 0x3F) break;
      intermediates = intermediates || c < 0x30;
      bare_number = bare_number && c >= '0' && c <= '9';
    }
    if (i >= kLongestSequence) return {i, std::nullopt, true};
    if (i >= p.size()) return settle ? Step{i, std::nullopt} : Step{};
    const unsigned char final = byte(i);
    if (final != '$' && (final < 0x40 || final > 0x7E)) {
      return {i, std::nullopt};  // malformed: drop what came
    }
    if (i == 2 && final == 'M') {  // an X10 mouse report: button, column and row bytes follow
      if (p.size() < 6) return settle ? Step{p.size(), std::nullopt} : Step{};
      return {6, std::nullopt};
    }
    if (intermediates) return {i + 1, std::nullopt};  // no key has them: a terminal's reply
    return {i + 1, CsiKey(p.substr(2, i - 2), static_cast<char>(final))};
  }

  if (StartsString(second) && !(settle && p.size() == 2)) {  // alone, ESC P is Alt+P and so on
    const StringEnd end = EndOfString(p.substr(2));
    if (end.found) return {2 + end.length, std::nullopt};
    if (settle) return {p.size(), std::nullopt};  // cut off: dropped
    if (p.size() >= kLongestSequence) return {2, std::nullopt, true};
    return {};
  }

  if (second == 'O') {
    if (p.size() < 3) return settle ? Step{2, Key::Extended(AltScan('o'))} : Step{};
    unsigned char c = byte(2);
    if (c >= '1' && c <= '9') {  // an old modifier form: ESC O 5 A
      if (p.size() < 4) return settle ? Step{3, std::nullopt} : Step{};
      return {4, Ss3Key(p[3], c - '0')};
    }
    return {3, Ss3Key(static_cast<char>(c), 1)};
  }

  // Esc then another key: Alt with that key, where it has a scan code.
  if (std::uint8_t alt = AltScan(second)) return {2, Key::Extended(alt)};
  return {1, Key::Char(27)};
}

}  // namespace

void KeyDecoder::Feed(std::string_view bytes, std::int64_t now_ms, std::vector<Key>& out) {
  last_ms_ = now_ms;
  if (skipping_ == Skipping::kStringEscape && !bytes.empty()) {
    skipping_ = Skipping::kNone;
    if (bytes[0] == '\\') {
      bytes.remove_prefix(1);  // ST: the string ends
    } else {
      pending_.push_back('\x1b');  // the ESC ended the string and begins what follows
    }
  }
  if (skipping_ != Skipping::kNone) bytes = Skip(bytes);
  pending_.append(bytes);
  std::size_t at = 0;
  while (at < pending_.size()) {
    Step step = DecodeOne(std::string_view(pending_).substr(at), false);
    if (step.consumed == 0) break;
    if (step.key) out.push_back(*step.key);
    if (step.overflow) {  // drop the rest of the over-long sequence or string as well
      skipping_ = pending_[at + 1] == '[' ? Skipping::kSequence : Skipping::kString;
      at += step.consumed;
      const std::string_view rest = std::string_view(pending_).substr(at);
      at += rest.size() - Skip(rest).size();
    } else {
      at += step.consumed;
    }
  }
  pending_.erase(0, at);
}

std::string_view KeyDecoder::Skip(std::string_view bytes) {
  if (skipping_ == Skipping::kString) {
    const StringEnd end = EndOfString(bytes);
    if (end.found) {
      skipping_ = Skipping::kNone;
      return bytes.substr(end.length);
    }
    if (end.length < bytes.size()) skipping_ = Skipping::kStringEscape;  // the next byte tells
    return {};
  }
  std::size_t i = 0;
  while (i < bytes.size() && static_cast<unsigned char>(bytes[i]) >= 0x20 &&
         static_cast<unsigned char>(bytes[i]) <= 0x3F) {
    ++i;
  }
  if (i < bytes.size()) {
    const auto b = static_cast<unsigned char>(bytes[i]);
    if (b >= 0x40 && b <= 0x7E) ++i;  // the final byte ends the sequence
    skipping_ = Skipping::kNone;
  }
  return bytes.substr(i);
}

void KeyDecoder::Expire(std::int64_t now_ms, std::vector<Key>& out) {
  if (now_ms < last_ms_ + kEscapeTimeoutMs) return;
  skipping_ = Skipping::kNone;  // an over-long sequence or string that never ended ends here
  std::size_t at = 0;
  while (at < pending_.size()) {
    Step step = DecodeOne(std::string_view(pending_).substr(at), true);
    if (step.key) out.push_back(*step.key);
    at += step.consumed;
  }
  pending_.clear();
}

std::optional<std::int64_t> KeyDecoder::Deadline() const {
  if (pending_.empty() && skipping_ == Skipping::kNone) return std::nullopt;
  return last_ms_ + kEscapeTimeoutMs;
}

}  // namespace console
