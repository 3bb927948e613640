// What the programs send for every update of whole runs, beside the floor
// (test_support/floor.h) and beside ncurses drawing the same pictures; every
// update of ours is also checked by effect, in libvterm.
#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <string>
#include <vector>

#include "colour_modes.h"
#include "ncurses_screen.h"
#include "screen_text.h"
#include "sessions.h"
#include "update_floors.h"

namespace bench {
namespace {

using test_support::RowText;

// Matches the text at any column of the row.
bool Has(const console::ScreenImage& image, int row, const std::string& text) {
  return RowText(image, row).find(text) != std::string::npos;
}

// Names each update by what it brought to the screen.
class Labeller {
 public:
  // Must be called once for each update, in order, because a name can depend on the one before.
  // Glide steps are numbered from 1 and start again after a verdict. The numbered label is what is
  // remembered, so Name tests it by its beginning.
  std::string Next(const console::ScreenImage& image, bool last) {
    std::string label = Name(image, last);
    if (label == "glide step") label.append(" ").append(std::to_string(++glide_steps_));
    if (label == "verdict") glide_steps_ = 0;
    previous_ = label;
    return label;
  }

 private:
  // The first match wins, so the order matters: a last update that shows the farewell or ^C gets
  // that name, not the plain end. Screens with a text of their own are tested first; the rest are
  // told apart by the previous label.
  std::string Name(const console::ScreenImage& image, bool last) {
    if (Has(image, 1, "THANK YOU FOR CONSULTING")) return "farewell, then the end";
    if (Has(image, 24, "^C")) return "Break: ^C, the scroll, the end";
    if (last) return "the end (no change)";
    if (Has(image, 3, "QUILLON VELMOR BOARD")) return "title";
    if (Has(image, 25, "Press Any Key To Continue")) return "page 1";
    if (Has(image, 21, "Press Any Key To End")) return "page 3";
    if (Has(image, 3, "REFER TO OURSELVES AS")) {
      // The prefix also matches the blinking label itself, so each further update of this page in
      // a row keeps that name.
      return previous_.rfind("page 2", 0) == 0 ? "page 2, its name blinking" : "page 2";
    }
    for (int row = 2; row <= 4; ++row) {
      if (Has(image, row, "Hit any key to return to system")) return "*Break* and its message";
    }
    if (Has(image, 21, "PLACE FINGERS")) return "finger box";
    if (Has(image, 20, "THE ANSWER IS")) return "verdict";
    if (previous_ == "title") return "question screen";
    if (previous_ == "verdict") return "question screen after y";
    // The first step follows the finger box and later ones follow a numbered step such as "glide
    // step 3".
    if (previous_.rfind("finger box", 0) == 0 || previous_.rfind("glide", 0) == 0) {
      return "glide step";
    }
    return "a key of the entry";
  }

  std::string previous_;
  int glide_steps_ = 0;
};

// One printed row of the table. The byte figures are those of a single update even when count is
// above 1.
struct Line {
  std::string label;
  std::size_t ours = 0, floor = 0;
  Sent ncurses, same_rules;
  std::size_t count = 1;  // updates of the same name, one after the other, counted together
};

// An update with a floor of 0 counts as 1.0, which avoids a division by zero; 21 bytes over a
// floor of 20 give 1.05.
double Ratio(std::size_t ours, std::size_t other) {
  return other ? static_cast<double>(ours) / static_cast<double>(other) : 1.0;
}

// The sums cover a whole run, while worst is the highest ratio of a single update, so one costly
// update is not hidden by many cheap ones.
struct Totals {
  std::size_t ours = 0, floor = 0;
  Sent ncurses, same_rules;
  double worst = 0;
  bool shown_exactly = true;
  bool one_write_each = true;
};

// One run in one colour mode: every update, and the totals. ncurses is run
// in the 16 colours only.
Totals Measure(const test_support::Session& session, const test_support::ColourModeCase& mode) {
  test_support::FakeDevice device(session.start);
  device.SetSize({25, 80});
  // The run is recorded in full first; the floors and the check of each picture are then worked
  // out from the device and the recording.
  const test_support::ScriptedRun recording = RunSession(session, device, mode.options);
  const auto updates = UpdatesAgainstFloor(device, recording, {25, 80}, mode.options.colour);
  const bool ansi = mode.options.colour == console::ColourMode::kAnsi16;
  // Both live through the whole run, since each must hold the previous picture for its next Show
  // to send only the changes. The second terminal name is looked up through TERMINFO_DIRS, which
  // Run sets beforehand.
  NcursesScreen ncurses(true, "xterm-256color"), same_rules(true, "xterm-no-erase");
  std::printf("\n%s, %s\n", session.label.c_str(), mode.label);
  std::printf("%-34s %7s %7s %6s", "update", "ours", "floor", "ratio");
  if (ansi) std::printf(" %15s %15s", "ncurses", "same rules");
  std::printf("\n");

  Totals totals;
  Labeller labeller;
  std::vector<Line> lines;
  for (std::size_t i = 0; i < updates.size(); ++i) {
    const auto& u = updates[i];
    // The floors and the recording are read with the same index, so the two lists must match
    // update for update.
    Line line{labeller.Next(recording.updates[i].image, i + 1 == updates.size()),
              u.bytes,
              u.floor,
              {},
              {},
              1};
    if (ansi) {
      line.ncurses = ncurses.Show(u.shown);
      line.same_rules = same_rules.Show(u.shown);
    }
    // Added before alike updates are merged, so the totals include those that get no row of their
    // own.
    totals.ours += u.bytes;
    totals.floor += u.floor;
    totals.ncurses.bytes += line.ncurses.bytes;
    totals.ncurses.writes += line.ncurses.writes;
    totals.same_rules.bytes += line.same_rules.bytes;
    totals.same_rules.writes += line.same_rules.writes;
    totals.worst = std::max(totals.worst, Ratio(u.bytes, u.floor));
    totals.shown_exactly = totals.shown_exactly && u.wrong.empty();
    if (!u.wrong.empty()) std::printf("  NOT SHOWN EXACTLY: %s", u.wrong.c_str());
    // With no row yet the reference needs something to bind to; the emptiness test below keeps the
    // line from being compared with itself.
    Line& last = lines.empty() ? line : lines.back();
    // Only neighbours with equal name, bytes and floor merge. The ncurses figures are not
    // compared, and the row keeps those of its first update.
    if (!lines.empty() && last.label == line.label && last.ours == line.ours &&
        last.floor == line.floor) {
      ++last.count;
      continue;
    }
    lines.push_back(line);
  }
  // Compares the number of writes on the device with the number of updates over the whole run, not
  // update by update.
  totals.one_write_each = device.writes.size() == recording.updates.size();
  for (const Line& line : lines) {
    std::string label = line.label;
    if (line.count > 1) label.append(" (").append(std::to_string(line.count)).append(" alike)");
    std::printf("%-34s %5zu B %5zu B %6.3f", label.c_str(), line.ours, line.floor,
                Ratio(line.ours, line.floor));
    if (ansi) {
      std::printf(" %6zu B %3zuw %6zu B %3zuw", line.ncurses.bytes, line.ncurses.writes,
                  line.same_rules.bytes, line.same_rules.writes);
    }
    std::printf("\n");
  }
  std::printf("%-34s %5zu B %5zu B %6.3f", "whole run", totals.ours, totals.floor,
              Ratio(totals.ours, totals.floor));
  if (ansi) {
    std::printf(" %6zu B %3zuw %6zu B %3zuw", totals.ncurses.bytes, totals.ncurses.writes,
                totals.same_rules.bytes, totals.same_rules.writes);
  }
  std::printf("   (worst update %.3f)\n", totals.worst);
  return totals;
}

bool Target(const char* what, bool met) {
  std::printf("  %-64s %s\n", what, met ? "met" : "MISSED");
  return met;
}

// Measures each session in each colour mode, at 80x25 with full tables and then at other sizes
// with one row a run, and turns the targets into the exit status. The environment is set first
// because ncurses reads it when a screen is started.
int Run() {
  // The terminfo entry for ncurses under the console's rules, compiled by the build.
  setenv("TERMINFO_DIRS", BENCH_TERMINFO ":/etc/terminfo:/lib/terminfo:/usr/share/terminfo", 1);
  std::printf(
      "Bytes (B) per update of whole runs at 80x25, each update one write, beside the floor\n"
      "(the fewest bytes under the same rules) and, in the 16 colours, ncurses drawing the same\n"
      "pictures after one endwin() and refresh() (with its writes, w): on xterm-256color, and\n"
      "under the same rules (without bce, rep and ech).\n");
  // Each starts true and is only ever and-ed, so a single miss in one run decides the target.
  bool within = true, exact = true, writes = true;
  for (const auto& session : test_support::Sessions()) {
    for (const auto& mode : test_support::kColourModes) {
      const Totals totals = Measure(session, mode);
      // The limit applies to the worst single update: 22 bytes over a floor of 20 is 1.10 and
      // misses, whatever the run's total.
      within = within && totals.worst <= 1.05;
      exact = exact && totals.shown_exactly;
      writes = writes && totals.one_write_each;
    }
  }
  // Other sizes: the view of 24 rows, and a large terminal, black around the image.
  std::printf("\nwhole runs on other terminals%43s %7s %7s\n", "ours", "floor", "worst");
  // These runs leave out ncurses and the count of writes; they feed only the ratio and exactness
  // targets.
  for (console::TerminalSize size : {console::TerminalSize{24, 80}, {60, 200}}) {
    for (const auto& session : test_support::Sessions()) {
      for (const auto& mode : test_support::kColourModes) {
        test_support::FakeDevice device(session.start);
        device.SetSize(size);
        const auto recording = RunSession(session, device, mode.options);
        std::size_t ours = 0, floor = 0;
        double worst = 0;
        for (const auto& u : UpdatesAgainstFloor(device, recording, size, mode.options.colour)) {
          ours += u.bytes;
          floor += u.floor;
          worst = std::max(worst, Ratio(u.bytes, u.floor));
          exact = exact && u.wrong.empty();
        }
        within = within && worst <= 1.05;
        // Sizes are held as rows then columns but printed columns first, so {24, 80} reads 80x24.
        std::printf("%3dx%-3d %-28s %-14s %7zu B %5zu B %7.3f\n", size.columns, size.rows,
                    session.label.c_str(), mode.label, ours, floor, worst);
      }
    }
  }

  std::printf("\ntargets\n");
  Target("every update at most 1.05 x its floor", within);
  // Reported above; a fault only where the bytes do not show the picture.
  const bool shown = Target("one write per update", writes) &&
                     Target("every update shown exactly (libvterm)", exact);
  // The ratio target is printed but has no part in the exit status.
  return shown ? 0 : 1;
}

}  // namespace
}  // namespace bench

int main() { return bench::Run(); }
