// The screens the programs show, in order, as the terminal receives them:
// each program run on the scripted device, its image kept at every update.
#pragma once

#include <string>
#include <vector>

#include "screen_image.h"

namespace bench {

struct Update {
  std::string label;
  console::ScreenImage image;
};

struct Sequence {
  std::string name;
  std::vector<Update> updates;
};

Sequence NoticePages();
// velmor's title, question screen, finger box, every glide step and the verdict.
Sequence VelmorTurn(bool yes);

}  // namespace bench
