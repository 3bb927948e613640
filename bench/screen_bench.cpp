// What our renderer sends for each screen the programs show, beside
// ncurses drawing the same cells and the floor; every update of ours is
// also checked by effect, in libvterm.
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <memory>
#include <string>
#include <vector>

#include "floor.h"
#include "ncurses_screen.h"
#include "renderer.h"
#include "sequences.h"
#include "vterm_screen.h"

namespace bench {
namespace {

struct Row {
  std::string label;
  Sent ours, ncurses, settled, same_rules;
  std::size_t floor = 0;
};

struct Totals {
  Sent ours, ncurses, settled, same_rules;
  std::size_t floor = 0;
  bool one_write_each = true;
  bool shown_exactly = true;
};

void Add(Sent& total, Sent sent) {
  total.bytes += sent.bytes;
  total.writes += sent.writes;
}

// Our bytes as a share of another count (0 where that count is 0).
double Ratio(std::size_t ours, std::size_t other) {
  return other ? static_cast<double>(ours) / static_cast<double>(other) : 0.0;
}

void Print(const std::string& label, Sent ours, Sent ncurses, Sent settled, Sent same_rules,
           std::size_t floor) {
  std::printf("%-16s", label.c_str());
  for (Sent sent : {ours, ncurses, settled, same_rules}) {
    std::printf(" %6zu B %3zuw", sent.bytes, sent.writes);
  }
  std::printf(" %6zu %7.2f %7.2f\n", floor, Ratio(ours.bytes, floor),
              Ratio(ours.bytes, same_rules.bytes));
}

Totals Measure(const Sequence& sequence) {
  console::Renderer renderer({});
  testing_support::VtermScreen term(25, 80);
  NcursesScreen ncurses(false, "xterm-256color"), settled(true, "xterm-256color"),
      same_rules(true, "xterm-no-erase");
  std::printf("\n%s (ncurses start-up apart: %zu bytes in %zu writes, settled %zu in %zu)\n",
              sequence.name.c_str(), ncurses.startup().bytes, ncurses.startup().writes,
              settled.startup().bytes, settled.startup().writes);
  std::printf("%-16s %13s %13s %13s %13s %6s %7s %7s\n", "update", "ours", "ncurses", "settled",
              "same rules", "floor", "ours/fl", "ours/sr");
  Totals totals;
  const console::ScreenImage* previous = nullptr;
  for (const Update& update : sequence.updates) {
    Row row{update.label, {}, {}, {}, {}, 0};
    const std::string bytes = renderer.Update(update.image, {25, 80});
    row.ours = {bytes.size(), bytes.empty() ? 0u : 1u};
    term.Feed(bytes);
    const std::string wrong = testing_support::Differences(term, update.image, {25, 80}, 1);
    if (!wrong.empty()) {
      totals.shown_exactly = false;
      std::printf("  NOT SHOWN EXACTLY: %s", wrong.c_str());
    }
    row.ncurses = ncurses.Show(update.image);
    row.settled = settled.Show(update.image);
    row.same_rules = same_rules.Show(update.image);
    row.floor = FloorBytes(previous, update.image);
    previous = &update.image;
    totals.one_write_each = totals.one_write_each && row.ours.writes == (row.floor > 0 ? 1u : 0u);
    Add(totals.ours, row.ours);
    Add(totals.ncurses, row.ncurses);
    Add(totals.settled, row.settled);
    Add(totals.same_rules, row.same_rules);
    totals.floor += row.floor;
    Print(row.label, row.ours, row.ncurses, row.settled, row.same_rules, row.floor);
  }
  Print("total", totals.ours, totals.ncurses, totals.settled, totals.same_rules, totals.floor);
  return totals;
}

bool Target(const char* what, bool met) {
  std::printf("  %-64s %s\n", what, met ? "met" : "MISSED");
  return met;
}

}  // namespace
}  // namespace bench

int main() {
  using namespace bench;
  // The terminfo entry for ncurses under the console's rules, compiled by the build.
  setenv("TERMINFO_DIRS", BENCH_TERMINFO ":/etc/terminfo:/lib/terminfo:/usr/share/terminfo", 1);
  std::printf(
      "Bytes (B) and writes (w) per update. settled: ncurses after one endwin() and refresh();\n"
      "same rules: ncurses without bce, rep and ech; ours/fl, ours/sr: our bytes over the floor\n"
      "and over ncurses under the same rules.\n");
  const Totals notice = Measure(NoticePages());
  const Totals yes = Measure(VelmorTurn(true));
  const Totals no = Measure(VelmorTurn(false));

  // An unchanged image costs nothing, in either count.
  const Sequence again = NoticePages();
  console::Renderer renderer({});
  renderer.Update(again.updates[0].image, {25, 80});
  const std::size_t unchanged = renderer.Update(again.updates[0].image, {25, 80}).size();
  const std::size_t unchanged_floor = FloorBytes(&again.updates[0].image, again.updates[0].image);
  std::printf("\nunchanged image: ours %zu bytes, floor %zu\n", unchanged, unchanged_floor);

  std::printf("\ntargets\n");
  Target("notice: at most 1.1 x the floor",
         static_cast<double>(notice.ours.bytes) <= 1.1 * static_cast<double>(notice.floor));
  const bool writes = Target("one write per update",
                             notice.one_write_each && yes.one_write_each && no.one_write_each);
  const bool exact = Target("every update shown exactly (libvterm)",
                            notice.shown_exactly && yes.shown_exactly && no.shown_exactly);
  const bool nothing =
      Target("an unchanged image sends nothing", unchanged == 0 && unchanged_floor == 0);
  return writes && exact && nothing ? 0 : 1;
}
