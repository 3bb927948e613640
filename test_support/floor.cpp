#include "floor.h"

#include <algorithm>
#include <array>
#include <utility>
#include <vector>

#include "renderer.h"

namespace test_support {
namespace {

constexpr int kNever = 1 << 28;
// Rewriting more unchanged cells than this never pays: any move costs less
// than a dozen bytes, and a rewrite at least a byte a cell.
constexpr int kRewriteReach = 64;
constexpr int kSyncBytes = 16;     // CSI ? 2026 h ... CSI ? 2026 l
constexpr int kLineEndBytes = 2;   // CR LF
constexpr int kShowHideBytes = 6;  // CSI ? 25 h or l
constexpr int kResetBytes = 3;     // CSI m

constexpr std::array<int, 16> kPalette = {
    0x000000, 0x0000AA, 0x00AA00, 0x00AAAA, 0xAA0000, 0xAA00AA, 0xAA5500, 0xAAAAAA,
    0x555555, 0x5555FF, 0x55FF55, 0x55FFFF, 0xFF5555, 0xFF55FF, 0xFFFF55, 0xFFFFFF};

int Digits(int n) {
  int digits = 1;
  for (; n >= 10; n /= 10) ++digits;
  return digits;
}

// A CSI sequence with one count that may be left out when it is 1.
int CountedBytes(int n) { return 3 + (n == 1 ? 0 : Digits(n)); }

struct Cursor {
  int row;
  int column;
  bool pending;  // the column is past the last one until an absolute move
};

// The cheapest move that writes nothing.
int MoveBytes(Cursor from, int row, int column) {
  if (!from.pending && from.row == row && from.column == column) return 0;
  const int cup = 3 + (row == 1 ? 0 : Digits(row)) + (column == 1 ? 0 : 1 + Digits(column));
  int vertical = 0;
  if (row > from.row) {
    vertical = std::min({row - from.row, CountedBytes(row - from.row), CountedBytes(row)});
  } else if (row < from.row) {
    vertical = std::min(CountedBytes(from.row - row), CountedBytes(row));  // CUU, VPA
  }
  int horizontal = 0;
  const int cha = CountedBytes(column);
  if (column == 1 && (from.pending || from.column != 1)) {
    horizontal = 1;  // CR
  } else if (from.pending) {
    horizontal = cha;
  } else if (column < from.column) {
    const int left = from.column - column;
    horizontal = std::min({left, CountedBytes(left), cha});  // BS, CUB, CHA
  } else if (column > from.column) {
    horizontal = std::min(CountedBytes(column - from.column), cha);  // CUF, CHA
  }
  return std::min(cup, vertical + horizontal);
}

int Utf8Bytes(char32_t c) { return c < 0x80 ? 1 : c < 0x800 ? 2 : c < 0x10000 ? 3 : 4; }

// The pen as the dynamic program keeps it.
struct Pen {
  int foreground = -1;
  int background = -1;
  bool blink = false;
  bool plain = false;  // nothing but colours and blink set since a reset

  int Key() const { return (((foreground + 1) * 17 + background + 1) * 2 + blink) * 2 + plain; }
};

// SGR parameters: how many, and their length in all.
struct Params {
  int count = 0;
  int length = 0;
  void Add(int bytes) {
    ++count;
    length += bytes;
  }
};

class Costs {
 public:
  explicit Costs(console::ColourMode colour) : colour_(colour) {}

  // One colour's SGR parameters.
  int Colour(int colour, bool background) const {
    if (colour_ == console::ColourMode::kPalette256) {
      return 5 + Digits(console::Renderer::Nearest256(colour));  // 38;5;n, 48;5;n
    }
    if (colour_ == console::ColourMode::kTrueColour) {
      const int rgb = kPalette[static_cast<std::size_t>(colour)];
      return 5 + Digits(rgb >> 16) + 1 + Digits((rgb >> 8) & 0xFF) + 1 + Digits(rgb & 0xFF);
    }
    return background && colour >= 8 ? 3 : 2;  // 3x, 9x, 4x, 10x
  }

  // The SGRs that give `pen` what `look` needs, with a reset first if
  // `reset`, and for a blank its foreground set to `blank_foreground` (-1:
  // left as it is). Returns the bytes and updates the pen; kNever if the
  // look cannot be had that way.
  int Sgr(Pen& pen, const Look& look, bool reset, int blank_foreground) const {
    if (!look.plain) return kNever;
    const bool blank = IsBlank(look);
    if (!pen.plain) reset = true;
    Pen next = pen;
    if (reset) next = Pen{-1, -1, false, true};
    Params colours, others;
    if (reset) others.Add(1);
    if (next.blink != look.blink) others.Add(look.blink ? 1 : 2);  // 5, 25
    next.blink = look.blink;
    const int foreground = blank ? blank_foreground : look.foreground;
    if (foreground >= 0 && foreground != next.foreground) {
      colours.Add(Colour(foreground, false));
      next.foreground = foreground;
    } else if (foreground < 0 && !blank && next.foreground != -1) {
      return kNever;  // the default colour comes only with a reset
    }
    if (look.background >= 0 && look.background != next.background) {
      colours.Add(Colour(look.background, true));
      next.background = look.background;
    } else if (look.background < 0 && next.background != -1) {
      return kNever;
    }
    pen = next;
    if (colours.count == 0 && others.count == 0) return 0;
    if (colour_ == console::ColourMode::kTrueColour && colours.count > 0) {
      // Each 24-bit colour in an SGR of its own; the other parameters join one.
      return 3 * colours.count + colours.length + others.count + others.length;
    }
    const int count = colours.count + others.count;
    return 3 + count - 1 + colours.length + others.length;
  }

  // Writing `look` from `pen`: every way of setting the pen that can pay.
  template <typename Visit>
  void Writes(const Pen& pen, const Look& look, Visit visit) const {
    const int glyph = IsBlank(look) ? 1 : Utf8Bytes(look.glyph);
    for (bool reset : {false, true}) {
      if (reset && !pen.plain) continue;  // the same as without
      Pen next = pen;
      const int bytes = Sgr(next, look, reset, -1);
      if (bytes < kNever) visit(next, bytes + glyph);
      // A blank whose SGR is needed anyway may set the foreground of the
      // glyphs that follow it, at the price of a parameter.
      if (!IsBlank(look) || bytes == 0 || colour_ == console::ColourMode::kTrueColour) continue;
      for (int f = 0; f < 16; ++f) {
        Pen chosen = pen;
        const int with = Sgr(chosen, look, reset, f);
        if (with < kNever && chosen.foreground != next.foreground) visit(chosen, with + glyph);
      }
    }
  }

 private:
  console::ColourMode colour_;
};

// The cheapest way to write every cell in `must`, from `start` and `pen`,
// ending as `after` asks (its cursor where it is shown).
int CellsAndCursor(const TerminalScreen& after, const std::vector<bool>& must, Cursor start,
                   Pen pen, const Costs& costs, bool place_cursor) {
  const int columns = after.columns;
  const int cells = after.rows * columns;
  std::vector<int> next_must(static_cast<std::size_t>(cells) + 1, cells);
  for (int p = cells - 1; p >= 0; --p) {
    next_must[static_cast<std::size_t>(p)] =
        must[static_cast<std::size_t>(p)] ? p : next_must[static_cast<std::size_t>(p) + 1];
  }
  // states[2p + pending]: the pens the cursor can stand with before cell p
  // (pending: after the last column of the row before it), each at its cost.
  std::vector<std::vector<std::pair<Pen, int>>> states(2 * (static_cast<std::size_t>(cells) + 1));
  auto offer = [&](int p, bool pending, const Pen& p_pen, int cost) {
    auto& at = states[2 * static_cast<std::size_t>(p) + pending];
    for (auto& [known, best] : at) {
      if (known.Key() == p_pen.Key()) {
        best = std::min(best, cost);
        return;
      }
    }
    at.emplace_back(p_pen, cost);
  };
  auto row_of = [columns](int p) { return p / columns + 1; };
  auto column_of = [columns](int p) { return p % columns + 1; };
  // Moves from `from` to the start of a run of cells written up to `target`,
  // the next cell that must change: that cell itself, or a few cells before
  // it on its row, none before `not_before`.
  auto jumps = [&](Cursor from, int not_before, int target, const Pen& p_pen, int cost) {
    if (target >= cells) return;
    const int row_start = (row_of(target) - 1) * columns;
    for (int j = std::max({not_before, row_start, target - kRewriteReach}); j <= target; ++j) {
      offer(j, false, p_pen, cost + MoveBytes(from, row_of(j), column_of(j)));
    }
  };
  // Once every cell is written, the cursor goes where it is shown: by a move,
  // or by rewriting the cells before that place.
  const int place = (after.cursor_row - 1) * columns + after.cursor_column - 1;
  auto finish = [&](Cursor at, int cost) {
    if (!place_cursor) return cost;
    // Waiting to wrap after the last column, the cursor shows in it.
    if (at.pending && at.row == after.cursor_row && after.cursor_column == columns) return cost;
    return cost + MoveBytes(at, after.cursor_row, after.cursor_column);
  };

  int best = kNever;
  // A state's next target: the next cell that must change, else the cursor's place.
  auto target_of = [&](int p, bool pending) {
    const int target = next_must[static_cast<std::size_t>(p)];
    if (target < cells || !place_cursor) return target;
    return place >= p && !(pending && place == p - 1) ? place : cells;
  };
  jumps(start, 0, target_of(0, false), pen, 0);
  best = next_must[0] == cells ? finish(start, 0) : kNever;
  for (int p = 0; p <= cells; ++p) {
    // Pending first: its moves reach the cell it stands before.
    for (bool pending : {true, false}) {
      for (const auto& state : states[2 * static_cast<std::size_t>(p) + pending]) {
        const Pen& p_pen = state.first;
        const int cost = state.second;
        const Cursor cursor =
            pending ? Cursor{row_of(p - 1), columns, true} : Cursor{row_of(p), column_of(p), false};
        if (next_must[static_cast<std::size_t>(p)] == cells) {
          best = std::min(best, finish(cursor, cost));
        }
        const int target = target_of(p, pending);
        if (target == cells || (!pending && target == p && target == place &&
                                next_must[static_cast<std::size_t>(p)] == cells)) {
          continue;
        }
        jumps(cursor, pending ? p : p + 1, target, p_pen, cost);
        const bool rewrite = row_of(p) == row_of(target) && target - p <= kRewriteReach;
        if (pending || !(must[static_cast<std::size_t>(p)] || rewrite)) continue;
        const bool last_column = column_of(p) == columns;
        costs.Writes(
            p_pen, after.cells[static_cast<std::size_t>(p)],
            [&](const Pen& next, int bytes) { offer(p + 1, last_column, next, cost + bytes); });
      }
    }
  }
  return best;
}

// An update's bytes with the synchronized-output brackets it needs: only
// one too large for a terminal to take whole has them.
int WithBrackets(int bytes) {
  return bytes > static_cast<int>(console::Renderer::kWholeWriteBytes) ? bytes + kSyncBytes : bytes;
}

Pen PenOf(const TerminalScreen& screen) {
  return Pen{screen.pen.foreground, screen.pen.background, screen.pen.blink, screen.pen.plain};
}

}  // namespace

bool IsBlank(const Look& look) {
  return look.glyph == 0 || look.glyph == U' ' || look.glyph == 0xA0;
}

bool SameLook(const Look& a, const Look& b) {
  if (IsBlank(a) != IsBlank(b) || a.background != b.background || a.blink != b.blink ||
      a.plain != b.plain) {
    return false;
  }
  return IsBlank(a) || (a.glyph == b.glyph && a.foreground == b.foreground);
}

std::size_t FloorBytes(const TerminalScreen& before, const TerminalScreen& after,
                       const FloorRules& rules) {
  const Costs costs(rules.colour);
  const int rows = after.rows, columns = after.columns;
  const auto cells = static_cast<std::size_t>(rows * columns);
  const Cursor start{before.cursor_row, before.cursor_column, before.cursor_pending};
  const bool place_cursor = after.cursor_visible || rules.leave;
  // The cursor's visibility, and at the end the pen's reset and a line end
  // where the cursor is not in column 1.
  int fixed = before.cursor_visible != after.cursor_visible ? kShowHideBytes : 0;
  if (rules.leave) fixed += kResetBytes;
  if (rules.leave && after.cursor_column != 1) fixed += kLineEndBytes;

  // Without a scroll, then after each scroll allowed.
  std::vector<bool> must(cells);
  for (std::size_t k = 0; k < cells; ++k) must[k] = !SameLook(before.cells[k], after.cells[k]);
  int best =
      WithBrackets(CellsAndCursor(after, must, start, PenOf(before), costs, place_cursor) + fixed);

  for (const Scroll& scroll : rules.scrolls) {
    if (scroll.first < 1 || scroll.last > rows || scroll.count < 1 ||
        scroll.count > scroll.last - scroll.first) {
      continue;
    }
    int bytes = 0;
    Cursor cursor = start;
    if (scroll.first == 1 && scroll.last == rows) {
      // To the bottom row, keeping the column where that is cheapest.
      const int keep = start.pending ? kNever : MoveBytes(start, rows, start.column);
      const int home = MoveBytes(start, rows, 1);
      bytes = std::min(keep, home) + scroll.count;
      cursor = Cursor{rows, keep <= home ? start.column : 1, false};
    } else {
      // DECSTBM (the cursor goes home), the line feeds, DECSTBM reset.
      const int region = scroll.last == rows ? 3 + Digits(scroll.first)
                                             : 4 + (scroll.first == 1 ? 0 : Digits(scroll.first)) +
                                                   Digits(scroll.last);
      bytes = region + MoveBytes({1, 1, false}, scroll.last, 1) + scroll.count + 3;
      cursor = Cursor{1, 1, false};
    }
    // The rows that moved, as the terminal now shows them; the new rows must be written.
    std::vector<bool> moved(cells);
    int changed = 0;
    for (int row = 1; row <= rows; ++row) {
      for (int column = 1; column <= columns; ++column) {
        const std::size_t k = after.Index(row, column);
        const bool inside = row >= scroll.first && row <= scroll.last;
        const int from = row + scroll.count;
        if (!inside) {
          moved[k] = must[k];
        } else if (from > scroll.last) {
          moved[k] = true;
        } else {
          moved[k] = !SameLook(before.At(from, column), after.cells[k]);
        }
        changed += moved[k];
      }
    }
    // Every cell written costs a byte at least: a scroll that cannot do better is not tried.
    if (bytes + changed + fixed >= best) continue;
    bytes += CellsAndCursor(after, moved, cursor, PenOf(before), costs, place_cursor);
    best = std::min(best, WithBrackets(bytes + fixed));
  }
  return static_cast<std::size_t>(best);
}

}  // namespace test_support
