// The fewest bytes that can bring a terminal from one image to the next,
// computed apart from the renderer: the UTF-8 bytes of the cells that must
// change, the fewest SGR changes, and for each jump the cheaper of a cursor
// move or re-sending the cells in between.
#pragma once

#include <cstddef>

#include "screen_image.h"

namespace bench {

// With `previous` null the terminal's content is unknown: every cell must be sent.
std::size_t FloorBytes(const console::ScreenImage* previous, const console::ScreenImage& next);

}  // namespace bench
