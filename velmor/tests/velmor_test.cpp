/*
 * Plays whole sessions of VelmorMain, from the title to the farewell, on a fake device with
 * scripted keys. ScriptTurns queues the keys before the run, RunScripted records a snapshot at
 * each update, and the tests then search those snapshots for verdicts and question screens. Key
 * times matter: a verdict is recorded only if the program has to wait at the reply prompt, so
 * replies are timed from kTurnMs, the 17130 ms between a question's entry and its verdict.
 */
#include "velmor.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_text.h"
#include "scripted_run.h"

namespace velmor {
namespace {

using test_support::RunScripted;
using test_support::ScriptedRun;
using test_support::Snapshot;

using test_support::FakeDevice;
using test_support::RowText;
using test_support::VisibleRowText;

constexpr std::int64_t kTurnMs = 5010 + 12 * 1010;  // the finger box's pause and the glide
const char kFarewell1[] = "THANK YOU FOR CONSULTING THE QUILLON VELMOR BOARD. COME BACK TO";
const char kFarewell2[] = "ASK AGAIN WHENEVER YOU NEED AN ANSWER. GOODBYE FOR NOW!!";

// The verdicts the terminal showed, in order.
std::vector<std::string> Verdicts(const ScriptedRun& r) {
  std::vector<std::string> verdicts;
  for (const Snapshot& s : r.updates) {
    // The glide leaves black-on-black glyphs on this row, so the match is made on visible text.
    // Every matching update adds an entry, so a count of one per turn also means the verdict
    // screen was sent once.
    std::string row = VisibleRowText(s.image, 20);
    if (row.rfind("THE ANSWER IS", 0) == 0) verdicts.push_back(row);
  }
  return verdicts;
}

// Answers each turn's question at once and its prompt once the verdict is shown.
FakeDevice& ScriptTurns(FakeDevice& device, const std::vector<std::string>& replies) {
  // Each delay counts from the entry before. The first question is entered at 0 ms, its verdict
  // comes at 17130 ms and the reply at 17630 ms, which leaves the prompt waiting for 500 ms. The
  // last reply must end the session, or the next turn would find no keys.
  device.Type("k");
  for (const std::string& reply : replies) device.Type("a question\r").Type(reply, kTurnMs + 500);
  return device;
}

// The cursor ends on row 3, column 1 because both farewell lines are followed by a line end. In
// the far corner only the background bits are checked.
void ExpectFarewell(const ScriptedRun& r) {
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(RowText(r.last, 1), kFarewell1);
  EXPECT_EQ(RowText(r.last, 2), kFarewell2);
  for (int row = 3; row <= 25; ++row) EXPECT_EQ(RowText(r.last, row), "") << row;
  EXPECT_EQ(r.last.At(1, 1).attr, 0x0B) << "light cyan on black";
  EXPECT_EQ(r.last.At(25, 80).attr & 0x70, 0) << "cleared to black";
  EXPECT_EQ(r.last.row(), 3);
  EXPECT_EQ(r.last.column(), 1);
}

TEST(Velmor, SeveralTurnsShowBothAnswersThenTheFarewell) {
  FakeDevice device({21, 7, 33, 12});
  ScriptTurns(device, {"y", "Y", "y", "y", "y", "n"});
  ScriptedRun r = RunScripted(device, console::kVelmorRules, VelmorMain);
  std::vector<std::string> verdicts = Verdicts(r);
  ASSERT_EQ(verdicts.size(), 6u);
  int yes = 0;
  for (const std::string& v : verdicts) {
    ASSERT_TRUE(v == "THE ANSWER IS YES!!!" || v == "THE ANSWER IS NO!!!") << v;
    yes += v == "THE ANSWER IS YES!!!";
  }
  // This start reading is also in AClockReadingGivesItsKnownAnswers, where its first six answers
  // are NNYNYY, three of each.
  EXPECT_GT(yes, 0);
  EXPECT_LT(yes, 6);
  ExpectFarewell(r);
}

// The random source is seeded from the clock reading at start: the same
// reading gives the same answers, readings a hundredth or hours apart give
// other answers.
TEST(Velmor, AnswersFollowTheClockReadingAtStart) {
  auto answers = [](console::TimeOfDay start) {
    FakeDevice device(start);
    // Twelve turns allow 4096 different sequences, so two readings are unlikely to agree by
    // chance.
    std::vector<std::string> replies(11, "y");
    replies.push_back("n");
    ScriptTurns(device, replies);
    return Verdicts(RunScripted(device, console::kVelmorRules, VelmorMain));
  };
  struct Reading {
    const char* label;
    console::TimeOfDay start;
  };
  const Reading readings[] = {{"09:00:00.00", {9, 0, 0, 0}},
                              {"09:00:00.01", {9, 0, 0, 1}},
                              {"13:30:00.00", {13, 30, 0, 0}},
                              {"23:59:59.99", {23, 59, 59, 99}}};
  std::vector<std::vector<std::string>> seen;
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.label);
    const std::vector<std::string> first = answers(reading.start);
    ASSERT_EQ(first.size(), 12u);
    EXPECT_EQ(answers(reading.start), first) << "the same reading, the same answers";
    for (const auto& other : seen) EXPECT_NE(first, other) << "another reading, other answers";
    seen.push_back(first);
  }
}

// Each clock reading at start gives its own known answers, turn after turn:
// YES where the fraction drawn from the seed is 0.5 or more, NO below it.
TEST(Velmor, AClockReadingGivesItsKnownAnswers) {
  struct Reading {
    const char* label;
    console::TimeOfDay start;
    std::string answers;  // Y or N, turn by turn
  };
  const Reading readings[] = {
      {"midnight", {0, 0, 0, 0}, "YYNNYYNY"},       {"09:00:00.00", {9, 0, 0, 0}, "NYYNYNNY"},
      {"09:00:00.01", {9, 0, 0, 1}, "NNYYNNYN"},    {"noon", {12, 0, 0, 0}, "NNNNYYNY"},
      {"21:07:33.12", {21, 7, 33, 12}, "NNYNYYYN"},
  };
  for (const Reading& reading : readings) {
    SCOPED_TRACE(reading.label);
    FakeDevice device(reading.start);
    // Eight expected letters need seven replies of "y" and a closing "n". The expected string must
    // not be empty, as size() - 1 would wrap round.
    std::vector<std::string> replies(reading.answers.size() - 1, "y");
    replies.push_back("n");
    ScriptTurns(device, replies);
    const ScriptedRun r = RunScripted(device, console::kVelmorRules, VelmorMain);
    std::string answers;
    // "THE ANSWER IS " is 14 characters long, so index 14 holds the Y or N.
    for (const std::string& verdict : Verdicts(r)) answers += verdict.substr(14, 1);
    EXPECT_EQ(answers, reading.answers);
    // The same fractions, drawn from the same seed on a console of their own.
    FakeDevice fresh(reading.start);
    std::string sides;
    RunScripted(fresh, console::kVelmorRules, [&](console::TextConsole& c) {
      // One draw per turn from the same seed has to match the program's answers, so a further draw
      // anywhere in the program's turns would shift the letters and fail here.
      c.SeedRandom(static_cast<double>(c.ClockSeconds()));
      for (std::size_t turn = 0; turn < reading.answers.size(); ++turn) {
        sides += c.RandomFraction() >= 0.5f ? 'Y' : 'N';
      }
    });
    EXPECT_EQ(sides, reading.answers) << "YES from 0.5 up, NO below";
  }
}

TEST(Velmor, VerdictMatchesTheBoardTheBoxGlidedTo) {
  FakeDevice device({8, 15, 0, 0});
  ScriptTurns(device, {"y", "y", "y", "y", "y", "y", "y", "n"});
  ScriptedRun r = RunScripted(device, console::kVelmorRules, VelmorMain);
  int checked = 0;
  for (const Snapshot& s : r.updates) {
    const std::string verdict = VisibleRowText(s.image, 20);
    if (verdict.rfind("THE ANSWER IS", 0) != 0) continue;
    ++checked;
    // These are the top-left corners of the two final boxes, at the ends of the YES and NO paths
    // in the glide tests. Each must be lit exactly when its own verdict shows.
    const bool yes_box = s.image.At(8, 20) == console::Cell{218, 0x0B};
    const bool no_box = s.image.At(9, 55) == console::Cell{218, 0x0B};
    EXPECT_EQ(yes_box, verdict == "THE ANSWER IS YES!!!");
    EXPECT_EQ(no_box, verdict == "THE ANSWER IS NO!!!");
    EXPECT_EQ(RowText(s.image, 21).substr(0, 37), "Do you want to ask another question? ");
    // The prompt's 37th character lands where the finger box's left side stood, so without the
    // trailing blank a frame glyph would remain here.
    EXPECT_EQ(s.image.At(21, 37), (console::Cell{' ', 0x0B})) << "the prompt's trailing blank";
    EXPECT_EQ(s.image.At(20, 1).attr, 0x0B);
    EXPECT_EQ(s.image.row(), 22) << "the prompt's line end";
    EXPECT_FALSE(s.image.cursor_visible());
  }
  EXPECT_EQ(checked, 8);
}

TEST(Velmor, OnlyYOrYStartsAnotherTurn) {
  struct Case {
    const char* label;
    std::string reply;
    bool again;
  };
  // Alt+Y has a y in its bytes but must count as another key. Ctrl+C must also end with the
  // farewell and status 0, like any other refusal.
  const Case cases[] = {
      {"y", "y", true},          {"Y", "Y", true},
      {"n", "n", false},         {"N", "N", false},
      {"Enter", "\r", false},    {"Escape", "\x1b", false},
      {"space", " ", false},     {"Up arrow", "\x1b[A", false},
      {"F1", "\x1bOP", false},   {"Ctrl+C", "\x03", false},
      {"Alt+Y", "\x1by", false}, {"y with acute", "\xc3\xbf", false},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeDevice device;
    std::vector<std::string> replies = {c.reply};
    // A reply that starts another turn needs an "n" to end that one.
    if (c.again) replies.push_back("n");
    ScriptTurns(device, replies);
    ScriptedRun r = RunScripted(device, console::kVelmorRules, VelmorMain);
    EXPECT_EQ(Verdicts(r).size(), c.again ? 2u : 1u);
    ExpectFarewell(r);
  }
}

TEST(Velmor, ReplyIsNotShown) {
  FakeDevice device;
  ScriptTurns(device, {"q"});
  ScriptedRun r = RunScripted(device, console::kVelmorRules, VelmorMain);
  // Ends on the last update that still shows the prompt, so an echo sent as an update of its own
  // would be caught on row 22, where the cursor waits.
  const Snapshot* prompt = nullptr;
  for (const Snapshot& s : r.updates) {
    if (VisibleRowText(s.image, 21).rfind("Do you want", 0) == 0) prompt = &s;
  }
  ASSERT_NE(prompt, nullptr);
  EXPECT_EQ(VisibleRowText(prompt->image, 21), "Do you want to ask another question?");
  EXPECT_EQ(VisibleRowText(prompt->image, 22), "");
  EXPECT_EQ(test_support::RowText(r.last, 1), kFarewell1) << "the next thing shown is the farewell";
}

TEST(Velmor, KeyTypedAheadAnswersThePromptTheMomentItIsPrinted) {
  FakeDevice device;
  // The keys arrive at 0, 0, 3000, 3000 and 12000 ms. The first prompt comes at 17130 ms, when
  // "y", the next question and "n" are all waiting, so the second turn starts at once and ends at
  // 34260 ms.
  device.Type("k").Type("question\r").Type("y", 3000).Type("again\r", 0).Type("n", 9000);
  ScriptedRun r = RunScripted(device, console::kVelmorRules, VelmorMain);
  EXPECT_EQ(r.status, 0);
  EXPECT_EQ(device.NowMs(), 2 * kTurnMs) << "both prompts were answered without waiting";
  EXPECT_TRUE(Verdicts(r).empty()) << "the next screen came before the verdict was sent";
  ExpectFarewell(r);
}

TEST(Velmor, EveryTurnStartsFromAClearedScreenAndTheTitleShowsOnce) {
  FakeDevice device;
  device.Type("k");
  for (int turn = 0; turn < 3; ++turn) {
    device.Type("question " + std::to_string(turn) + "\r", 100)
        .Type(turn < 2 ? "y" : "n", kTurnMs + 500);
  }
  ScriptedRun r = RunScripted(device, console::kVelmorRules, VelmorMain);
  std::vector<const Snapshot*> fresh;  // question screens waiting for their entry
  int titles = 0;
  for (const Snapshot& s : r.updates) {
    titles += RowText(s.image, 18).find("PRESS ANY KEY TO BEGIN") != std::string::npos;
    // An empty row 2 tells the waiting question screen from the later updates of the same turn,
    // which keep the typed question there.
    if (RowText(s.image, 1) == "ENTER YOUR QUESTION BELOW:" && RowText(s.image, 2).empty()) {
      fresh.push_back(&s);
    }
  }
  EXPECT_EQ(titles, 1);
  ASSERT_EQ(fresh.size(), 3u);
  for (const Snapshot* s : fresh) {
    // Text and attributes are both compared with the first turn's screen, so a leftover glyph or
    // colour from an earlier glide would show up.
    EXPECT_EQ(test_support::ScreenText(s->image), test_support::ScreenText(fresh[0]->image));
    EXPECT_EQ(test_support::AttributeLayers(s->image),
              test_support::AttributeLayers(fresh[0]->image));
  }
  // The typed question stays on row 2 through the glide and the verdict.
  int verdicts = 0;
  for (const Snapshot& s : r.updates) {
    if (VisibleRowText(s.image, 20).rfind("THE ANSWER IS", 0) != 0) continue;
    EXPECT_EQ(RowText(s.image, 2), "question " + std::to_string(verdicts));
    ++verdicts;
  }
  EXPECT_EQ(verdicts, 3);
}

}  // namespace
}  // namespace velmor
