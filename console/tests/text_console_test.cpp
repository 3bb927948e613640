/*
 * Runs short program bodies on a console whose device is scripted, and checks what the user would
 * see and how the program ends. FakeDevice delivers keys, resizes, breaks and signals, each delay
 * counted from the event before it, and records the writes, their times and the wait timeouts.
 * RunConsole returns the exit status and the last image, while checks inside a body see the state
 * between calls. The same operations run under two rule sets: kVelmorRules faults on bad
 * arguments, where kNoticeRules masks or ignores them. Time is the device's own clock, so the
 * expected times are exact.
 */
#include "console/text_console.h"

#include <gtest/gtest.h>

#include <functional>
#include <string>

#include "screen_image.h"
#include "screen_text.h"
#include "scripted_run.h"
#include "terminal_output.h"

namespace console {
namespace {

using test_support::FakeDevice;
using test_support::RowText;
using test_support::ScriptedRun;

ScriptedRun RunConsole(FakeDevice& device, const ConsoleRules& rules, const ProgramBody& body) {
  return test_support::RunScripted(device, rules, body);
}

// Each case makes one bad call between two prints. The fault must end the body there, so the
// second text never appears, and the layout of the message is the same whichever argument was
// wrong.
TEST(TextConsole, VelmorFaultsOnEveryKindOfArgumentOutOfRange) {
  struct Case {
    const char* label;
    std::function<void(TextConsole&)> call;
  };
  const Case cases[] = {
      {"foreground above 31", [](TextConsole& c) { c.SetColour(32, 0); }},
      {"negative foreground", [](TextConsole& c) { c.SetColour(-1, 0); }},
      {"background above 15", [](TextConsole& c) { c.SetColour(0, 16); }},
      {"row 0", [](TextConsole& c) { c.MoveCursor(0, 1); }},
      {"row 26", [](TextConsole& c) { c.MoveCursor(26, 1); }},
      {"row outside the text rows",
       [](TextConsole& c) {
         // The text rows start at row 5, where the cursor already is, so the message is still due
         // on row 6 as in the other cases.
         c.SetTextRows(5, 10);
         c.MoveCursor(11, 1);
       }},
      {"column 0", [](TextConsole& c) { c.MoveCursor(1, 0); }},
      {"column 81", [](TextConsole& c) { c.MoveCursor(1, 81); }},
      {"text rows out of order", [](TextConsole& c) { c.SetTextRows(10, 9); }},
      {"text rows past 25", [](TextConsole& c) { c.SetTextRows(1, 26); }},
      {"text rows from 0", [](TextConsole& c) { c.SetTextRows(0, 25); }},
      {"glyph above 255", [](TextConsole& c) { c.GlyphText(256); }},
      {"negative glyph", [](TextConsole& c) { c.GlyphText(-1); }},
      {"negative run", [](TextConsole& c) { c.GlyphRun(-1, 65); }},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeDevice device;
    // Comes long after the fault, because keys typed before the message do not dismiss it.
    device.Type("k", 10000);
    ScriptedRun out = RunConsole(device, kVelmorRules, [&](TextConsole& con) {
      con.MoveCursor(5, 1);
      con.PrintText("before");
      c.call(con);
      con.PrintText("not reached");
    });
    EXPECT_EQ(out.status, 1) << "a fault is not a success";
    const std::string screen = test_support::ScreenText(out.last);
    EXPECT_EQ(screen.find("not reached"), std::string::npos);
    const int row = 6;  // the row after the cursor's
    std::string message = RowText(out.last, row);
    // The fixed text takes 61 - 9 = 52 characters. The nine left are the address: four characters,
    // a colon at index 56 and four more. Its digits are not compared.
    EXPECT_EQ(message.substr(0, 61 - 9), "Illegal function call in module VELMOR   at address ");
    EXPECT_EQ(message.size(), 61u);
    EXPECT_EQ(message[56], ':');
    // Row 7 stays blank between the message on row 6 and this prompt on row 8; the line end after
    // the key then leaves the cursor on row 9.
    EXPECT_EQ(RowText(out.last, row + 2), "Hit any key to return to system");
    EXPECT_EQ(out.last.row(), row + 3) << "a line end after the key";
  }
}

TEST(TextConsole, FaultWaitsForAKeyPressedAfterItsMessage) {
  FakeDevice device;
  device.Type("typed ahead").Type("k", 5000);
  std::int64_t ended = -1;
  ScriptedRun out = RunConsole(device, kVelmorRules, [&](TextConsole& c) { c.SetColour(99, 0); });
  // Read after the run, so it is the moment the key was accepted. Had the keys typed ahead at 0
  // counted, it would be 0.
  ended = device.NowMs();
  EXPECT_EQ(out.status, 1);
  EXPECT_EQ(ended, 5000) << "the key typed ahead did not dismiss the message";
}

TEST(TextConsole, NoticeMasksAndIgnoresInsteadOfFaulting) {
  FakeDevice device;
  ScriptedRun out = RunConsole(device, kNoticeRules, [](TextConsole& c) {
    c.MoveCursor(3, 3);
    // Neither this move nor the one to column 81 takes effect, not even in its valid coordinate,
    // so "A" lands at row 3, column 3.
    c.MoveCursor(0, 5);
    c.MoveCursor(3, 81);
    // Foreground 28 keeps its low four bits, 12, and background 9 its low three, 1. In the next
    // call 35 becomes 3 and -1 becomes 7. Both cells are expected to blink.
    c.SetColour(12 + 16, 9);
    c.PrintText("A");
    c.SetColour(35, -1);
    c.PrintText("B");
  });
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(out.last.At(3, 3), (Cell{'A', MakeAttr(12, 1, true)}));
  EXPECT_EQ(out.last.At(3, 4), (Cell{'B', MakeAttr(3, 7, true)}));
}

// From column 75 six columns are left. Six characters stay on the row; seven move whole to the
// start of the next one, leaving row 3 empty. In column 1 moving on would gain nothing, so 85
// characters fill row 6 and leave five on row 7.
TEST(TextConsole, VelmorWrapsATextTooLongForTheRestOfTheRow) {
  FakeDevice device;
  ScriptedRun out = RunConsole(device, kVelmorRules, [](TextConsole& c) {
    c.MoveCursor(1, 75);
    c.PrintText("123456");  // fits exactly: columns 75 to 80
    c.MoveCursor(3, 75);
    c.PrintText("1234567");  // one too long: starts on row 4
    c.MoveCursor(6, 1);
    c.PrintText(std::string(85, 'x'));  // from column 1 it wraps as it goes
  });
  EXPECT_EQ(RowText(out.last, 1), std::string(74, ' ') + "123456");
  EXPECT_EQ(RowText(out.last, 2), "");
  EXPECT_EQ(RowText(out.last, 3), "");
  EXPECT_EQ(RowText(out.last, 4), "1234567");
  EXPECT_EQ(RowText(out.last, 7), "xxxxx");
}

TEST(TextConsole, VelmorTextRowsAreOneTo24UntilSet) {
  FakeDevice device;
  ScriptedRun out = RunConsole(device, kVelmorRules, [](TextConsole& c) {
    c.SetColour(7, 0);
    c.MoveCursor(25, 1);
    c.PrintText("status");  // row 25 is reachable
    c.MoveCursor(24, 1);
    // The line end on row 24 scrolls rows 1 to 24, which carries "last" up to row 23 while
    // "status" stays on row 25.
    c.PrintLine("last");  // and does not scroll
  });
  EXPECT_EQ(RowText(out.last, 23), "last");
  EXPECT_EQ(RowText(out.last, 25), "status");
}

TEST(TextConsole, TextHelpers) {
  FakeDevice device;
  RunConsole(device, kVelmorRules, [](TextConsole& c) {
    EXPECT_EQ(c.GlyphText(205), "\xcd");
    EXPECT_EQ(c.GlyphRun(3, 196), "\xc4\xc4\xc4");
    // 256 + 65 is 321, whose low eight bits are 65, 'A'. GlyphText faults on a code above 255, so
    // the two must not share a range check.
    EXPECT_EQ(c.GlyphRun(2, 256 + 65), "AA") << "a run takes the code's low eight bits";
    c.MoveCursor(4, 9);
    c.PrintText(c.GlyphRun(0, 65));
    EXPECT_EQ(c.Image().column(), 9) << "an empty run leaves the cursor";
    // Just a to z change: the byte 0x82 among them and '{', the code right after 'z', stay as they
    // are.
    EXPECT_EQ(TextConsole::UpperCase("yes, y\x82z{"), "YES, Y\x82Z{");
  });
}

TEST(TextConsole, ClockReadsLocalTimeInHundredths) {
  FakeDevice midnight({0, 0, 0, 37});
  RunConsole(midnight, kVelmorRules, [](TextConsole& c) {
    float reading = c.ClockSeconds();
    EXPECT_LT(reading, 1.0f);
    EXPECT_FLOAT_EQ(reading, 0.37f);
  });
  FakeDevice evening({23, 59, 59, 99});
  RunConsole(evening, kVelmorRules, [](TextConsole& c) {
    // 23 x 3600 + 59 x 60 + 59.99 is 86399.99. Floats of this size lie about 0.008 apart, so
    // hundredths can still be told from one another. Twenty milliseconds more pass midnight by
    // 0.01.
    EXPECT_FLOAT_EQ(c.ClockSeconds(), 86399.99f);
    c.Sleep(20);
    EXPECT_FLOAT_EQ(c.ClockSeconds(), 0.01f) << "starts again from 0 at midnight";
  });
}

TEST(TextConsole, RandomFractionsAreInRangeAndFollowTheSeed) {
  FakeDevice device;
  RunConsole(device, kVelmorRules, [](TextConsole& c) {
    c.SeedRandom(4321.5);
    int high = 0;
    std::vector<float> first;
    for (int i = 0; i < 10000; ++i) {
      float f = c.RandomFraction();
      ASSERT_GE(f, 0.0f);
      ASSERT_LT(f, 1.0f);
      high += f >= 0.5f;
      if (i < 5) first.push_back(f);
    }
    // For 10000 even draws the standard deviation is 50, so 300 allows six of them; the fixed seed
    // makes the outcome the same on each run.
    EXPECT_NEAR(high, 5000, 300);
    c.SeedRandom(4321.5);
    // The same seed must replay the sequence from its start, even after 10000 draws; a seed larger
    // by 0.01 must begin with another value.
    for (float f : first) EXPECT_EQ(c.RandomFraction(), f);
    c.SeedRandom(4321.51);
    EXPECT_NE(c.RandomFraction(), first[0]);
  });
}

// One entry at the keyboard: the bytes typed, the text ReadLine returns and how often it refused
// the line first.
struct LineCase {
  const char* label;
  std::string typed;
  std::string item;
  int redos;
};

// An unquoted comma refuses the whole line, and ReadLine asks again without returning; quotes
// allow the comma and are not part of the result. After "ac" and a left arrow, "b" overwrites the
// "c". The euro sign's literal is split because a following "b" would be read as one more hex
// digit.
TEST(TextConsole, ReadLine) {
  const LineCase cases[] = {
      {"empty line", "\r", "", 0},
      {"plain question", "will it rain?\r", "will it rain?", 0},
      {"comma refused then accepted", "a,b\rab\r", "ab", 1},
      {"quoted comma accepted", "\"a,b\"\r", "a,b", 0},
      {"256th character dropped", std::string(256, 'm') + "\r", std::string(255, 'm'), 0},
      {"key not in code page 437 ignored",
       "a\xe2\x82\xac"
       "b\r",
       "ab", 0},
      {"arrow editing", "ac\x1b[Db\r", "ab", 0},
  };
  for (const LineCase& c : cases) {
    SCOPED_TRACE(c.label);
    FakeDevice device;
    device.Type(c.typed);
    // Differs from each expected item, so a ReadLine that never returned cannot pass for an empty
    // line.
    Text item = "unset";
    ScriptedRun out = RunConsole(device, kVelmorRules, [&](TextConsole& con) {
      con.SetColour(12, 0);
      con.MoveCursor(2, 1);
      item = con.ReadLine();
    });
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(item, c.item);
    int redos = 0;
    // Counts refusals by the messages still on the screen, which works because the entries are too
    // short to scroll any of them away.
    for (int row = 1; row <= kRows; ++row) redos += RowText(out.last, row) == "Redo from start";
    EXPECT_EQ(redos, c.redos);
  }
}

TEST(TextConsole, RedoFromStartOnTheRowBelowThenTheEntryAgain) {
  FakeDevice device;
  device.Type("x,y\r").Type("fine\r");
  ScriptedRun out = RunConsole(device, kVelmorRules, [](TextConsole& c) {
    c.SetColour(12, 0);
    c.MoveCursor(2, 1);
    EXPECT_EQ(c.ReadLine(), "fine");
  });
  // Enter moves to row 3; the refusal's own line ends put its message on row 4.
  EXPECT_EQ(RowText(out.last, 2), "x,y");
  EXPECT_EQ(RowText(out.last, 3), "");
  EXPECT_EQ(RowText(out.last, 4), "Redo from start");
  EXPECT_EQ(RowText(out.last, 5), "fine");
  EXPECT_EQ(out.last.At(5, 1).attr, MakeAttr(12, 0, false)) << "echo in the current colours";
  EXPECT_EQ(out.last.row(), 6);
}

// The echo typed so far stays and "*Break*" follows it on the same row. The prompt comes on the
// very next row, with no blank row as after a fault, and the status is 0 instead of 1. ReadLine
// must not return to the body.
TEST(TextConsole, BreakDuringReadLineEndsWithStatusZero) {
  const char* breaks[] = {"\x03", "\x1c"};
  for (const char* key : breaks) {
    SCOPED_TRACE(key[0] == 3 ? "Ctrl+C" : "Ctrl+\\");
    FakeDevice device;
    device.Type("ab").Type(key, 100).Type("k", 2000);
    ScriptedRun out = RunConsole(device, kVelmorRules, [](TextConsole& c) {
      c.MoveCursor(2, 1);
      c.ReadLine();
      ADD_FAILURE() << "ReadLine returned";
    });
    EXPECT_EQ(out.status, 0);
    EXPECT_EQ(RowText(out.last, 2), "ab*Break*");
    EXPECT_EQ(RowText(out.last, 3), "Hit any key to return to system");
    EXPECT_EQ(out.last.row(), 4);
  }
}

TEST(TextConsole, BreakFromOutsideDuringReadLine) {
  FakeDevice device;
  // The break arrives as a device event instead of a typed byte, yet leads to the same message and
  // status.
  device.Event({DeviceEvent::Kind::kBreak, {}, 0}, 100).Type("k", 2000);
  ScriptedRun out = RunConsole(device, kVelmorRules, [](TextConsole& c) {
    c.MoveCursor(2, 1);
    c.ReadLine();
  });
  EXPECT_EQ(out.status, 0);
  EXPECT_EQ(RowText(out.last, 2), "*Break*");
}

TEST(TextConsole, VelmorReadKeyGivesOneCharacterAndZeroForExtendedKeys) {
  FakeDevice device;
  device.Type("y\x1b[A\x1bOPq");
  RunConsole(device, kVelmorRules, [](TextConsole& c) {
    EXPECT_EQ(c.ReadKey(), "y");
    // Built with a count because a string made from the literal "\0" would be empty. The up arrow
    // and F1 give one such character each, and the next read already gives "q": no scan code
    // follows under these rules.
    EXPECT_EQ(c.ReadKey(), std::string(1, '\0'));
    EXPECT_EQ(c.ReadKey(), std::string(1, '\0'));
    EXPECT_EQ(c.ReadKey(), "q");
  });
}

TEST(TextConsole, NoticeExtendedKeyGivesZeroThenItsScanCodeAtOnce) {
  FakeDevice device;
  device.Type("\x1b[A").Type("z", 3000);
  RunConsole(device, kNoticeRules, [&device](TextConsole& c) {
    EXPECT_EQ(c.ReadKey(), std::string(1, '\0'));
    std::int64_t before = device.NowMs();
    // The second half of the up arrow is already waiting. Had this read waited for input, the
    // clock would have run on to the "z" at 3000.
    EXPECT_EQ(c.ReadKey(), std::string(1, '\x48'));
    EXPECT_EQ(device.NowMs(), before) << "returned without waiting";
    EXPECT_EQ(c.ReadKey(), "z");
  });
}

// The break overtakes the "ab" typed before it: those keys are dropped and ReadKey never returns.
// "^C" follows "wait" on row 25, and the line end after it scrolls the image, so the text ends up
// on row 24 and the cursor on an empty row 25.
TEST(TextConsole, NoticeBreakWritesCaretCAndEndsWith255) {
  FakeDevice device;
  device.Type("ab\x1c");
  ScriptedRun out = RunConsole(device, kNoticeRules, [](TextConsole& c) {
    c.SetColour(15, 0);
    c.ClearScreen();
    c.MoveCursor(25, 30);
    c.PrintText("wait");
    c.ReadKey();
    ADD_FAILURE() << "typed-ahead keys were not emptied";
  });
  EXPECT_EQ(out.status, 255);
  EXPECT_EQ(RowText(out.last, 24), std::string(29, ' ') + "wait^C");
  EXPECT_EQ(RowText(out.last, 25), "");
  EXPECT_EQ(out.last.row(), 25);
  EXPECT_EQ(out.last.column(), 1);
}

TEST(TextConsole, TypeAheadIsBoundedAndOldestFirst) {
  FakeDevice device;
  device.Type(std::string(100000, 'a'));
  device.Type("b");
  RunConsole(device, kVelmorRules, [](TextConsole& c) {
    // Lets the typed keys arrive before the first read, so they pile up against the bound instead
    // of being taken one by one.
    c.Sleep(10);
    int count = 0;
    for (;;) {
      Text key = c.ReadKey();
      ++count;
      // The second condition ends the loop should "b" never come.
      if (key == "b" || count > 200000) break;
    }
    EXPECT_EQ(count, 4096 + 1) << "keys past the bound are dropped, the newest comes last";
  });
}

// Statuses follow the shell's 128 plus signal number: 143 for signal 15, and 129 for a terminal
// that has gone, as for a hangup. A device with nothing scripted counts as gone once the program
// waits for a key.
TEST(TextConsole, SignalsAndAGoneTerminalEndTheProgram) {
  FakeDevice terminated;
  terminated.Event({DeviceEvent::Kind::kTerminate, {}, 15});
  EXPECT_EQ(RunConsole(terminated, kVelmorRules, [](TextConsole& c) { c.ReadKey(); }).status, 143);
  FakeDevice gone;
  EXPECT_EQ(RunConsole(gone, kNoticeRules, [](TextConsole& c) { c.ReadKey(); }).status, 129);
}

TEST(TextConsole, UpdatesHappenOnlyBeforeWaitsAndAtTheEnd) {
  FakeDevice device;
  device.Type("k");
  RunConsole(device, kVelmorRules, [&device](TextConsole& c) {
    c.SetTextRows(1, 25);
    c.SetColour(14, 0);
    c.ClearScreen();
    c.PrintText("abc");
    // Output gathers in the image. ReadKey then sends it in one write, and the Sleep after it
    // finds nothing changed.
    EXPECT_TRUE(device.writes.empty()) << "nothing is sent before a wait";
    c.ReadKey();
    EXPECT_EQ(device.writes.size(), 1u);
    c.Sleep(100);
    EXPECT_EQ(device.writes.size(), 1u) << "an unchanged image sends nothing";
  });
  EXPECT_EQ(device.writes.size(), 2u) << "the last update and the reset in one write";
  EXPECT_NE(device.writes.back().find("\x1b[m"), std::string::npos) << "attributes reset";
  EXPECT_NE(device.writes.back().find("\x1b[?25h"), std::string::npos);
  // The last write may be cut short: a signal then sends the whole end, the
  // line end after a cursor not in column 1 included.
  EXPECT_EQ(device.leave_bytes, "\x1b[0m\x1b[1;4H\x1b[?25h\r\n");
}

TEST(TextConsole, SmallTerminalIsAskedToGrowAndShownWhatItNeeds) {
  FakeDevice device;
  device.SetSize({20, 60});
  // The key comes at 100, the resize at 200 and "z" at 300, so the first key falls under the
  // notice and the second after it. Sizes are given here as rows, then columns, while the notice
  // names columns first.
  device.Type("k", 100).Resize({25, 80}, 100).Type("z", 100);
  Text key;
  RunConsole(device, kVelmorRules, [&](TextConsole& c) {
    c.SetTextRows(1, 25);
    c.ClearScreen();
    c.PrintText("hello");
    key = c.ReadKey();
  });
  ASSERT_GE(device.writes.size(), 3u);
  EXPECT_EQ(device.writes[0].find("\x1b[8;25;80t"), 0u) << "one request to become 80x25";
  EXPECT_NE(device.writes[0].find("60x20"), std::string::npos) << "the size it has";
  EXPECT_EQ(device.writes[0].find("hello"), std::string::npos);
  EXPECT_EQ(device.writes[1], "\a") << "a key under the notice rings the bell";
  std::string rest;
  // Joined because the drawing after the resize need not come in one particular write.
  for (std::size_t i = 1; i < device.writes.size(); ++i) rest += device.writes[i];
  EXPECT_EQ(rest.find("\x1b[8;25;80t"), std::string::npos) << "asked once only";
  EXPECT_NE(rest.find("hello"), std::string::npos) << "drawn once large enough";
  EXPECT_EQ(key, "z") << "the key typed under the notice was dropped";
}

// "y" at 100 must not reach the program, while Break at 200 still ends it. The velmor rules then
// wait for "k" at 1200 to dismiss their message; the notice rules end at once.
TEST(TextConsole, UnderTheSizeNoticeOnlyBreakAndTheMessageKeyAct) {
  struct Case {
    const char* label;
    ConsoleRules rules;
    const char* typed;
    int status;
  };
  const Case cases[] = {
      {"velmor: Break, then the key that ends its message", kVelmorRules, "\x1c", 0},
      {"notice: Break", kNoticeRules, "\x1c", 255},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeDevice device;
    device.SetSize({20, 60});
    device.Type("y", 100).Type(c.typed, 100).Type("k", 1000);
    int keys_read = 0;
    ScriptedRun out = RunConsole(device, c.rules, [&](TextConsole& con) {
      con.ReadKey();
      ++keys_read;
    });
    EXPECT_EQ(out.status, c.status);
    EXPECT_EQ(keys_read, 0) << "no key was taken under the notice";
  }
  // Keys typed while the terminal was large enough wait until it is again.
  FakeDevice device;
  // "a" comes at 0, the terminal shrinks at 100 and grows back at 5100. The first Sleep takes the
  // key in while the size is still enough, and the second lasts into the notice. ReadKey then has
  // a key but may not hand it over until 5100.
  device.Type("a").Resize({20, 60}, 100).Resize({25, 80}, 5000);
  std::int64_t read_at = -1;
  RunConsole(device, kNoticeRules, [&](TextConsole& con) {
    con.Sleep(50);
    con.Sleep(200);
    con.ReadKey();
    read_at = device.NowMs();
  });
  EXPECT_EQ(read_at, 5100);
}

// The console blinks cells itself while the program waits, for a key or on
// the clock: their glyph and a blank take turns every half second, and the
// terminal's own blink is left to the end. A wait with no blinking cell in
// view never wakes.
TEST(TextConsole, BlinkingCellsTakeTurnsWhileTheProgramWaits) {
  struct Case {
    const char* label;
    TerminalSize size;
    int row;  // of the blinking "Hi"; the cursor waits on row 25
    bool timed;
    // Write 0 shows the glyphs, 500 blanks them, 1000 shows them and 1500 blanks them again; 1700
    // is the final write. With the cursor on row 25 a 24-row terminal shows rows 2 to 25, so text
    // on row 1 causes no writes in between.
    std::vector<std::int64_t> write_times;
  };
  const Case cases[] = {
      {"a key wait", {25, 80}, 5, false, {0, 500, 1000, 1500, 1700}},
      {"a timed wait", {25, 80}, 5, true, {0, 500, 1000, 1500, 1700}},
      {"on a terminal one row short, out of view", {24, 80}, 1, false, {0, 1700}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    FakeDevice device;
    device.SetSize(c.size);
    device.Type("k", 1700);
    RunConsole(device, kNoticeRules, [&](TextConsole& con) {
      con.SetColour(12 + 16, 0);
      con.MoveCursor(c.row, 10);
      con.PrintText("Hi");
      con.SetColour(15, 0);
      con.MoveCursor(25, 1);
      con.PrintText("wait");
      // The cast gives both arms type void, which the conditional operator needs here.
      c.timed ? con.Sleep(1700) : (void)con.ReadKey();
    });
    EXPECT_EQ(device.write_times, c.write_times);
    const bool blinks = c.write_times.size() > 2;
    // A timeout of -1 waits without limit. With cells blinking that would miss the next phase, so
    // each wait must end within half a second.
    for (std::int64_t timeout : device.timeouts) {
      if (blinks) {
        EXPECT_TRUE(timeout >= 0 && timeout <= 500) << "wakes for the next phase: " << timeout;
      } else if (!c.timed) {
        EXPECT_EQ(timeout, -1) << "a key wait with nothing blinking never wakes";
      }
    }
    // Leaves out the first write, which draws the whole screen, and the last, which ends the
    // session. Even writes between them bring the glyphs back, odd ones put blanks in their place.
    for (std::size_t i = 1; i + 1 < device.writes.size(); ++i) {
      const bool glyphs = i % 2 == 0;
      EXPECT_EQ(device.writes[i].find("Hi") != std::string::npos, glyphs) << "write " << i;
      EXPECT_NE(device.writes[i].find(glyphs ? "Hi" : "  "), std::string::npos) << "write " << i;
      EXPECT_FALSE(test_support::SetsBlink(device.writes[i])) << "write " << i;
      EXPECT_LE(device.writes[i].size(), 48u) << "a small write";
    }
    EXPECT_FALSE(test_support::SetsBlink(device.writes.front()));
    // The final write hands the cells over with the blink attribute set, except in the case where
    // row 1 is out of view and no blinking cell is on the terminal.
    EXPECT_EQ(test_support::SetsBlink(device.writes.back()), c.row != 1)
        << "at the end blinking cells are left to the terminal's blink";
  }
}

}  // namespace
}  // namespace console
