// Bytes from the keyboard to keys. The decoder keeps incomplete UTF-8 and
// escape sequences across reads; the caller supplies the time, so the lone
// Esc timeout is decided on the caller's clock. Terminal replies, mouse
// reports and control strings that arrive among the keys give no key.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>
#include <vector>

namespace console {

struct Key {
  enum class Kind : std::uint8_t {
    kChar,        // a key with a character code
    kExtended,    // a key without one, by its PC scan code
    kBreak,       // Ctrl+Break (typed as Ctrl+\)
    kUnmappable,  // a character code page 437 lacks, or malformed input
  };
  Kind kind = Kind::kChar;
  std::uint8_t code = 0;

  static constexpr Key Char(std::uint8_t code) { return {Kind::kChar, code}; }
  static constexpr Key Extended(std::uint8_t scan) { return {Kind::kExtended, scan}; }
  static constexpr Key Break() { return {Kind::kBreak, 0}; }
  static constexpr Key Unmappable() { return {Kind::kUnmappable, 0}; }
  bool operator==(const Key&) const = default;
};

// PC scan codes of the navigation and function keys, pressed alone: the
// decoder's tables start from them and the line editor reads them.
namespace scan {
inline constexpr std::uint8_t kF1 = 59;  // F2 to F10 follow: 60 to 68
inline constexpr std::uint8_t kHome = 71, kUp = 72, kPageUp = 73, kLeft = 75, kRight = 77,
                              kEnd = 79, kDown = 80, kPageDown = 81, kInsert = 82, kDelete = 83;
inline constexpr std::uint8_t kF11 = 133, kF12 = 134;
}  // namespace scan

class KeyDecoder {
 public:
  // How long an Esc, or the start of a sequence, waits for what follows it.
  static constexpr std::int64_t kEscapeTimeoutMs = 30;

  // Decodes `bytes` that arrived at `now_ms`, appending the keys they complete.
  void Feed(std::string_view bytes, std::int64_t now_ms, std::vector<Key>& out);
  // Settles an incomplete sequence once its timeout has passed at `now_ms`.
  void Expire(std::int64_t now_ms, std::vector<Key>& out);
  // When Expire has something to settle, if anything is pending.
  std::optional<std::int64_t> Deadline() const;

 private:
  // What the rest of an over-long sequence is dropped through.
  enum class Skipping : std::uint8_t {
    kNone,
    kSequence,      // a CSI sequence: through its final byte
    kString,        // a control string: through BEL or ST
    kStringEscape,  // a control string up to an ESC: ST if a backslash follows
  };

  // Drops the rest of an over-long sequence or string; returns what follows it.
  std::string_view Skip(std::string_view bytes);

  std::string pending_;  // empty while skipping
  Skipping skipping_ = Skipping::kNone;
  std::int64_t last_ms_ = 0;
};

}  // namespace console
