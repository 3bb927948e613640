/*
 * Writes the stored pages in turn, each held by a ReadKey; only the first page's prompt is printed
 * separately, at row 25.
 */
#include "notice.h"

namespace notice {

using enum console::Colour;

void ShowPages(console::TextConsole& console) {
  console.SetColour(kWhite, kBlack);
  console.ClearScreen();
  console.WritePage(BannerPage);
  console.MoveCursor(25, 30);
  console.PrintText("Press Any Key To Continue");
  console.ReadKey();
  console.WritePage(MakerPage);
  console.ReadKey();
  console.WritePage(OrderPage);
  console.ReadKey();
}

}  // namespace notice
