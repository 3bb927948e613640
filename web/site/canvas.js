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

// What a cell shows, as one number: its code point, colours, whether it is
// reversed (inverse video or selected) and whether the cursor is on it.
const SHOWN_REVERSED = 1 << 26;
const SHOWN_CURSOR = 1 << 27;

export class ScreenCanvas {
  // `cursorShown()` tells whether the program shows the cursor.
  constructor(canvas, terminal, glyphs, cursorShown) {
    this.context = canvas.getContext('2d', { alpha: false });
    this.image = this.context.createImageData(WIDTH, HEIGHT);
    this.pixels = new Uint32Array(this.image.data.buffer);
    this.terminal = terminal;
    this.glyphs = glyphs;
    this.cursorShown = cursorShown;
    this.selection = null;  // the selected cells as [first, last], counted row by row from 0
    this.shown = new Int32Array(COLUMNS * ROWS).fill(-1);  // each cell as drawn, -1 not yet
    this.wanted = new Int32Array(COLUMNS * ROWS);
    this.missing = new Set();  // code points drawn that the font lacks
    this.cell = undefined;
  }

  // Draws the rows whose cells, cursor or selection changed since they were
  // last drawn; returns their numbers (from 0).
  update() {
    const buffer = this.terminal.buffer.active;
    const cursor = this.cursorShown() ? buffer.cursorY * COLUMNS + Math.min(buffer.cursorX, COLUMNS - 1) : -1;
    const changed = [];
    for (let row = 0; row < ROWS; ++row) {
      const line = buffer.getLine(buffer.baseY + row);
      let same = true;
      for (let column = 0, index = row * COLUMNS; column < COLUMNS; ++column, ++index) {
        let shown = this.cellShown(line, column);
        if (this.selection && index >= this.selection[0] && index <= this.selection[1]) shown ^= SHOWN_REVERSED;
        if (index === cursor) shown |= SHOWN_CURSOR;
        this.wanted[index] = shown;
        same &&= shown === this.shown[index];
      }
      if (!same) {
        changed.push(row);
        this.paintRow(row);
      }
    }
    if (changed.length > 0) {
      const top = changed[0] * CELL_HEIGHT;
      const height = (changed.at(-1) + 1) * CELL_HEIGHT - top;
      this.context.putImageData(this.image, 0, 0, 0, top, WIDTH, height);
    }
    return changed;
  }

  // Shows `selection` ([first, last] cells, or null) from the next update on.
  select(selection) {
    this.selection = selection;
  }

  // A cell as a number: code point in bits 0-15, glyph colour 16-20, background 21-25.
  cellShown(line, column) {
    const cell = line ? (this.cell = line.getCell(column, this.cell)) : undefined;
    if (!cell) return 0x20 | (7 << 16);
    let fg = cellColour(cell, false) ?? 7;
    const bg = cellColour(cell, true) ?? 0;
    if (cell.isInvisible()) fg = bg;
    return (cell.getCode() || 0x20) | (fg << 16) | (bg << 21) | (cell.isInverse() ? SHOWN_REVERSED : 0);
  }

  paintRow(row) {
    for (let column = 0, index = row * COLUMNS; column < COLUMNS; ++column, ++index) {
      const shown = this.wanted[index];
      this.shown[index] = shown;
      const code = shown & 0xffff;
      let glyph = this.glyphs.get(code);
      if (!glyph) {
        this.missing.add(code);
        glyph = this.glyphs.get(FALLBACK);
      }
      let fg = (shown >> 16) & 31;
      let bg = (shown >> 21) & 31;
      if (shown & SHOWN_REVERSED) [fg, bg] = fg === bg ? [0, 7] : [bg, fg];
      this.paintCell(row, column, glyph, WORDS[fg], WORDS[bg], (shown & SHOWN_CURSOR) !== 0);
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
