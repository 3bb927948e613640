/*
 * Drives a LineEditor key by key and checks the line it holds, the ScreenImage it draws on, the
 * bell and the progress it reports. Most tests go through the Entry helper, which owns the image
 * and the editor and adds up the bells. Several entries run past column 80 or off the last row,
 * because the editor must keep text, cells and cursor in step across rows. The last test covers
 * ReadItem, which turns an entered line into an item or refuses it.
 */
#include "line_editor.h"

#include <gtest/gtest.h>

namespace console {
namespace {

constexpr Key C(int code) { return Key::Char(static_cast<std::uint8_t>(code)); }
constexpr Key X(int scan) { return Key::Extended(static_cast<std::uint8_t>(scan)); }

// The image must stay declared before the editor: members are initialised in the order of
// declaration, and the editor is built on the image.
struct Entry {
  ScreenImage image;
  LineEditor editor;
  int bells = 0;
  explicit Entry(int row = 2, int column = 1) : image(At(row, column)), editor(image) {}
  // Sets the cursor before the editor is built, so that the entry starts at that place.
  static ScreenImage At(int row, int column) {
    ScreenImage image;
    image.SetCursor(row, column);
    return image;
  }
  // Returns the progress of the last key only, or kEditing for an empty list. The bell flag starts
  // false for each key, so bells counts the keys that rang it.
  LineEditor::Progress Keys(const std::vector<Key>& keys) {
    LineEditor::Progress progress = LineEditor::Progress::kEditing;
    for (Key key : keys) {
      bool bell = false;
      progress = editor.Handle(key, bell);
      bells += bell;
    }
    return progress;
  }
  LineEditor::Progress Type(std::string_view text) {
    std::vector<Key> keys;
    for (char c : text) keys.push_back(C(static_cast<unsigned char>(c)));
    return Keys(keys);
  }
  std::string Row(int row) const {
    std::string text;
    for (int column = 1; column <= kColumns; ++column) {
      text += static_cast<char>(image.At(row, column).glyph);
    }
    // On a blank row the search gives npos, and adding 1 wraps it to 0, so the result is an empty
    // string.
    return text.substr(0, text.find_last_not_of(' ') + 1);
  }
};

TEST(LineEditor, EditingKeys) {
  struct Case {
    const char* label;
    std::vector<Key> keys;
    std::string line;
    int cursor_column;  // where the cursor stands afterwards, on row 2
  };
  // The scan codes are 71 Home, 75 Left, 77 Right, 79 End, 82 Ins and 83 Del. In "Left Right",
  // typing "ab" leaves the cursor in column 3, three Lefts stop at column 1, and one Right gives
  // column 2.
  const Case cases[] = {
      {"typing", {C('a'), C('b'), C('c')}, "abc", 4},
      {"overwrite is the first mode", {C('a'), C('b'), C('c'), X(71), C('X')}, "Xbc", 2},
      {"Ins toggles insert", {C('a'), C('b'), X(71), X(82), C('X')}, "Xab", 2},
      {"Ins twice is overwrite again", {C('a'), C('b'), X(71), X(82), X(82), C('X')}, "Xb", 2},
      {"Backspace", {C('a'), C('b'), C('c'), C(8)}, "ab", 3},
      {"Backspace in the middle", {C('a'), C('b'), C('c'), X(75), C(8)}, "ac", 2},
      {"Backspace at the start", {C('a'), X(71), C(8)}, "a", 1},
      {"Del", {C('a'), C('b'), C('c'), X(71), X(83)}, "bc", 1},
      {"Del at the end", {C('a'), X(83)}, "a", 2},
      {"Left Right", {C('a'), C('b'), X(75), X(75), X(75), X(77)}, "ab", 2},
      {"Right stops at the end", {C('a'), X(77), X(77)}, "a", 2},
      {"End", {C('a'), C('b'), X(71), X(79), C('c')}, "abc", 4},
      {"Esc erases", {C('a'), C('b'), C(27), C('z')}, "z", 2},
      {"Tab is kept", {C('a'), C(9)}, "a\t", 3},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    Entry entry;
    entry.Keys(c.keys);
    EXPECT_EQ(entry.editor.line(), c.line);
    EXPECT_EQ(entry.image.row(), 2);
    EXPECT_EQ(entry.image.column(), c.cursor_column);
    // Keys with nothing to do, such as Backspace at the start or Del at the end, are ignored
    // silently.
    EXPECT_EQ(entry.bells, 0);
  }
}

TEST(LineEditor, ScreenFollowsTheEdits) {
  Entry entry;
  entry.Type("hello world");
  // Home, then six Dels take away "hello " and draw "world" from column 1. The six cells it no
  // longer reaches must be blanked, or old letters would trail it.
  entry.Keys({X(71), X(83), X(83), X(83), X(83), X(83), X(83)});
  EXPECT_EQ(entry.Row(2), "world") << "deleted cells are blanked";
  entry.Keys({C(27)});
  EXPECT_EQ(entry.Row(2), "");
}

TEST(LineEditor, EnterLeavesCursorAtTheStartOfTheRowBelow) {
  Entry entry(2, 1);
  entry.Type("abc");
  entry.Keys({X(71)});
  EXPECT_EQ(entry.Keys({C(13)}), LineEditor::Progress::kEntered);
  EXPECT_EQ(entry.image.row(), 3);
  EXPECT_EQ(entry.image.column(), 1);
}

TEST(LineEditor, LongestEntryThenTheBell) {
  Entry entry(2, 1);
  entry.Type(std::string(255, 'q'));
  EXPECT_EQ(entry.bells, 0);
  entry.Type("r");
  EXPECT_EQ(entry.bells, 1);
  EXPECT_EQ(entry.editor.line(), std::string(255, 'q'));
  // From column 1 of row 2, 255 characters fill rows 2 to 4 with 240 and leave 15 on row 5, so the
  // cursor stands in column 16.
  EXPECT_EQ(entry.Row(4), std::string(80, 'q'));
  EXPECT_EQ(entry.Row(5), std::string(15, 'q'));
  EXPECT_EQ(entry.image.column(), 16);
  entry.Keys({X(71), X(82), C('s')});
  EXPECT_EQ(entry.bells, 2) << "insert mode at the bound";
  entry.Keys({C('s')});
  EXPECT_EQ(entry.bells, 3);
  // Ins goes back to overwrite, which replaces a character without making the line longer.
  entry.Keys({X(82), C('s')});
  EXPECT_EQ(entry.editor.line()[0], 's') << "overwrite still works at the bound";
  entry.Keys({C(13)});
  // The cursor was on row 2, yet Enter goes below the end of the entry, which is on row 5.
  EXPECT_EQ(entry.image.row(), 6);
  EXPECT_EQ(entry.image.column(), 1);
}

TEST(LineEditor, EntryFillingRowToColumn80) {
  Entry entry(2, 71);
  entry.Type("0123456789");
  EXPECT_TRUE(entry.image.past_end()) << "shown in column 80";
  entry.Type("x");
  EXPECT_EQ(entry.image.At(3, 1).glyph, 'x');
  // Backspace takes the "x" off row 3, so the entry ends in column 80 of row 2 again when Enter
  // comes.
  entry.Keys({C(8), C(13)});
  EXPECT_EQ(entry.image.row(), 3) << "a line end after column 80 advances one row";
  EXPECT_EQ(entry.image.At(3, 1).glyph, ' ');
}

TEST(LineEditor, EntryOnTheLastRowScrollsAndKeepsItsStart) {
  ScreenImage image;
  image.SetCursor(25, 75);
  LineEditor editor(image);
  bool bell = false;
  // "abcdef" fills columns 75 to 80 and "ghij" needs a new row, so the image scrolls and "a" moves
  // from row 25 to row 24.
  for (char c : std::string("abcdefghij")) editor.Handle(C(c), bell);
  EXPECT_EQ(image.At(24, 75).glyph, 'a') << "scrolled up with its row";
  EXPECT_EQ(image.At(25, 4).glyph, 'j');
  // Home must find the start on row 24: the editor has to move its remembered start along with the
  // scroll.
  editor.Handle(X(71), bell);
  EXPECT_EQ(image.row(), 24);
  EXPECT_EQ(image.column(), 75);
}

TEST(LineEditor, RefusedKeysRingTheBell) {
  Entry entry;
  entry.Keys({Key::Unmappable(), C(1)});
  EXPECT_EQ(entry.bells, 2);
  EXPECT_EQ(entry.editor.line(), "");
}

TEST(LineEditor, BreakKeys) {
  Entry a;
  EXPECT_EQ(a.Keys({C('a'), C(3)}), LineEditor::Progress::kBreak);
  Entry b;
  EXPECT_EQ(b.Keys({Key::Break()}), LineEditor::Progress::kBreak);
}

TEST(ReadItem, Rules) {
  struct Case {
    const char* label;
    std::string line;
    // No value means the line is refused, which differs from the empty item that an empty or blank
    // line gives.
    std::optional<std::string> item;
  };
  const Case cases[] = {
      {"empty line", "", ""},
      {"plain", "will it rain", "will it rain"},
      {"leading blanks skipped", " \t  hello", "hello"},
      {"trailing blanks removed", "hello  \t ", "hello"},
      {"blanks only", "   ", ""},
      {"comma refused", "yes, no", std::nullopt},
      {"trailing comma refused", "yes,", std::nullopt},
      {"quoted", "\"a, b \"", "a, b "},
      {"quoted with blanks after", "  \"x\"   ", "x"},
      {"unclosed quote runs to the end", "\"a, b", "a, b"},
      {"text after the closing quote refused", "\"a\"b", std::nullopt},
      {"comma after the closing quote refused", "\"a\",b", std::nullopt},
      {"quote inside unquoted text kept", "say \"hi\"", "say \"hi\""},
  };
  for (const Case& c : cases) {
    SCOPED_TRACE(c.label);
    EXPECT_EQ(ReadItem(c.line), c.item);
  }
}

}  // namespace
}  // namespace console
