// The text screen as the classic adapter drew it: 80x25 cells of 9x16 pixels
// from the VGA font's bitmaps, in the sixteen colours, on a canvas of 720x400
// pixels that the page shows at a whole multiple of its size. The terminal
// keeps the cells; this draws them, the cursor and the selection.
import { PALETTE, cellColour } from './palette.js';
import { COLUMNS, ROWS } from './screen.js';

const CELL_WIDTH = 9;
const CELL_HEIGHT = 16;
export const WIDTH = COLUMNS * CELL_WIDTH;
export const HEIGHT = ROWS * CELL_HEIGHT;
const CURSOR_HEIGHT = 2;  // the cursor: the bottom two pixel rows of its cell
const RECORD = 2 + 2 * CELL_HEIGHT;
const FALLBACK = 0x3f;  // '?', for a character the font lacks

// The font file (web/tools/font.py): per glyph a 16-bit code point and 16
// rows of 9 pixels, the leftmost in bit 8, all little-endian.
export function readFont(bytes) {
  const view = new DataView(bytes);
  const glyphs = new Map();
  for (let at = 0; at + RECORD <= view.byteLength; at += RECORD) {
    const rows = new Uint16Array(CELL_HEIGHT);
    for (let row = 0; row < CELL_HEIGHT; ++row) rows[row] = view.getUint16(at + 2 + 2 * row, true);
    glyphs.set(view.getUint16(at, true), rows);
  }
  return glyphs;
}

// The screen's size in device pixels in a room of `width` x `height` device
// pixels: the largest whole multiple of 720x400 that fits, sharp; where none
// fits, or when the window is to be filled, the largest size that fits,
// smoothly scaled.
export function fitSize(width, height, fill) {
  const scale = Math.min(width / WIDTH, height / HEIGHT);
  const whole = Math.floor(scale);
  if (whole >= 1 && !fill) return { width: WIDTH * whole, height: HEIGHT * whole, crisp: true };
  return { width: Math.floor(WIDTH * scale), height: Math.floor(HEIGHT * scale), crisp: false };
}

// The palette as the canvas's pixel words: red in the low byte, opaque.
const WORDS = PALETTE.map((rgb) => (0xff000000 | ((rgb & 0xff) << 16) | (rgb & 0xff00) |
                                    (rgb >>> 16)) >>> 0);

export class ScreenCanvas {
  // `cursorShown()` tells whether the program shows the cursor.
  constructor(canvas, terminal, glyphs, cursorShown) {
    this.context = canvas.getContext('2d', { alpha: false });
    this.image = this.context.createImageData(WIDTH, HEIGHT);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.terminal = terminal;
    this.glyphs = glyphs;
    this.cursorShown = cursorShown;
    this.cursorRow = -1;  // the row the cursor was last drawn in, -1 for none
    this.selection = null;  // the selected cells as [first, last], counted row by row from 0
    this.missing = new Set();  // code points drawn that the font lacks
    this.cell = undefined;
  }

  // Draws rows `first` to `last` (from 0) again, and the rows the cursor
  // left and entered.
  paint(first, last) {
    const buffer = this.terminal.buffer.active;
    const cursor = this.cursorShown() ? { row: buffer.cursorY, column: Math.min(buffer.cursorX, COLUMNS - 1) }
                                      : { row: -1, column: -1 };
    let top = first;
    let bottom = last;
    for (const row of [this.cursorRow, cursor.row]) {
      if (row >= 0) {
        top = Math.min(top, row);
        bottom = Math.max(bottom, row);
      }
    }
    const rows = new Set([this.cursorRow, cursor.row]);
    for (let row = first; row <= last; ++row) rows.add(row);
    this.cursorRow = cursor.row;
    for (const row of rows) {
      if (row >= 0 && row < ROWS) this.paintRow(buffer, row, row === cursor.row ? cursor.column : -1);
    }
    top = Math.max(0, top);
    bottom = Math.min(ROWS - 1, bottom);
    if (top <= bottom) {
      this.context.putImageData(this.image, 0, 0, 0, top * CELL_HEIGHT, WIDTH,
                                (bottom - top + 1) * CELL_HEIGHT);
    }
  }

  // Shows `selection` ([first, last] cells, or null) instead of the last one.
  select(selection) {
    const span = (s) => (s ? [Math.floor(s[0] / COLUMNS), Math.floor(s[1] / COLUMNS)] : null);
    const spans = [span(this.selection), span(selection)].filter(Boolean);
    this.selection = selection;
    if (spans.length > 0) {
      this.paint(Math.min(...spans.map((s) => s[0])), Math.max(...spans.map((s) => s[1])));
    }
  }

  paintRow(buffer, row, cursorColumn) {
    const line = buffer.getLine(buffer.baseY + row);
    for (let column = 0; column < COLUMNS; ++column) {
      const cell = line ? (this.cell = line.getCell(column, this.cell)) : undefined;
      let glyph = this.glyphs.get(0x20);
      let fg = 7;
      let bg = 0;
      if (cell) {
        const code = cell.getCode() || 0x20;
        glyph = this.glyphs.get(code);
        if (!glyph) {
          this.missing.add(code);
          glyph = this.glyphs.get(FALLBACK);
        }
        fg = cellColour(cell, false) ?? 7;
        bg = cellColour(cell, true) ?? 0;
        if (cell.isInverse()) [fg, bg] = [bg, fg];
        if (cell.isInvisible()) fg = bg;
      }
      const index = row * COLUMNS + column;
      if (this.selection && index >= this.selection[0] && index <= this.selection[1]) {
        [fg, bg] = fg === bg ? [0, 7] : [bg, fg];
      }
      this.paintCell(row, column, glyph, WORDS[fg], WORDS[bg], column === cursorColumn);
    }
  }

  paintCell(row, column, glyph, fg, bg, cursor) {
    let at = row * CELL_HEIGHT * WIDTH + column * CELL_WIDTH;
    for (let y = 0; y < CELL_HEIGHT; ++y, at += WIDTH) {
      const bits = cursor && y >= CELL_HEIGHT - CURSOR_HEIGHT ? 0x1ff : glyph[y];
      for (let x = 0; x < CELL_WIDTH; ++x) {
        this.pixels[at + x] = bits & (0x100 >> x) ? fg : bg;
      }
    }
  }
}
