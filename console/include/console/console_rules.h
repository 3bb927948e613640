// How the consoles of the two programs differ, one field a rule, so that a
// reader sees every difference in one place and each operation asks the rule
// it needs. A program passes its set to the console that runs it.
#pragma once

namespace console {

struct ConsoleRules {
  // An argument out of range is a fatal fault ("Illegal function call");
  // otherwise a place off the screen is ignored and a colour is masked.
  bool range_faults;
  // A key without a character code reads as 0, then its scan code at the next
  // read; otherwise it reads as 0 once.
  bool extended_key_reads_twice;
  // A text longer than the rest of its row starts on the next row.
  bool long_text_starts_new_row;
  // The last of the text rows until SetTextRows changes them.
  int last_text_row_at_start;
  // What Break does: "*Break*" then "Hit any key" and status 0, or "^C", a
  // line end and status 255.
  enum class BreakEnd { kHitAnyKey, kCaretC };
  BreakEnd break_end;
  // A Break noted meanwhile ends the program after a text output too, not
  // only at a key read.
  bool break_acts_after_output;
  // The cursor shows while the program waits for a key; otherwise only during
  // a line entry.
  bool cursor_shown_at_key_waits;
};

// The board program's console.
inline constexpr ConsoleRules kVelmorRules{
    .range_faults = true,
    .extended_key_reads_twice = false,
    .long_text_starts_new_row = true,
    .last_text_row_at_start = 24,
    .break_end = ConsoleRules::BreakEnd::kHitAnyKey,
    .break_acts_after_output = false,
    .cursor_shown_at_key_waits = false,
};

// The page viewer's console.
inline constexpr ConsoleRules kNoticeRules{
    .range_faults = false,
    .extended_key_reads_twice = true,
    .long_text_starts_new_row = false,
    .last_text_row_at_start = 25,
    .break_end = ConsoleRules::BreakEnd::kCaretC,
    .break_acts_after_output = true,
    .cursor_shown_at_key_waits = true,
};

}  // namespace console
