/*
 * Runs the pause and the two glides on a fake device and compares the recorded screens and times
 * with worked-out ones. In a RunGlide run, update 0 is the question screen, update 1 the finger
 * box and updates 2 to 13 the twelve steps. Expected boxes come from the path tables through
 * Outline, and LitBoxCells turns a shown screen into the same kind of cell set. The glide times
 * are sums of whole pauses.
 */
#include <gtest/gtest.h>

#include <set>

#include "fixtures.h"
#include "scripted_run.h"
#include "scripted_screens.h"
#include "velmor.h"

namespace velmor {
namespace {

using test_support::RunScripted;
using test_support::ScriptedRun;
using test_support::Snapshot;

using test_support::FakeDevice;

TEST(Pause, EndsOnTheFirstReadingMoreThanNSecondsOn) {
  struct Case {
    const char* label;
    console::TimeOfDay start;
    int clock_step;  // hundredths
    std::int16_t seconds;
    std::int64_t lasts_ms;
  };
  // A reading equal to the start plus the seconds is not enough. With a step of 100, a one-second
  // pause from 12:00:00.00 reads 12:00:01.00, goes on, and ends at 12:00:02.00, after 2000 ms. The
  // pause across midnight from 23:59:59.50 ends at 00:00:00.51, a smaller reading than its start,
  // so the count has to carry over the day's end.
  const Case cases[] = {
      {"one second", {12, 0, 0, 0}, 1, 1, 1010},
      {"five seconds", {9, 30, 15, 42}, 1, 5, 5010},
      {"a reading exactly one second on does not end it", {12, 0, 0, 0}, 100, 1, 2000},
      {"across midnight", {23, 59, 59, 50}, 1, 1, 1010},
      {"across midnight on a coarse clock", {23, 59, 59, 0}, 100, 1, 2000},
      {"zero lasts until the clock next advances", {12, 0, 0, 0}, 1, 0, 10},
      {"zero on a coarse clock", {12, 0, 0, 40}, 100, 0, 600},
      {"negative ends after the second reading", {12, 0, 0, 0}, 1, -3, 0},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeDevice device(c.start);
    device.SetClockStep(c.clock_step);
    test_support::RunScripted(device, console::kVelmorRules, [&](console::TextConsole& con) {
      Pause(con, c.seconds);
      EXPECT_EQ(device.NowMs(), c.lasts_ms);
      // Waking at every hundredth would take about 101 waits for one second and 501 for five.
      if (c.clock_step == 1) {
        EXPECT_LE(device.waits, 3) << "it sleeps, it does not spin";
      }
    });
  }
}

// Box positions along each path: the twelve steps, then the box that stays.
struct Place {
  int left, top;
};
// The box moves one column left and one row up at a time. The NO path starts one row lower and
// moves right instead of left.
const Place kYesPath[13] = {{32, 20}, {31, 19}, {30, 18}, {29, 17}, {28, 16}, {27, 15}, {26, 14},
                            {25, 13}, {24, 12}, {23, 11}, {22, 10}, {21, 9},  {20, 8}};
const Place kNoPath[13] = {{43, 21}, {44, 20}, {45, 19}, {46, 18}, {47, 17}, {48, 16}, {49, 15},
                           {50, 14}, {51, 13}, {52, 12}, {53, 11}, {54, 10}, {55, 9}};

using Cells = std::set<std::pair<int, int>>;

// Box glyphs shown in light cyan on black.
Cells LitBoxCells(const console::ScreenImage& image) {
  Cells cells;
  static const std::set<int> kBoxGlyphs = {218, 191, 192, 217, 196, 179};
  for (int row = 1; row <= 25; ++row) {
    for (int column = 1; column <= 80; ++column) {
      const console::Cell& cell = image.At(row, column);
      // Only the position is kept; BoxGlyphsStandInTheirPlaces checks which glyph stands where.
      // Erased boxes keep their glyphs with attribute 0x00, and the boards use double lines, so
      // neither is counted.
      if (cell.attr == 0x0B && kBoxGlyphs.count(cell.glyph)) cells.insert({row, column});
    }
  }
  return cells;
}

// Pairs are (row, column), the reverse of Place's left, top order. {32, 20} gives rows 20 to 24
// and columns 32 to 46.
Cells Outline(Place p) {
  Cells cells;
  for (int column = p.left; column <= p.left + 14; ++column) {
    cells.insert({p.top, column});
    cells.insert({p.top + 4, column});
  }
  for (int row = p.top + 1; row < p.top + 4; ++row) {
    cells.insert({row, p.left});
    cells.insert({row, p.left + 14});
  }
  return cells;
}

struct Glide {
  const char* label;
  void (*glide)(console::TextConsole&);
  const Place* path;
};
const Glide kGlides[] = {{"YES", GlideToYes, kYesPath}, {"NO", GlideToNo, kNoPath}};

ScriptedRun RunGlide(const Glide& g, FakeDevice& device) {
  device.Type("Will it?\r");
  return RunScripted(device, console::kVelmorRules, [&](console::TextConsole& c) {
    c.SetTextRows(1, 25);
    AskQuestion(c);
    g.glide(c);
  });
}

TEST(Glide, TwelveStepsOneSecondEachThenTheBoxThatStays) {
  for (const Glide& g : kGlides) {
    SCOPED_TRACE(g.label);
    FakeDevice device;
    ScriptedRun r = RunGlide(g, device);
    ASSERT_EQ(r.updates.size(), 2u + 12u + 1u) << "question, finger box, twelve steps, the end";
    const std::int64_t finger_box_shown = r.updates[1].ms;
    for (int step = 0; step < 12; ++step) {
      SCOPED_TRACE("step " + std::to_string(step + 1));
      const Snapshot& shot = r.updates[static_cast<std::size_t>(2 + step)];
      EXPECT_EQ(LitBoxCells(shot.image), Outline(g.path[step]));
      // The finger box's pause takes 5010 ms and each step's pause 1010 ms, so the twelfth step is
      // due 5010 + 11110 = 16120 ms after the finger box.
      const std::int64_t expected = finger_box_shown + 5010 + step * 1010;
      EXPECT_EQ(shot.ms, expected) << "no pause before the first box, one second each";
    }
    EXPECT_EQ(LitBoxCells(r.last), Outline(g.path[12]));
    EXPECT_EQ(device.NowMs(), finger_box_shown + 5010 + 11 * 1010 + 1010)
        << "the final box comes at once after the twelfth pause";
    EXPECT_EQ(r.last.attr(), 0x0B) << "light cyan on black left for the verdict";
  }
}

TEST(Glide, BoxGlyphsStandInTheirPlaces) {
  FakeDevice device;
  ScriptedRun r = RunGlide(kGlides[0], device);
  const console::ScreenImage& step1 = r.updates[2].image;
  EXPECT_EQ(step1.At(20, 32).glyph, 218);
  EXPECT_EQ(step1.At(20, 46).glyph, 191);
  EXPECT_EQ(step1.At(24, 32).glyph, 192);
  EXPECT_EQ(step1.At(24, 46).glyph, 217);
  EXPECT_EQ(step1.At(20, 40).glyph, 196);
  EXPECT_EQ(step1.At(22, 32).glyph, 179);
}

TEST(Glide, FingerBoxTakenOffAtTheFirstStep) {
  for (const Glide& g : kGlides) {
    SCOPED_TRACE(g.label);
    FakeDevice device;
    ScriptedRun r = RunGlide(g, device);
    const console::ScreenImage& first = r.updates[2].image;
    const Cells box = Outline(g.path[0]);
    // The finger box stood on columns 37 to 51 of rows 20 to 24, and both first boxes overlap it.
    // On the YES path (20, 37) is under the new top edge and is skipped; on the NO path it is
    // checked.
    auto erased = [&](int row, int column, console::Cell cell) {
      if (box.count({row, column})) return;  // the first box stands there
      EXPECT_EQ(first.At(row, column), cell) << row << "," << column;
    };
    for (int column = 38; column <= 50; ++column) erased(21, column, {32, 0x00});
    for (int column = 42; column <= 45; ++column) erased(22, column, {32, 0x00});
    erased(20, 37, {218, 0x00});  // the frame stays, black on black
    erased(24, 51, {217, 0x00});
    erased(22, 37, {179, 0x00});
  }
}

// The boards as the question screen drew them, and what a glide left of them.
TEST(Glide, FinalScreens) {
  FakeDevice yes_device;
  ScriptedRun yes = RunGlide(kGlides[0], yes_device);
  const console::ScreenImage& before = yes.updates[1].image;
  // The prompt and question rows, and both boards with their labels, stay whole.
  for (int row = 1; row <= 11; ++row) {
    for (int column = 1; column <= 80; ++column) {
      // Columns 16 to 64 are the ground between the boards, where the box travels.
      if (row > 2 && column > 15 && column < 65) continue;
      ASSERT_EQ(yes.last.At(row, column), before.At(row, column))
          << "the YES path crosses nothing at " << row << "," << column;
    }
  }
  EXPECT_EQ(LitBoxCells(yes.last), Outline({20, 8}));

  FakeDevice no_device;
  ScriptedRun no = RunGlide(kGlides[1], no_device);
  struct Expect {
    const char* what;
    int row, column;
    console::Cell cell;
  };
  // Erasing blackens a box without restoring what it covered. The eleventh box has its top edge on
  // row 11 up to column 67 and leaves 196 at (11, 65) and (11, 66). The twelfth reaches from row
  // 10 down column 68 and leaves 196 at (10, 65) and 179 at (11, 68). The final box ends at column
  // 69, so column 70 is untouched.
  const Expect expects[] = {
      {"left side in row 10 erased", 10, 65, {196, 0x00}},
      {"bottom-left corner erased", 11, 65, {196, 0x00}},
      {"bottom edge erased", 11, 66, {196, 0x00}},
      {"bottom edge erased to column 68", 11, 68, {179, 0x00}},
      {"final box's right side across the bottom edge", 11, 69, {179, 0x0B}},
      {"final box's top edge across the left side", 9, 65, {196, 0x0B}},
      {"bottom edge whole from column 70", 11, 70, {205, 0x0A}},
      {"left side whole in row 8", 8, 65, {186, 0x0A}},
      {"N of NO whole", 9, 72, {'N', 0x0D}},
      {"O of NO whole", 9, 73, {'O', 0x0D}},
  };
  for (const Expect& e : expects) {
    EXPECT_EQ(no.last.At(e.row, e.column), e.cell) << e.what;
  }
}

TEST(Glide, VerdictScreensCellForCell) {
  for (const bool yes : {true, false}) {
    SCOPED_TRACE(yes ? "YES" : "NO");
    FakeDevice device;
    test_support::ExpectFixture(RunVerdict(device, yes).last, yes ? "verdict_yes" : "verdict_no");
  }
}

TEST(Glide, KeysTypedDuringAGlideWaitAndDoNotChangeItsTiming) {
  FakeDevice device;
  // The keys arrive 8000 ms after the question, inside the glide, which runs from 5010 to 17130
  // ms.
  device.Type("Will it?\r").Type("xyz", 8000);
  ScriptedRun r = RunScripted(device, console::kVelmorRules, [&](console::TextConsole& c) {
    c.SetTextRows(1, 25);
    AskQuestion(c);
    GlideToNo(c);
    const std::int64_t glide_end = device.NowMs();
    EXPECT_EQ(glide_end, 5010 + 12 * 1010);
    EXPECT_EQ(c.ReadKey(), "x");
    EXPECT_EQ(device.NowMs(), glide_end) << "the key was waiting";
  });
  EXPECT_EQ(r.status, 0);
}

}  // namespace
}  // namespace velmor
