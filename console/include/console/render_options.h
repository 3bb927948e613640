// How the console's updates are written for the terminal at hand: its colour
// mode, and whether its locale can show code page 437. The POSIX session and
// the web edition choose them; the renderer follows them.
#pragma once

namespace console {

enum class ColourMode {
  kAnsi16,      // the 16 ANSI colours, which take the terminal theme's shades
  kPalette256,  // the nearest entries of the 256-colour palette's fixed part
  kTrueColour,  // the exact palette in 24-bit colour
};

struct RenderOptions {
  ColourMode colour = ColourMode::kAnsi16;
  bool ascii = false;  // the locale cannot show code page 437: draw look-alikes
};

}  // namespace console
