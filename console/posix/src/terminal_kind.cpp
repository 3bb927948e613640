#include "terminal_kind.h"

#include <algorithm>
#include <utility>

namespace console {
namespace {

constexpr std::size_t kMostDigits = 9;  // a longer number is no report

// How a cursor position report (ESC [ row ; column R) matches the text
// from an ESC on.
struct Match {
  enum class Kind { kNone, kPrefix, kWhole } kind = Kind::kNone;
  std::size_t length = 0;
  int column = 0;
};

Match MatchReport(std::string_view text) {
  using Kind = Match::Kind;
  constexpr char kAfter[2] = {';', 'R'};  // what ends the row, and the column
  std::size_t i = 1;
  if (i == text.size()) return {Kind::kPrefix};
  if (text[i++] != '[') return {};
  int numbers[2] = {0, 0};
  for (std::size_t n = 0; n < 2; ++n) {
    const std::size_t start = i;
    for (; i < text.size() && text[i] >= '0' && text[i] <= '9'; ++i) {
      if (i - start == kMostDigits) return {};
      numbers[n] = numbers[n] * 10 + (text[i] - '0');
    }
    if (i == text.size()) return {Kind::kPrefix};
    if (i == start || text[i++] != kAfter[n]) return {};
  }
  return {Kind::kWhole, i, numbers[1]};
}

bool EndsWith(std::string_view text, std::string_view end) {
  return text.size() >= end.size() && text.substr(text.size() - end.size()) == end;
}

}  // namespace

Charset CharsetOf(const char* locale, const char* codeset) {
  if (!locale) return Charset::kUnnamed;
  const std::string_view name = locale;
  const std::string_view set = codeset ? codeset : "";
  if (set == "UTF-8") return Charset::kUtf8;
  // glibc names plain ASCII so; the C and POSIX locales name nothing.
  if (name == "C" || name == "POSIX" || set == "ANSI_X3.4-1968") return Charset::kUnnamed;
  return Charset::kOther;
}

ColourMode ColourModeOf(const char* colorterm, const char* term, const char* sty) {
  const std::string_view says = colorterm ? colorterm : "";
  const bool direct =
      says == "truecolor" || says == "24bit" || EndsWith(term ? term : "", "-direct");
  const bool inside_screen = sty && *sty;
  if (direct && !inside_screen) return ColourMode::kTrueColour;
  // Inside GNU screen, TERM is screen's own: screen-256color where it was
  // set up for the 256 colours, which it then passes on or maps down itself.
  return EndsWith(term ? term : "", "-256color") ? ColourMode::kPalette256 : ColourMode::kAnsi16;
}

bool AnswerShowsUtf8(int column) { return column != 3; }

std::string ProbeAnswer::Take(std::string_view bytes, std::int64_t now_ms) {
  const bool was_holding = !held_.empty();
  held_.append(bytes);
  if (!Awaiting(now_ms)) return std::exchange(held_, {});
  for (std::size_t at = held_.find('\x1b'); at != std::string::npos;
       at = held_.find('\x1b', at + 1)) {
    const Match match = MatchReport(std::string_view(held_).substr(at));
    if (match.kind == Match::Kind::kWhole) {
      column_ = match.column;
      held_.erase(at, match.length);
      return std::exchange(held_, {});
    }
    if (match.kind == Match::Kind::kPrefix) {  // a report may be under way: it reaches the end
      if (at > 0 || !was_holding) held_since_ms_ = now_ms;
      std::string passed = held_.substr(0, at);
      held_.erase(0, at);
      return passed;
    }
  }
  return std::exchange(held_, {});
}

std::string ProbeAnswer::Expire(std::int64_t now_ms) {
  if (const auto deadline = Deadline(); deadline && now_ms >= *deadline) {
    return std::exchange(held_, {});
  }
  return {};
}

std::optional<std::int64_t> ProbeAnswer::Deadline() const {
  if (held_.empty()) return std::nullopt;
  return std::min(held_since_ms_ + kHoldMs, until_ms_);
}

}  // namespace console
