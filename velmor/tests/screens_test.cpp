#include <gtest/gtest.h>

#include "fixtures.h"
#include "screen_text.h"
#include "scripted_run.h"
#include "scripted_screens.h"
#include "velmor.h"

namespace velmor {
namespace {

using test_support::Fixture;
using test_support::RunScripted;
using test_support::ScriptedRun;

using test_support::ExpectFixture;
using test_support::FakeDevice;
using test_support::RowText;
using test_support::ScreenText;

// Fixtures read like the screen: the text of each row, then layers with the
// foreground, background and blink of each cell.
const std::string kQuestionText = Fixture("question.txt");

TEST(Screens, TitleScreenCellForCell) {
  FakeDevice device;
  ScriptedRun r = RunTitle(device);
  ASSERT_EQ(r.updates.size(), 2u) << "drawn once, before the key";
  ExpectFixture(r.updates[0].image, "title");
  EXPECT_EQ(r.last.attr(), 0x0B);
  EXPECT_EQ(r.last.first_text_row(), 1);
  EXPECT_EQ(r.last.last_text_row(), 25);
  EXPECT_EQ(r.last, r.updates[0].image) << "the key does not show";
}

TEST(Screens, EnterAloneOnTheTitleBeginsTheFirstTurn) {
  FakeDevice device;
  device.Type("\r", 100).Type("\r", 100);
  ScriptedRun r = RunScripted(device, console::kVelmorRules, VelmorMain);
  ASSERT_GE(r.updates.size(), 3u);
  EXPECT_EQ(RowText(r.updates[1].image, 1), "ENTER YOUR QUESTION BELOW:");
}

TEST(Screens, QuestionScreenCellForCell) {
  FakeDevice device;
  device.Type(kFixtureQuestion, 100);
  ScriptedRun r = RunQuestion(device);
  ASSERT_EQ(r.updates.size(), 3u) << "before the entry, with the finger box, at the end";
  EXPECT_EQ(r.updates[1].ms, 100) << "the finger box comes as soon as the entry ends";
  ExpectFixture(r.updates[1].image, "question");
  EXPECT_EQ(device.NowMs(), 100 + 5010) << "the finger box stands five seconds";
  EXPECT_EQ(r.last.attr(), 0x0B);
  EXPECT_TRUE(r.updates[0].image.cursor_visible()) << "the cursor shows during the entry";
  EXPECT_EQ(r.updates[0].image.row(), 2);
  EXPECT_EQ(r.updates[0].image.column(), 1);
  EXPECT_FALSE(r.updates[1].image.cursor_visible());
}

TEST(Screens, EmptyQuestionIsAccepted) {
  FakeDevice device;
  device.Type("\r", 100);
  ScriptedRun r = RunQuestion(device);
  EXPECT_EQ(RowText(r.last, 2), "");
  EXPECT_EQ(RowText(r.last, 21), std::string(36, ' ') + "│PLACE FINGERS│");
}

TEST(Screens, LongestQuestionFillsRowsTwoToFourAndFifteenColumnsOfFive) {
  FakeDevice device;
  device.Type(std::string(300, 'w') + "\r", 100);
  ScriptedRun r = RunQuestion(device);
  for (int row = 2; row <= 4; ++row) EXPECT_EQ(RowText(r.last, row), std::string(80, 'w'));
  EXPECT_EQ(RowText(r.last, 5), std::string(15, 'w'));
  EXPECT_EQ(r.last.At(2, 1).attr, 0x0C) << "the echo is light red";
  EXPECT_EQ(r.last.At(5, 15).attr, 0x0C);
  EXPECT_EQ(ScreenText(r.last).substr(ScreenText(r.last).find("╔")),
            kQuestionText.substr(kQuestionText.find("╔")))
      << "the boards and the finger box are as always";
}

TEST(Screens, EnterAfterTheLongestQuestionGoesToRowSix) {
  FakeDevice device;
  device.Type(std::string(255, 'w') + "\r", 100);
  RunScripted(device, console::kVelmorRules, [&](console::TextConsole& c) {
    c.SetTextRows(1, 25);
    c.SetColour(12, 0);
    c.MoveCursor(2, 1);
    c.ReadLine();
    EXPECT_EQ(c.Image().row(), 6);
    EXPECT_EQ(c.Image().column(), 1);
  });
}

TEST(Screens, RefusedEntriesWriteOverTheRowsBelowAndTheBoardsAreNotRedrawn) {
  FakeDevice device;
  device.Type("a,b\r", 100).Type("c,d\r", 100).Type("e,f\r", 100).Type("fine\r", 100);
  ScriptedRun r = RunQuestion(device);
  // Enter moves to the row below, then the refusal writes a line end, its
  // message and a line end: the row after each entry is left as it was.
  EXPECT_EQ(RowText(r.last, 2), "a,b");
  EXPECT_EQ(RowText(r.last, 3), "");
  EXPECT_EQ(RowText(r.last, 4), "Redo from start");
  EXPECT_EQ(RowText(r.last, 5), "c,d");
  EXPECT_EQ(RowText(r.last, 7).substr(0, 15), "Redo from start") << "over the YES board";
  EXPECT_EQ(RowText(r.last, 8).substr(0, 3), "e,f") << "over the YES board's side";
  EXPECT_EQ(RowText(r.last, 10).substr(0, 15), "Redo from start");
  EXPECT_EQ(RowText(r.last, 11).substr(0, 4), "fine") << "over the YES board's bottom edge";
  EXPECT_EQ(r.last.At(7, 16).glyph, ' ');
  EXPECT_EQ(r.last.At(7, 65).glyph, 201) << "the NO board stays";
  EXPECT_EQ(r.last.At(8, 15).glyph, 186) << "the YES board is not redrawn, only written over";
  EXPECT_EQ(r.last.At(9, 1).glyph, 186) << "the row after an entry is left as it was";
  EXPECT_EQ(r.last.At(11, 5).glyph, 205);
  EXPECT_EQ(r.last.At(7, 1).attr, 0x0C);
}

// Each refusal takes three rows; the eighth entry stands on row 23, so its
// refusal's first line end comes on row 24 and goes to row 25, and only the
// line end after the message on row 25 scrolls the screen, once.
TEST(Screens, RefusedEntriesReachTheLastRowBeforeTheScreenScrolls) {
  FakeDevice device;
  for (int entry = 0; entry < 8; ++entry) device.Type("a,b\r", 100);
  device.Type("fine\r", 100);
  ScriptedRun r = RunQuestion(device);
  // The last update before "fine" was typed, at 900 ms: the screen waits
  // for the ninth entry.
  const test_support::Snapshot* waiting = nullptr;
  for (const test_support::Snapshot& s : r.updates) {
    if (s.ms < 900) waiting = &s;
  }
  ASSERT_NE(waiting, nullptr);
  EXPECT_EQ(RowText(waiting->image, 1), "a,b") << "the prompt's row scrolled off, one row only";
  EXPECT_EQ(RowText(waiting->image, 21), "Redo from start");
  EXPECT_EQ(RowText(waiting->image, 22), "a,b");
  EXPECT_EQ(RowText(waiting->image, 23), "");
  EXPECT_EQ(RowText(waiting->image, 24), "Redo from start");
  EXPECT_EQ(RowText(waiting->image, 25), "");
  EXPECT_EQ(waiting->image.row(), 25);
  EXPECT_EQ(waiting->image.column(), 1);
}

}  // namespace
}  // namespace velmor
