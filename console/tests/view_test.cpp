/*
 * Drives a View against a scripted terminal and checks the bytes it sends, how they are grouped
 * into writes, and when they go out. The tests build a Terminal, change its image, size or clock,
 * call Present, Redraw or Finish, and then read what the fake device recorded. The clock is the
 * device's, moved with Pass, so blink times are checked to the millisecond. The sizes used cover a
 * terminal that fits the 25 by 80 image, one that is a row short, and one that gets a size notice
 * instead.
 */
#include "view.h"

#include <gtest/gtest.h>

#include <optional>
#include <string>

#include "fake_device.h"
#include "terminal_output.h"

namespace console {
namespace {

using test_support::FakeDevice;

// Rows come before columns in this sequence: 25 rows, then 80 columns.
constexpr char kResizeRequest[] = "\x1b[8;25;80t";

// A view on a scripted terminal of `size`, over an image that reads "top"
// on row 1 and "bottom" on row 25.
struct Terminal {
  FakeDevice device;
  // Members are initialised in declaration order, so device has to stay above view, which is
  // constructed from it.
  View view{device, {}};
  ScreenImage image;

  // The size is set after view has been constructed, so the tests rely on the view asking for it
  // later. The cursor is left at row 3, column 1, where text put by a test lands unless it moves
  // the cursor first.
  explicit Terminal(TerminalSize size) {
    device.SetSize(size);
    image.SetCursor(1, 1);
    image.PutText("top");
    image.SetCursor(25, 1);
    image.PutText("bottom");
    image.SetCursor(3, 1);
  }
  // Searches the device's accumulated output, so text that was sent once still counts after it has
  // been overwritten on the screen.
  bool Shows(std::string_view text) const { return device.output.find(text) != std::string::npos; }
  // Lets `ms` pass on the terminal's clock.
  void Pass(std::int64_t ms) { device.Wait(ms); }
};

TEST(View, WhatEachSizeOfTerminalIsShownAndAskedFor) {
  struct Case {
    const char* label;
    TerminalSize size;
    bool too_small;
    bool asked_to_resize;
  };
  // Sizes are given as rows, then columns, while the labels and the notice put columns first: {20,
  // 60} is 60x20. One missing row is tolerated, but one missing column is not.
  const Case cases[] = {
      {"80x25", {25, 80}, false, false},        {"larger", {30, 100}, false, false},
      {"one row short", {24, 80}, false, true}, {"wider, one row short", {24, 100}, false, true},
      {"two rows short", {23, 80}, true, true}, {"a column short", {25, 79}, true, true},
      {"60x20", {20, 60}, true, true},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Terminal t(c.size);
    EXPECT_EQ(t.view.TooSmall(), c.too_small);
    t.view.Present(t.image);
    ASSERT_EQ(t.device.writes.size(), 1u);
    // A result of 0 means the request opens the write, ahead of the notice or the image.
    EXPECT_EQ(t.device.writes[0].find(kResizeRequest) == 0, c.asked_to_resize);
    const std::string notice =
        "It is " + std::to_string(c.size.columns) + "x" + std::to_string(c.size.rows) + " now.";
    EXPECT_EQ(t.Shows(notice), c.too_small);
    EXPECT_EQ(t.Shows("top"), !c.too_small);
  }
}

TEST(View, AsksToResizeOnceAndDrawsTheNoticeOnceUntilRedrawn) {
  Terminal t({20, 60});
  t.view.Present(t.image);
  // Lands on row 3 while the notice hides the image, and must turn up in the third write, once the
  // terminal is large enough.
  t.image.PutText("more");
  t.view.Present(t.image);
  EXPECT_EQ(t.device.writes.size(), 1u) << "the notice stands; the image's change is not sent";
  t.view.Redraw(t.image);  // still 60x20
  ASSERT_EQ(t.device.writes.size(), 2u);
  EXPECT_EQ(t.device.writes[1].find(kResizeRequest), std::string::npos) << "asked once only";
  EXPECT_NE(t.device.writes[1].find("It is 60x20 now."), std::string::npos) << "drawn anew";
  t.device.SetSize({25, 80});
  t.view.Present(t.image);
  EXPECT_EQ(t.device.writes.size(), 2u) << "the size is asked again only at a redraw";
  t.view.Redraw(t.image);
  EXPECT_FALSE(t.view.TooSmall());
  ASSERT_EQ(t.device.writes.size(), 3u);
  EXPECT_NE(t.device.writes[2].find("more"), std::string::npos);
  EXPECT_EQ(t.device.writes[2].find(kResizeRequest), std::string::npos);
}

TEST(View, SendsNothingWhereNothingChangedAndTheBellWithTheNextUpdate) {
  for (TerminalSize size : {TerminalSize{25, 80}, TerminalSize{20, 60}}) {
    SCOPED_TRACE(size.rows == 25 ? "the image shown" : "the size notice shown");
    Terminal t(size);
    t.view.Present(t.image);
    t.view.Present(t.image);
    EXPECT_EQ(t.device.writes.size(), 1u);
    t.view.RingBell();
    // The image is unchanged since the last update, so the write holds the bell character alone.
    t.view.Present(t.image);
    ASSERT_EQ(t.device.writes.size(), 2u);
    EXPECT_EQ(t.device.writes[1], "\a");
    t.view.Present(t.image);
    EXPECT_EQ(t.device.writes.size(), 2u) << "the bell rang once";
  }
}

// A terminal of 24 rows can show rows 1 to 24 or rows 2 to 25, so "top" and "bottom" are never in
// view together. Which of them was sent tells which rows were chosen.
TEST(View, OneRowShortShowsTheRowsAroundTheCursorAtAKeyWait) {
  struct Case {
    const char* label;
    int cursor_row;
    bool follow;
    const char* shown;
    const char* not_shown;
  };
  const Case cases[] = {
      {"cursor on row 25", 25, true, "bottom", "top"},
      {"cursor on row 24", 24, true, "top", "bottom"},
      {"cursor on row 25, not at a key wait", 25, false, "top", "bottom"},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Terminal t({24, 80});
    t.image.SetCursor(c.cursor_row, 1);
    // Has to come before Present: the first update must already use the right rows, because Shows
    // would also find text from an earlier one.
    if (c.follow) t.view.FollowCursor(t.image);
    t.view.Present(t.image);
    EXPECT_TRUE(t.Shows(c.shown));
    EXPECT_FALSE(t.Shows(c.not_shown));
  }
}

// A blinking cell in view takes turns, glyph and blank, every half second
// from when it came into view; with none in view nothing wakes the wait.
TEST(View, BlinkingCellsInViewTakeTurnsEveryHalfSecond) {
  struct Case {
    const char* label;
    TerminalSize size;
    int blinking_row;
    bool blinks;
  };
  const Case cases[] = {
      {"in view", {25, 80}, 5, true},
      {"on row 25 of a terminal that shows rows 1 to 24", {24, 80}, 25, false},
      {"under the size notice", {20, 60}, 5, false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Terminal t(c.size);
    t.Pass(300);  // the blink starts when the cell comes into view, not at 0
    t.image.SetCursor(c.blinking_row, 10);
    t.image.SetAttr(MakeAttr(12, 0, true));
    t.image.PutText("Hi");
    t.image.SetCursor(3, 1);
    t.view.Present(t.image);
    if (!c.blinks) {
      EXPECT_EQ(t.view.NextBlink(), std::nullopt);
      continue;
    }
    // The cell came into view at 300, so its first change is due at 300 + 500 = 800.
    EXPECT_EQ(t.view.NextBlink(), 800);
    // The clock now reads 799, one millisecond before the change.
    t.Pass(499);
    EXPECT_EQ(t.view.NextBlink(), 800);
    t.view.Present(t.image);
    EXPECT_EQ(t.device.writes.size(), 1u) << "no new phase before its time";
    t.Pass(1);
    // At 800 the next change is already given as 1300, although the blank phase has not been sent
    // yet.
    EXPECT_EQ(t.view.NextBlink(), 1300);
    t.view.Present(t.image);
    ASSERT_EQ(t.device.writes.size(), 2u);
    EXPECT_EQ(t.device.writes[1].find("Hi"), std::string::npos) << "the blank phase";
    t.Pass(500);
    t.view.Present(t.image);
    ASSERT_EQ(t.device.writes.size(), 3u);
    EXPECT_NE(t.device.writes[2].find("Hi"), std::string::npos) << "the glyph phase";
    for (const std::string& write : t.device.writes) {
      EXPECT_FALSE(test_support::SetsBlink(write)) << "the terminal's own blink is not used";
    }
    t.image.SetCursor(c.blinking_row, 10);
    // The same glyphs go over the same cells without the blink flag, which leaves no blinking cell
    // in view.
    t.image.SetAttr(MakeAttr(12, 0, false));
    t.image.PutText("Hi");
    t.view.Present(t.image);
    EXPECT_EQ(t.view.NextBlink(), std::nullopt) << "nothing blinks any more";
  }
}

TEST(View, FinishLeavesBlinkToTheTerminalAndShowsTheCursorsRows) {
  Terminal t({24, 80});
  t.image.SetCursor(5, 10);
  t.image.SetAttr(MakeAttr(12, 0, true));
  t.image.PutText("Hi");
  t.image.SetCursor(25, 7);
  t.view.Present(t.image);
  EXPECT_FALSE(t.Shows("bottom")) << "rows 1 to 24 until a key wait or the end";
  // The cursor is on row 25, so the rows shown move to 2 to 25 without a call to FollowCursor. Row
  // 5 stays in view, and its blink is now set as a terminal attribute, as no later update will
  // alternate the glyphs.
  t.view.Finish(t.image);
  ASSERT_EQ(t.device.writes.size(), 2u) << "the last update and the end in one write";
  EXPECT_NE(t.device.writes[1].find("bottom"), std::string::npos) << "the cursor's row in view";
  EXPECT_TRUE(test_support::SetsBlink(t.device.writes[1]));
  EXPECT_NE(t.device.writes[1].find("\x1b[?25h"), std::string::npos) << "the cursor shown";
  EXPECT_NE(t.device.leave_bytes.find("\x1b[0m"), std::string::npos) << "kept for a sudden end";
}

}  // namespace
}  // namespace console
