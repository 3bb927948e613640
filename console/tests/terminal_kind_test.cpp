/*
 * Pins down how the character set and colour depth of a terminal are worked out from the locale,
 * from environment values and from the terminal's answer to a probe. The locale and colour choices
 * are plain functions, checked row by row against tables. ProbeAnswer keeps state instead: Await
 * opens the wait for a report, Take filters each piece of input, and Expire hands back bytes held
 * too long. Times are passed in as numbers, so no test really waits.
 */
#include "terminal_kind.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

namespace console {
namespace {

// The codeset decides between the last four rows and the others: en_US with plain ASCII comes out
// like C and POSIX. A locale that cannot be set arrives as two null pointers and counts as unnamed
// too.
TEST(TerminalKind, CharsetOfTheLocale) {
  struct Row {
    const char* label;
    const char* locale;
    const char* codeset;
    Charset charset;
  };
  const Row rows[] = {
      {"a UTF-8 locale", "en_GB.UTF-8", "UTF-8", Charset::kUtf8},
      {"C.UTF-8", "C.UTF-8", "UTF-8", Charset::kUtf8},
      {"an 8-bit locale", "de_DE.ISO-8859-1", "ISO-8859-1", Charset::kOther},
      {"the C locale", "C", "ANSI_X3.4-1968", Charset::kUnnamed},
      {"the POSIX locale", "POSIX", "ANSI_X3.4-1968", Charset::kUnnamed},
      {"a locale that names plain ASCII", "en_US", "ANSI_X3.4-1968", Charset::kUnnamed},
      {"a locale that cannot be set", nullptr, nullptr, Charset::kUnnamed},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(CharsetOf(row.locale, row.codeset), row.charset) << row.label;
  }
}

// A non-empty sty rules out 24-bit colour whatever else is said: truecolor with TERM screen gives
// 16 colours, with screen-256color 256. An empty sty counts as not set. The endings of TERM must
// match with their hyphen, so neither "direct" nor "xterm-256color-x" qualifies.
TEST(TerminalKind, ColourModeFromTheEnvironment) {
  struct Row {
    const char* label;
    const char* colorterm;
    const char* term;
    const char* sty;
    ColourMode mode;
  };
  constexpr ColourMode kExact = ColourMode::kTrueColour, kAnsi = ColourMode::kAnsi16,
                       k256 = ColourMode::kPalette256;
  const Row rows[] = {
      {"nothing said", nullptr, nullptr, nullptr, kAnsi},
      {"COLORTERM=truecolor", "truecolor", "xterm-256color", nullptr, kExact},
      {"COLORTERM=24bit", "24bit", "xterm-256color", nullptr, kExact},
      {"TERM ending in -direct", nullptr, "xterm-direct", nullptr, kExact},
      {"TERM=direct is no -direct", nullptr, "direct", nullptr, kAnsi},
      {"COLORTERM=yes, TERM -256color", "yes", "xterm-256color", nullptr, k256},
      {"xterm-256color: 256 colours, not 24-bit", nullptr, "xterm-256color", nullptr, k256},
      {"tmux-256color", nullptr, "tmux-256color", nullptr, k256},
      {"xterm: 16", nullptr, "xterm", nullptr, kAnsi},
      {"linux: 16", nullptr, "linux", nullptr, kAnsi},
      {"xterm-88color: 16", nullptr, "xterm-88color", nullptr, kAnsi},
      {"-256color not at the end", nullptr, "xterm-256color-x", nullptr, kAnsi},
      {"inside GNU screen", "truecolor", "screen", "4242.pts-0.host", kAnsi},
      {"inside GNU screen set up for 256", "truecolor", "screen-256color", "1.tty", k256},
      {"TERM -direct inside GNU screen", nullptr, "xterm-direct", "1.tty", kAnsi},
      {"STY set but empty", "24bit", "xterm", "", kExact},
  };
  for (const Row& row : rows) {
    EXPECT_EQ(ColourModeOf(row.colorterm, row.term, row.sty), row.mode) << row.label;
  }
}

// The argument is the column the terminal reports after the probe's bytes were written from column
// 1, so 2 means that they took one column.
TEST(TerminalKind, TheProbesAnswer) {
  EXPECT_TRUE(AnswerShowsUtf8(2)) << "one column advanced: UTF-8";
  EXPECT_FALSE(AnswerShowsUtf8(3)) << "two columns: an 8-bit terminal";
  EXPECT_TRUE(AnswerShowsUtf8(1)) << "the terminal showed nothing: it is not 8-bit";
}

// Input arriving in pieces, each at a time; what the program gets of it, the
// answer's column, and what is still held back at the end.
struct Arrival {
  // Compared with the 5000 given to Await: a report at 2000 is still the answer, one at 6000 is
  // ordinary input.
  std::int64_t at_ms;
  std::string bytes;
};

TEST(TerminalKind, ProbeAnswerIsTakenOutOfTheInputWheneverItComes) {
  struct Row {
    const char* label;
    std::vector<Arrival> input;
    std::string keys;
    // Empty when no report was taken as the answer.
    std::optional<int> column;
  };
  const Row rows[] = {
      {"the answer alone", {{10, "\x1b[7;2R"}}, "", 2},
      {"on row 1 it is no Shift+F3", {{10, "\x1b[1;2R"}}, "", 2},
      {"late, after the short wait", {{2000, "\x1b[1;3R"}}, "", 3},
      {"keys before and after it", {{10, "ab\x1b[12;2Rcd"}}, "abcd", 2},
      {"cut in two", {{10, "x\x1b[1"}, {12, ";2Ry"}}, "xy", 2},
      {"cut after its ESC", {{10, "\x1b"}, {11, "[1;2R"}}, "", 2},
      {"only the first report is the answer", {{10, "\x1b[1;2R\x1b[1;3R"}}, "\x1b[1;3R", 2},
      {"a key's sequence passes", {{10, "\x1b[A\x1b[1;5D"}}, "\x1b[A\x1b[1;5D", std::nullopt},
      {"a report too long to be one passes",
       {{10, "\x1b[1;12345678901R"}},
       "\x1b[1;12345678901R",
       std::nullopt},
      {"after the deadline it is a key again", {{6000, "\x1b[1;2R"}}, "\x1b[1;2R", std::nullopt},
  };
  for (const Row& row : rows) {
    SCOPED_TRACE(row.label);
    ProbeAnswer answer;
    answer.Await(5000);
    std::string keys;
    // Carries a partial report from one piece to the next. In "cut in two", ESC [1 is held until
    // ;2R completes it 2 ms later, so just x and y reach the program.
    for (const Arrival& arrival : row.input) keys += answer.Take(arrival.bytes, arrival.at_ms);
    // A time far past any hold or deadline in the table, so bytes still held come out and are
    // compared too; otherwise a lost key would go unnoticed.
    keys += answer.Expire(100000);
    EXPECT_EQ(keys, row.keys);
    EXPECT_EQ(answer.column(), row.column);
  }
}

TEST(TerminalKind, TheStartOfAReportIsHeldOnlyBriefly) {
  ProbeAnswer answer;
  answer.Await(5000);
  EXPECT_EQ(answer.Take("a\x1b", 100), "a");
  ASSERT_TRUE(answer.Deadline().has_value()) << "a lone Esc may begin the answer";
  EXPECT_EQ(*answer.Deadline(), 100 + ProbeAnswer::kHoldMs);
  // The hold ends exactly at the deadline: one millisecond earlier nothing is released.
  EXPECT_EQ(answer.Expire(100 + ProbeAnswer::kHoldMs - 1), "");
  EXPECT_EQ(answer.Expire(100 + ProbeAnswer::kHoldMs), "\x1b") << "then it is the user's Esc";
  EXPECT_FALSE(answer.Deadline().has_value());
  // Releasing the held Esc does not end the wait begun by Await, so a whole report arriving
  // afterwards is still taken out of the input.
  EXPECT_EQ(answer.Take("\x1b[1;2R", 200), "") << "the answer may still come";
  EXPECT_EQ(answer.column(), 2);
}

}  // namespace
}  // namespace console
