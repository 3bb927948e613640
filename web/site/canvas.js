// The text screen as the classic adapter drew it: 80x25 cells of 9x16 pixels
// from the VGA font's bitmaps, in the sixteen colours, on a canvas of 720x400
// pixels that the page shows at a whole multiple of its size. It draws the
// cells, the cursor and the selection, and only the cells that changed.
import { CELLS, COLUMNS, ROWS, blankGlyph } from './screen.js';

// The sixteen colours, exactly as the classic adapter showed them.
export const PALETTE = [
  0x000000, 0x0000aa, 0x00aa00, 0x00aaaa, 0xaa0000, 0xaa00aa, 0xaa5500, 0xaaaaaa,
  0x555555, 0x5555ff, 0x55ff55, 0x55ffff, 0xff5555, 0xff55ff, 0xffff55, 0xffffff,
];

const CELL_WIDTH = 9;
const CELL_HEIGHT = 16;
export const WIDTH = COLUMNS * CELL_WIDTH;
export const HEIGHT = ROWS * CELL_HEIGHT;
const CURSOR_HEIGHT = 2;  // the cursor: the bottom two pixel rows of its cell
const RECORD = 2 + 2 * CELL_HEIGHT;

// The font file (web/tools/font.py): the 256 glyphs of code page 437 in code
// order, each a 16-bit code point and 16 rows of 9 pixels, the leftmost in
// bit 8, all little-endian. Returns each glyph's character and its rows.
export function readFont(bytes) {
  const view = new DataView(bytes);
  if (view.byteLength !== 256 * RECORD) {
    throw new Error(`the font holds ${view.byteLength} bytes, not the ${256 * RECORD} of 256 glyphs`);
  }
  const chars = [];
  const rows = new Uint16Array(256 * CELL_HEIGHT);
  for (let code = 0; code < 256; ++code) {
    const at = code * RECORD;
    chars.push(String.fromCodePoint(view.getUint16(at, true)));
    for (let y = 0; y < CELL_HEIGHT; ++y) rows[code * CELL_HEIGHT + y] = view.getUint16(at + 2 + 2 * y, true);
  }
  return { chars, rows };
}

// The palette as the canvas's pixel words: red in the low byte, opaque.
const WORDS = PALETTE.map((rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) |
                                    (rgb >>> 16)) >>> 0);

// What a cell shows, as one number: glyph code in bits 0-7, glyph colour
// 8-11, background 12-15, and whether the cursor is on it.
const SHOWN_CURSOR = 1 << 16;

export class ScreenCanvas {
  constructor(canvas, font) {
    this.context = canvas.getContext('2d', { alpha: false });
    this.image = this.context.createImageData(WIDTH, HEIGHT);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.font = font;
    this.shown = new Int32Array(CELLS).fill(-1);  // each cell as drawn, -1 not yet
  }

  // Draws what changed of `screen` (a Screen), with the cells `selection`
  // ([first, last], counted row by row from 0, or null) reversed; returns
  // whether anything was drawn.
  draw(screen, selection) {
    const { cells, cursor } = screen;
    const at = cursor.visible ? (cursor.row - 1) * COLUMNS + cursor.column - 1 : -1;
    const off = screen.phaseOff();
    const [first, last] = selection ?? [CELLS, -1];
    let top = ROWS;
    let bottom = -1;
    let left = COLUMNS;
    let right = -1;
    for (let index = 0; index < CELLS; ++index) {
      const attr = cells[2 * index + 1];
      let code = cells[2 * index];
      let fg = attr & 15;
      let bg = (attr >> 4) & 7;
      if (off && attr & 0x80 && !blankGlyph(code)) code = 32;  // a blinking cell in its blank phase
      if (index >= first && index <= last) [fg, bg] = fg === bg ? [0, 7] : [bg, fg];
      const shown = code | (fg << 8) | (bg << 12) | (index === at ? SHOWN_CURSOR : 0);
      if (shown === this.shown[index]) continue;
      this.shown[index] = shown;
      const row = Math.floor(index / COLUMNS);
      const column = index % COLUMNS;
      this.paintCell(row, column, code, WORDS[fg], WORDS[bg], index === at);
      top = Math.min(top, row);
      bottom = Math.max(bottom, row);
      left = Math.min(left, column);
      right = Math.max(right, column);
    }
    if (bottom < 0) return false;
    this.context.putImageData(this.image, 0, 0, left * CELL_WIDTH, top * CELL_HEIGHT,
                              (right - left + 1) * CELL_WIDTH, (bottom - top + 1) * CELL_HEIGHT);
    return true;
  }

  paintCell(row, column, code, fg, bg, cursor) {
    let at = row * CELL_HEIGHT * WIDTH + column * CELL_WIDTH;
    for (let y = 0; y < CELL_HEIGHT; ++y, at += WIDTH) {
      const bits = cursor && y >= CELL_HEIGHT - CURSOR_HEIGHT ? 0x1ff : this.font.rows[code * CELL_HEIGHT + y];
      for (let x = 0; x < CELL_WIDTH; ++x) {
        this.pixels[at + x] = bits & (0x100 >> x) ? fg : bg;
      }
    }
  }
}
