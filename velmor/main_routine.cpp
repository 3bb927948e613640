/*
 * Shows the title once, then repeats question, random answer and glide until the reply is not Y,
 * and says goodbye.
 */
#include <cmath>

#include "velmor.h"

namespace velmor {

void VelmorMain(console::TextConsole& console) {
  // Must come before the first draw.
  console.SeedRandom(static_cast<double>(console.ClockSeconds()));
  ShowTitle(console);
  float again = 0;
  do {
    AskQuestion(console);
    // A fraction of 0.7 gives 1.4, floored to 1 for yes; 0.3 gives 0 for no.
    const float draw = std::floor(console.RandomFraction() * 2);
    console::Text verdict;
    if (draw == 1) {
      GlideToYes(console);
      verdict = "THE ANSWER IS YES!!!";
    } else {
      GlideToNo(console);
      verdict = "THE ANSWER IS NO!!!";
    }
    PrintAt(console, 20, 1, verdict, kLineEnd);
    console.PrintLine("Do you want to ask another question? ");
    const console::Text reply = console.ReadKey();
    again = console::TextConsole::UpperCase(reply) == "Y" ? 1 : 0;
  } while (again != 0);
  console.ClearScreen();
  console.PrintLine("THANK YOU FOR CONSULTING THE QUILLON VELMOR BOARD. COME BACK TO");
  console.PrintLine("ASK AGAIN WHENEVER YOU NEED AN ANSWER. GOODBYE FOR NOW!!");
}

}  // namespace velmor
