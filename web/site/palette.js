// The sixteen colours of the text screen, exactly as the classic adapter
// showed them, and the way back from a terminal cell's colour to a number.

export const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

export const css = (colour) => '#' + PALETTE[colour].toString(16).padStart(6, '0');

// The terminal's own sixteen ANSI colours, in ANSI order (red is ANSI 1,
// blue ANSI 4), so that even a cell drawn without 24-bit colour is right.
export const THEME = {
  background: css(0), foreground: css(7), cursor: css(7), cursorAccent: css(0),
  black: css(0), red: css(4), green: css(2), yellow: css(6),
  blue: css(1), magenta: css(5), cyan: css(3), white: css(7),
  brightBlack: css(8), brightRed: css(12), brightGreen: css(10), brightYellow: css(14),
  brightBlue: css(9), brightMagenta: css(13), brightCyan: css(11), brightWhite: css(15),
};

// ANSI colour index to text-screen colour number: bits 0 and 2 swap.
const fromAnsi = (n) => (n & 8) | ((n & 1) << 2) | (n & 2) | ((n & 4) >> 2);

// A cell's foreground (or background) as a colour number 0-15, null when it
// is no colour of the palette. Default colours are the theme's.
export function cellColour(cell, background) {
  const rgb = background ? cell.isBgRGB() : cell.isFgRGB();
  const indexed = background ? cell.isBgPalette() : cell.isFgPalette();
  const value = background ? cell.getBgColor() : cell.getFgColor();
  if (rgb) {
    const n = PALETTE.indexOf(value);
    return n < 0 ? null : n;
  }
  if (indexed) return value < 16 ? fromAnsi(value) : null;
  return background ? 0 : 7;
}
