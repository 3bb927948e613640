// ncurses as a reference renderer: the same cells drawn with ncursesw on a
// pseudo-terminal, the bytes and write calls it sends counted.
#pragma once

#include <cstddef>

#include "screen_image.h"

namespace bench {

struct Sent {
  std::size_t bytes = 0;
  std::size_t writes = 0;
};

class NcursesScreen {
 public:
  // `settled`: one endwin(); refresh(); cycle first, after which ncurses
  // stops flushing at every cursor move. `term` names the terminfo entry.
  NcursesScreen(bool settled, const char* term);
  ~NcursesScreen();
  NcursesScreen(const NcursesScreen&) = delete;
  NcursesScreen& operator=(const NcursesScreen&) = delete;

  // What starting ncurses (and the settling cycle) sent.
  Sent startup() const { return startup_; }
  // Draws every cell of `image` and refreshes: what that sent.
  Sent Show(const console::ScreenImage& image);

 private:
  Sent startup_;
  struct Terminal;
  Terminal* terminal_;
};

}  // namespace bench
