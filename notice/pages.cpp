// The three pages, drawn at compile time from tables that read like the layouts.
#include <array>
#include <initializer_list>

#include "notice.h"
#include "page_builder.h"

namespace notice {
namespace {

// Block letters cut out of a red plate: five rows of the glyphs that show
// them (the blanks are the letter), above the plate's solid bottom row. The
// first row is the plate's top edge: an upper half block over each blank of
// the second row, so every letter begins half a row below that edge.
struct Letter {
  // Glyphs gives every character one cell, so the five rows need equal character counts; a short
  // row would leave the red plate showing at its right end.
  std::array<std::string_view, 5> rows;
  // The first row holds no spaces, so each of its glyphs takes three bytes of UTF-8 and bytes / 3
  // is the width in cells: kQ's six glyphs are 18 bytes, width 6. The lower rows mix in one-byte
  // spaces and could not be measured this way.
  constexpr int width() const { return static_cast<int>(rows[0].size() / 3); }
};

// clang-format off
constexpr Letter kQ{{"▀▀▀▀▀█",
                     "     █",
                     "  █  █",
                     "  ▀  █",
                     "▄   ▄ "}};
// The lower half blocks in the last row close the opening's outer corners half a row early, which
// rounds the foot of the letter.
constexpr Letter kU{{"▀▀█▀▀",
                     "  █  ",
                     "  █  ",
                     "  █  ",
                     "▄   ▄"}};
constexpr Letter kI{{"▀▀",
                     "  ",
                     "  ",
                     "  ",
                     "  "}};
constexpr Letter kL{{"▀▀██",
                     "  ██",
                     "  ██",
                     "  ██",
                     "    "}};
constexpr Letter kO{{"▀▀▀▀▀",
                     "     ",
                     "  █  ",
                     "  █  ",
                     "▄   ▄"}};
// The middle row's two half blocks move the red between the strokes from the fourth column to the
// third halfway down that row, which gives the slant.
constexpr Letter kN{{"▀▀▀█▀▀",
                     "   █  ",
                     "  ▄▀  ",
                     "  █   ",
                     "  █   "}};
constexpr Letter kA{{"▀▀▀▀▀",
                     "     ",
                     "  █  ",
                     "  ▄  ",
                     "  █  "}};
constexpr Letter kT{{"▀▀▀▀▀▀",
                     "      ",
                     "██  ██",
                     "██  ██",
                     "██  ██"}};
constexpr Letter kY{{"▀▀██▀▀",
                     "  ██  ",
                     "▄    ▄",
                     "██  ██",
                     "██  ██"}};
constexpr Letter kS{{"▀▀▀▀▀",
                     "     ",
                     "  ▀▀▀",
                     "███  ",
                     "     "}};
constexpr Letter kF{{"▀▀▀▀",
                     "    ",
                     "  ▀▀",
                     "  ██",
                     "  ██"}};
constexpr Letter kW{{"▀▀███▀▀",
                     "  ███  ",
                     "  █▄█  ",
                     "  █ █  ",
                     "▄     ▄"}};
constexpr Letter kR{{"▀▀▀▀▀",
                     "     ",
                     "  █  ",
                     "  ▄ █",
                     "  █  "}};
constexpr Letter kE{{"▀▀▀▀",
                     "    ",
                     "  ▀▀",
                     "  ██",
                     "    "}};
// clang-format on

constexpr int kLetterGap = 2;

// A solid red plate six rows high with one word cut out of it, centred.
constexpr void Plate(PageBuilder& page, int top, int left, int width,
                     std::initializer_list<const Letter*> word) {
  // Starting one gap below zero cancels the gap the loop adds after the last letter.
  int letters = -kLetterGap;
  for (const Letter* letter : word) letters += letter->width() + kLetterGap;
  // The fill has to come before the letters, or it would close them again. A letter's blank is a
  // space in red on black, so it shows as a black hole in the plate.
  for (int row = top; row < top + 6; ++row) {
    for (int column = left; column < left + width; ++column) page.Put(row, column, 219, kRed);
  }
  // For the first plate the letters are 32 cells and the six gaps 12, so 44 of 49: (49 - 44) / 2 =
  // 2, and the word starts at column 19. The odd cell left over falls on the right.
  int column = left + (width - letters) / 2;
  for (const Letter* letter : word) {
    // Only five of the plate's six rows are overwritten, so the last one stays solid.
    for (int r = 0; r < 5; ++r)
      page.Glyphs(top + r, column, letter->rows[static_cast<std::size_t>(r)], kRed);
    column += letter->width() + kLetterGap;
  }
}

// Row 25 is left blank here because ShowPages prints the prompt on it.
constexpr console::ScreenPage BuildBannerPage() {
  PageBuilder page;
  for (int column = 1; column <= 80; ++column) {
    const std::uint8_t shade = column % 2 == 1 ? 176 : 177;  // light shade odd, medium even
    page.Put(1, column, shade, kYellow);
    page.Put(24, column, shade, kYellow);
  }
  // The sides stop at rows 2 and 23, so the corners keep the shades of rows 1 and 24.
  for (int row = 2; row <= 23; ++row) {
    page.Put(row, 1, 178, kYellow);
    page.Put(row, 2, 219, kYellow);
    page.Put(row, 79, 219, kYellow);
    page.Put(row, 80, 178, kYellow);
  }
  // Six-row plates from rows 3, 10 and 17 end on rows 8, 15 and 22, leaving one blank row between
  // neighbours.
  Plate(page, 3, 17, 49, {&kQ, &kU, &kI, &kL, &kL, &kO, &kN});
  Plate(page, 10, 9, 63, {&kQ, &kU, &kA, &kL, &kI, &kT, &kY});
  Plate(page, 17, 9, 63, {&kS, &kO, &kF, &kT, &kW, &kA, &kR, &kE});
  return page.page();
}

constexpr console::ScreenPage BuildMakerPage() {
  PageBuilder page;
  page.Frame(20, 59, 1, 6, console::kDoubleLineBox, kLightGreen);
  // Replaces one cell of the frame's bottom side, so it must be drawn after that frame.
  page.Put(6, 40, 209, kYellow);  // ╤ where the connector leaves the upper frame
  page.Put(7, 40, 179, kYellow);
  page.Frame(8, 71, 8, 20, console::kSingleLineBox, kYellow);
  // Must follow the lower frame, whose top side would otherwise replace the joint with a plain
  // line.
  page.Put(8, 40, 193, kYellow);  // ┴ where the connector meets the lower frame
  page.Text(2, 27, "FOR ACRONYMONIC PURPOSES WE", kLightMagenta);
  page.Text(3, 30, "REFER TO OURSELVES AS", kLightMagenta);
  // The blink bit is added to the colour: 0x80 | 12 gives 0x8C.
  page.Text(5, 37, "QUILLON", kLightRed | kBlink);
  // From column 10 the longest lines, 60 characters, end at column 69 inside the frame's side at
  // 71. Text checks only the page's bounds, so a line of more than 61 characters would overwrite
  // that side without stopping the build.
  constexpr std::string_view kLines[] = {
      "Here at Quillon we are dedicated to bringing top of the line",
      "Software to all of our users. Our inspiration is someone",
      "we all admire, Mr. Tellwick. He is one of the most brilliant",
      "men of his generation and we hold him in the highest regard.",
      "So much so that we used his name when we chose our software",
      "company's name. We invite you to become a Tellwick admirer",
      "too. Admirers of Mr. Tellwick delight in his wit and wisdom,",
      "and they are always eager to share them with newcomers.",
      "To help you get started, we are offering you a membership",
      "free of charge in the Tellwick Admirers Club. Join us!",
      "Turn to the next page to learn how to become a member.",
  };
  // Eleven lines fill rows 9 to 19, exactly the inside of the frame on rows 8 and 20.
  int row = 9;
  for (std::string_view line : kLines) page.Text(row++, 10, line, kLightCyan);
  page.Text(22, 30, "Press Any Key To Continue", kWhite);
  return page.page();
}

constexpr console::ScreenPage BuildOrderPage() {
  PageBuilder page;
  page.Frame(13, 65, 2, 17, console::kDoubleLineBox, kLightRed);
  // Each line carries its own row and column because the blank rows and the indented block at
  // column 32 break any regular step.
  struct Line {
    int row, column;
    std::string_view text;
    std::uint8_t colour;
  };
  constexpr Line kLines[] = {
      {3, 15, "To obtain the registered version of this software,", kLightBlue},
      {4, 15, "please send your name and address with a check or", kLightBlue},
      {5, 15, "money order of $20 payable to:", kLightBlue},
      {7, 32, "Quillon", kYellow},
      {8, 32, "1200 Larkspur Road", kYellow},
      {9, 32, "Fernhollow, OR 97999", kYellow},
      {11, 15, "Registered users receive the latest version on", kLightBlue},
      {12, 15, "disk, a printed manual and free support.", kLightBlue},
      {13, 15, "Please allow four to six weeks for delivery", kLightBlue},
      {14, 15, "of your package. Each order also comes with", kLightBlue},
      {15, 15, "a free membership in the Tellwick Admirers", kLightBlue},
      {16, 15, "Club. Thank you for your support!", kLightBlue},
      {21, 32, "Press Any Key To End", kWhite},
  };
  for (const Line& line : kLines) page.Text(line.row, line.column, line.text, line.colour);
  return page.page();
}

}  // namespace

// The declaration in notice.h gives this external linkage; a constexpr object without it would be
// private to its source file. Being constexpr, it is built by the compiler, so a cell off the page
// or an unlisted glyph stops the build.
constexpr console::ScreenPage BannerPage = BuildBannerPage();
constexpr console::ScreenPage MakerPage = BuildMakerPage();
constexpr console::ScreenPage OrderPage = BuildOrderPage();

}  // namespace notice
