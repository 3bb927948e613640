#include "notice.h"

namespace notice {

void ShowPages(console::TextConsole& console) {
  console.SetColour(15, 0);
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
