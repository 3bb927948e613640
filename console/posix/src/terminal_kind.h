// What kind of terminal the session draws on, as pure functions of what the
// environment, the locale and the terminal itself say: the character set,
// the colours, and the probe that asks a terminal whether it shows UTF-8.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <string_view>

#include "console/text_console.h"

namespace console {

enum class Charset {
  kUtf8,
  kOther,    // a named character set that is not UTF-8
  kUnnamed,  // the C/POSIX locale: only the terminal can tell
};

// The character set of a locale: `locale` as setlocale(LC_CTYPE, "") named
// it (null: the user's locale could not be set), `codeset` as
// nl_langinfo(CODESET) then gave it.
Charset CharsetOf(const char* locale, const char* codeset);

// The colours from COLORTERM, TERM and STY (each null when unset): the exact
// palette in 24-bit colour where the terminal says it has it, except inside
// GNU screen, which passes the outer terminal's COLORTERM on but reads
// 24-bit colour as a reset; else the nearest entries of the 256-colour
// palette where TERM ends in -256color; else the 16 ANSI colours.
ColourMode ColourModeOf(const char* colorterm, const char* term, const char* sty);

// The probe: a two-byte UTF-8 character whose bytes hold no C1 control,
// then a request for the cursor's position. A UTF-8 terminal advances one
// column, an 8-bit terminal two. The erase blanks whatever was shown.
inline constexpr std::string_view kProbe = "\r\xc3\xa9\x1b[6n";  // CR, U+00E9, DSR 6
inline constexpr std::string_view kProbeErase = "\r  \r";        // CR, two blanks, CR

// Whether the answer's column shows UTF-8; only two columns mean otherwise.
bool AnswerShowsUtf8(int column);

// The probe's answer, taken out of the input: the first cursor position
// report (CSI row ; column R) that comes before a deadline, however late,
// so that it never reads as a key (on row 1 it looks like Shift+F3).
// Everything else is passed on in order; the start of a report cut off at
// the end of a read is held back until the rest comes, or for kHoldMs.
class ProbeAnswer {
 public:
  static constexpr std::int64_t kHoldMs = 30;

  // The probe went out: a report before `until_ms` is its answer.
  void Await(std::int64_t until_ms) { until_ms_ = until_ms; }
  // Input that arrived at `now_ms`, less the answer and what is held back.
  std::string Take(std::string_view bytes, std::int64_t now_ms);
  // What was held back, once it has waited kHoldMs or the deadline passed.
  std::string Expire(std::int64_t now_ms);
  // When Expire has something to give, if anything is held back.
  std::optional<std::int64_t> Deadline() const;
  // The answer's column, once it has come.
  std::optional<int> column() const { return column_; }

 private:
  bool Awaiting(std::int64_t now_ms) const { return !column_ && now_ms < until_ms_; }

  std::int64_t until_ms_ = 0;
  std::optional<int> column_;
  std::string held_;
  std::int64_t held_since_ms_ = 0;
};

}  // namespace console
