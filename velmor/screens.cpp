/*
 * Draws the two still screens, the title and the question, and waits on each for the player.
 * ShowTitle has to run first, since it alone sets the text rows. AskQuestion leaves its finger box
 * standing for the glide that follows.
 */
#include "frames/frames.h"
#include "velmor.h"

namespace velmor {

void ShowTitle(console::TextConsole& console) {
  console.SetTextRows(1, 25);
  console.SetColour(kYellow, kBlack);
  console.ClearScreen();
  frames::DrawFrame(console, 1, 80, 1, 19, frames::kDoubleLine);
  console.SetColour(kRed, kBlack);
  PrintAt(console, 3, 30, "QUILLON VELMOR BOARD", kLineEnd);
  console.SetColour(kLightRed, kBlack);
  // Fits round the 20 letters of the title, which fill columns 30-49 of row 3.
  frames::DrawFrame(console, 28, 51, 2, 4, frames::kSingleLine);
  console.SetColour(kWhite, kBlack);
  PrintAt(console, 9, 10, "THIS IS THE QUILLON VELMOR BOARD. IT WILL ANSWER YOUR QUESTIONS",
          kLineEnd);
  PrintAt(console, 10, 10, "WITH A RESPONSE OF YES OR NO. SIMPLY TYPE IN YOUR QUESTION AND",
          kLineEnd);
  PrintAt(console, 11, 10, "THEN PLACE YOUR FINGERS ON THE SCREEN IN THE SMALL BOX IN THE",
          kLineEnd);
  PrintAt(console, 12, 10, "MIDDLE. FOLLOW THE BOX WITH YOUR FINGERS AS IT MOVES TOWARDS ONE",
          kLineEnd);
  PrintAt(console, 13, 10, "OF THE ANSWERS. ITS THAT SIMPLE!", kLineEnd);
  console.SetColour(kLightMagenta, kBlack);
  frames::DrawFrame(console, 8, 75, 8, 14, frames::kSingleLine);
  console.SetColour(kLightCyan, kBlack);
  PrintAt(console, 18, 29, "PRESS ANY KEY TO BEGIN", kLineEnd);
  // Holds the title until a key comes.
  const console::Text key = console.ReadKey();
  (void)key;  // any key begins
}

void AskQuestion(console::TextConsole& console) {
  console.SetColour(kLightGreen, kBlack);
  console.ClearScreen();
  frames::DrawFrame(console, 1, 15, 7, 11, frames::kDoubleLine);
  frames::DrawFrame(console, 65, 80, 7, 11, frames::kDoubleLine);
  console.SetColour(kLightMagenta, kBlack);
  PrintAt(console, 9, 7, "YES", kLineEnd);
  PrintAt(console, 9, 72, "NO", kLineEnd);
  console.SetColour(kLightRed, kBlack);
  PrintAt(console, 1, 1, "ENTER YOUR QUESTION BELOW:", kLineEnd);
  // The typed question starts on the row below its prompt.
  console.MoveCursor(2, 1);
  const console::Text question = console.ReadLine();
  (void)question;  // the question plays no part in the answer
  console.SetColour(kLightCyan, kBlack);
  // The glide erases this box and its texts by fixed positions and lengths (13 and 4 characters),
  // so a change here needs the same change there.
  frames::DrawFrame(console, 37, 51, 20, 24, frames::kSingleLine);
  PrintAt(console, 21, 38, "PLACE FINGERS", kLineEnd);
  PrintAt(console, 22, 42, "HERE", kLineEnd);
  // Leaves time to place the fingers before the box moves.
  Pause(console, 5);
}

}  // namespace velmor
