#include "frames/frames.h"
#include "velmor.h"

namespace velmor {
namespace {

void PrintAt(console::TextConsole& console, int row, int column, const console::Text& text) {
  console.MoveCursor(row, column);
  console.PrintLine(text);
}

}  // namespace

void ShowTitle(console::TextConsole& console) {
  console.SetTextRows(1, 25);
  console.SetColour(14, 0);
  console.ClearScreen();
  frames::DrawFrame(console, 1, 80, 1, 19, 2);
  console.SetColour(4, 0);
  PrintAt(console, 3, 30, "QUILLON VELMOR BOARD");
  console.SetColour(12, 0);
  frames::DrawFrame(console, 28, 51, 2, 4, 1);
  console.SetColour(15, 0);
  PrintAt(console, 9, 10, "THIS IS THE QUILLON VELMOR BOARD. IT WILL ANSWER YOUR QUESTIONS");
  PrintAt(console, 10, 10, "WITH A RESPONSE OF YES OR NO. SIMPLY TYPE IN YOUR QUESTION AND");
  PrintAt(console, 11, 10, "THEN PLACE YOUR FINGERS ON THE SCREEN IN THE SMALL BOX IN THE");
  PrintAt(console, 12, 10, "MIDDLE. FOLLOW THE BOX WITH YOUR FINGERS AS IT MOVES TOWARDS ONE");
  PrintAt(console, 13, 10, "OF THE ANSWERS. ITS THAT SIMPLE!");
  console.SetColour(13, 0);
  frames::DrawFrame(console, 8, 75, 8, 14, 1);
  console.SetColour(11, 0);
  PrintAt(console, 18, 29, "PRESS ANY KEY TO BEGIN");
  const console::Text key = console.ReadKey();
  (void)key;  // any key begins
}

void AskQuestion(console::TextConsole& console) {
  console.SetColour(10, 0);
  console.ClearScreen();
  frames::DrawFrame(console, 1, 15, 7, 11, 2);
  frames::DrawFrame(console, 65, 80, 7, 11, 2);
  console.SetColour(13, 0);
  PrintAt(console, 9, 7, "YES");
  PrintAt(console, 9, 72, "NO");
  console.SetColour(12, 0);
  PrintAt(console, 1, 1, "ENTER YOUR QUESTION BELOW:");
  console.MoveCursor(2, 1);
  const console::Text question = console.ReadLine();
  (void)question;  // the question plays no part in the answer
  console.SetColour(11, 0);
  frames::DrawFrame(console, 37, 51, 20, 24, 1);
  PrintAt(console, 21, 38, "PLACE FINGERS");
  PrintAt(console, 22, 42, "HERE");
  Pause(console, 5);
}

}  // namespace velmor
