/*
 * Checks the closing messages for a fault and for a Break: the text put on the screen image, the
 * cursor, the returned status and the waits asked for. Messages draws on a ScreenImage and does
 * its waiting through the Waits interface, which LoggedWaits replaces with a log, so no test
 * pauses or needs a key. The log also notes the state at the moment of a wait, which shows that
 * the text was drawn before it.
 */
#include "messages.h"

#include <gtest/gtest.h>

#include <string>
#include <vector>

#include "screen_text.h"

namespace console {
namespace {

using test_support::RowText;

// Stands in for the console that a message ends: it logs each wait, with
// the row the cursor stands on at a timed wait and whether the message's
// own key wait was on at a key wait.
struct LoggedWaits final : Messages::Waits {
  // Both pointers are set after Messages is built, because its constructor already takes the
  // waits. Sleep and AwaitKey dereference them, so they must be set before Fault or Break is
  // called.
  const ScreenImage* image = nullptr;
  const Messages* messages = nullptr;
  std::vector<std::string> log;

  void Sleep(std::int64_t milliseconds) override {
    log.push_back("sleep " + std::to_string(milliseconds) + " after " +
                  RowText(*image, image->row()));
  }
  void ForgetKeys() override { log.push_back("keys forgotten"); }
  void AwaitKey() override {
    log.push_back(messages->waiting_for_key() ? "key, its wait on" : "key, its wait off");
  }
};

// The order matters: keys are forgotten after the pause, so one typed during it cannot end the
// wait that follows.
const std::vector<std::string> kHitAnyKeyWaits = {"sleep 500 after Hit any key to return to system",
                                                  "keys forgotten", "key, its wait on"};

TEST(Messages, EachMessageItsRowsItsWaitsAndItsStatus) {
  enum class Kind { kFault, kBreak };
  struct Case {
    const char* label;
    Kind kind;
    ConsoleRules::BreakEnd break_end;
    const char* module;
    // Shown as two groups of four hex digits made from the low 32 bits: 0x0001ABCD gives
    // 0001:ABCD, and 0x5123456789 loses its 0x51 and gives 2345:6789.
    std::uintptr_t offset;
    std::vector<std::string> rows;  // from row 5, where the cursor stood after "before"
    int status;
    int cursor_row;  // column 1 on every row
    bool cursor_shown;
    std::vector<std::string> waits;
  };
  constexpr auto kHitAnyKey = ConsoleRules::BreakEnd::kHitAnyKey;
  constexpr auto kCaretC = ConsoleRules::BreakEnd::kCaretC;
  const Case cases[] = {
      {"a fault in velmor's main module",
       Kind::kFault,
       kHitAnyKey,
       "VELMOR",
       0x0001ABCD,
       {"before", "Illegal function call in module VELMOR   at address 0001:ABCD", "",
        "Hit any key to return to system"},
       1,
       9,
       true,
       kHitAnyKeyWaits},
      {"a fault in the frames module, an offset past 32 bits",
       Kind::kFault,
       kHitAnyKey,
       "FRAMES",
       0x5123456789,
       {"before", "Illegal function call in module FRAMES   at address 2345:6789", "",
        "Hit any key to return to system"},
       1,
       9,
       true,
       kHitAnyKeyWaits},
      {"a fault under the caret rule still waits for its key",
       Kind::kFault,
       kCaretC,
       "NOTICE",
       0,
       {"before", "Illegal function call in module NOTICE   at address 0000:0000", "",
        "Hit any key to return to system"},
       1,
       9,
       true,
       kHitAnyKeyWaits},
      {"Break with Hit any key",
       Kind::kBreak,
       kHitAnyKey,
       "VELMOR",
       0,
       {"before*Break*", "Hit any key to return to system", ""},
       0,
       7,
       false,
       kHitAnyKeyWaits},
      {"Break as a caret and C",
       Kind::kBreak,
       kCaretC,
       "NOTICE",
       0,
       {"before^C", ""},
       255,
       6,
       true,
       {"keys forgotten"}},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    ScreenImage image;
    // Shown beforehand, so a hidden cursor at the end can only be the work of the message.
    image.ShowCursor(true);
    image.SetCursor(5, 1);
    // Leaves the cursor in the middle of row 5. A fault then has to begin on a new row, while a
    // Break adds its mark right after "before".
    image.PutText("before");
    LoggedWaits waits;
    Messages messages(image, waits, c.break_end, c.module);
    waits.image = &image;
    waits.messages = &messages;
    EXPECT_FALSE(messages.waiting_for_key());
    const int status = c.kind == Kind::kFault ? messages.Fault(c.offset) : messages.Break();
    EXPECT_EQ(status, c.status);
    for (std::size_t i = 0; i < c.rows.size(); ++i) {
      const int row = 5 + static_cast<int>(i);
      EXPECT_EQ(RowText(image, row), c.rows[i]) << "row " << row;
    }
    EXPECT_EQ(image.row(), c.cursor_row);
    EXPECT_EQ(image.column(), 1);
    EXPECT_EQ(image.cursor_visible(), c.cursor_shown);
    EXPECT_EQ(waits.log, c.waits);
  }
}

TEST(Messages, AFaultNamesTheModuleItAroseIn) {
  ScreenImage image;
  LoggedWaits waits;
  Messages messages(image, waits, ConsoleRules::BreakEnd::kHitAnyKey, "VELMOR");
  waits.image = &image;
  waits.messages = &messages;
  // Changed after construction, so Fault has to use the name set last and not the one given to the
  // constructor.
  messages.set_module("FRAMES");
  EXPECT_STREQ(messages.module(), "FRAMES");
  messages.Fault(0x12);
  EXPECT_EQ(RowText(image, 2), "Illegal function call in module FRAMES   at address 0000:0012");
}

}  // namespace
}  // namespace console
