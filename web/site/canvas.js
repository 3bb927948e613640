// The text screen as the classic adapter drew it: 80x25 cells of 9x16 pixels
// from the VGA font's bitmaps, in the sixteen colours, 720x400 pixels. At a
// whole multiple of that size the canvas holds those pixels and the browser
// enlarges them pixel for pixel; at any other size the canvas holds the
// screen's own device pixels, each the colours of the font pixels under it in
// proportion to how much of it each covers, so that every font pixel is as
// large as every other and its edges are at most one device pixel soft. It
// draws the cells, the cursor and the selection, and only what changed.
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

// How `to` device pixels show `from` font pixels along one axis: for device
// pixel k, the font pixels under it from `first[k]`, and how much of it each
// covers, `weights[offset[k]]` to `weights[offset[k + 1] - 1]`, in
// 1/`from` of a device pixel (they add up to `from`). Counted in whole
// units, in which a font pixel is `to` long and a device pixel `from`.
export function spans(from, to) {
  const first = new Int32Array(to);
  const offset = new Int32Array(to + 1);
  const weights = [];
  for (let k = 0; k < to; ++k) {
    const start = k * from;
    const end = start + from;
    first[k] = Math.floor(start / to);
    offset[k] = weights.length;
    for (let i = first[k]; i * to < end; ++i) weights.push(Math.min(end, (i + 1) * to) - Math.max(start, i * to));
  }
  offset[to] = weights.length;
  return { first, offset, weights: Int32Array.from(weights) };
}

// Where `to` >= `from` (the screen enlarged), spans() as pairs: device pixel
// k lies on font pixels `first[k]` and `second[k]` (the same where it lies on
// one), the first covering `near[k]` of its `from` units. Null where the
// screen is made smaller and a device pixel may lie on more.
export function pairs(from, to) {
  if (to < from) return null;
  const { first, offset, weights } = spans(from, to);
  const second = new Int32Array(to);
  const near = new Int32Array(to);
  for (let k = 0; k < to; ++k) {
    const two = offset[k + 1] - offset[k] === 2;
    second[k] = two ? first[k] + 1 : first[k];
    near[k] = weights[offset[k]];
  }
  return { first, second, near };
}

// The weights of a device pixel, all told.
const WHOLE = WIDTH * HEIGHT;

// A pixel's word from its colour's sums of weighed channels (each with
// WHOLE / 2 added, so that the division rounds).
function mixed(red, green, blue) {
  return (0xff000000 | (Math.floor(blue / WHOLE) << 16) | (Math.floor(green / WHOLE) << 8) |
          Math.floor(red / WHOLE)) >>> 0;
}

export class ScreenCanvas {
  // `size`: the screen's size as fitSize (layout.js) gives it.
  constructor(canvas, font, size) {
    this.canvas = canvas;
    this.context = canvas.getContext('2d', { alpha: false });
    this.pixels = new Uint32Array(WIDTH * HEIGHT);  // the screen at 720x400
    this.font = font;
    this.shown = new Int32Array(CELLS).fill(-1);  // each cell as drawn, -1 not yet
    this.image = null;
    this.resize(size);
  }

  // Draws the screen at `size` from now on, and so at once.
  resize({ width, height, crisp }) {
    const [w, h] = crisp ? [WIDTH, HEIGHT] : [width, height];
    if (this.image?.width === w && this.image?.height === h) return;
    this.canvas.width = w;
    this.canvas.height = h;
    this.scaled = w !== WIDTH || h !== HEIGHT;
    if (this.scaled) {
      this.image = this.context.createImageData(w, h);
      this.words = new Uint32Array(this.image.data.buffer);
      const columns = pairs(WIDTH, w);
      const rows = pairs(HEIGHT, h);
      this.pairs = columns && rows ? { columns, rows } : null;
      // The spans, where the screen is made smaller along an axis.
      this.columns = this.pairs ? null : spans(WIDTH, w);
      this.rows = this.pairs ? null : spans(HEIGHT, h);
    } else {
      this.image = new ImageData(new Uint8ClampedArray(this.pixels.buffer), WIDTH, HEIGHT);
    }
    this.show(0, 0, WIDTH, HEIGHT);
  }

  // Draws what changed of `screen` (a Screen), with the cells `selection`
  // ([first, last], counted row by row from 0, or null) reversed.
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
    if (bottom < 0) return;
    this.show(left * CELL_WIDTH, top * CELL_HEIGHT, (right + 1) * CELL_WIDTH, (bottom + 1) * CELL_HEIGHT);
  }

  // Puts the screen's pixels from (x0, y0) to (x1, y1), not included, on the canvas.
  show(x0, y0, x1, y1) {
    if (!this.scaled) {
      this.context.putImageData(this.image, 0, 0, x0, y0, x1 - x0, y1 - y0);
      return;
    }
    const { width, height } = this.image;
    // The device pixels that any of those font pixels reaches.
    const k0 = Math.floor((x0 * width) / WIDTH);
    const k1 = Math.ceil((x1 * width) / WIDTH);
    const j0 = Math.floor((y0 * height) / HEIGHT);
    const j1 = Math.ceil((y1 * height) / HEIGHT);
    this.resample(k0, j0, k1, j1);
    this.context.putImageData(this.image, 0, 0, k0, j0, k1 - k0, j1 - j0);
  }

  // The device pixels from (k0, j0) to (k1, j1), not included, each from
  // the font pixels under it. A pixel that lies on one colour alone takes it
  // as it is; the rest are weighed.
  resample(k0, j0, k1, j1) {
    if (this.pairs) {
      this.resampleEnlarged(k0, j0, k1, j1);
      return;
    }
    const source = this.pixels;
    const out = this.words;
    const width = this.image.width;
    const { columns, rows } = this;
    for (let j = j0; j < j1; ++j) {
      const y = rows.first[j];
      const yFrom = rows.offset[j];
      const yCount = rows.offset[j + 1] - yFrom;
      for (let k = k0; k < k1; ++k) {
        const x = columns.first[k];
        const xFrom = columns.offset[k];
        const xCount = columns.offset[k + 1] - xFrom;
        const corner = source[y * WIDTH + x];
        let same = true;
        for (let a = 0; a < yCount && same; ++a) {
          for (let b = 0; b < xCount && same; ++b) same = source[(y + a) * WIDTH + x + b] === corner;
        }
        if (same) {
          out[j * width + k] = corner;
          continue;
        }
        let red = WHOLE / 2;
        let green = WHOLE / 2;
        let blue = WHOLE / 2;
        for (let a = 0; a < yCount; ++a) {
          const wy = rows.weights[yFrom + a];
          for (let b = 0; b < xCount; ++b) {
            const weight = wy * columns.weights[xFrom + b];
            const word = source[(y + a) * WIDTH + x + b];
            red += weight * (word & 0xff);
            green += weight * ((word >>> 8) & 0xff);
            blue += weight * ((word >>> 16) & 0xff);
          }
        }
        out[j * width + k] = mixed(red, green, blue);
      }
    }
  }

  // The same where the screen is enlarged, as it nearly always is: each
  // device pixel lies on at most two font pixels along each axis, so on at
  // most four, read without a loop.
  resampleEnlarged(k0, j0, k1, j1) {
    const source = this.pixels;
    const out = this.words;
    const width = this.image.width;
    const { columns, rows } = this.pairs;
    for (let j = j0; j < j1; ++j) {
      const top = rows.first[j] * WIDTH;
      const bottom = rows.second[j] * WIDTH;
      const wTop = rows.near[j];
      const wBottom = HEIGHT - wTop;
      let at = j * width + k0;
      for (let k = k0; k < k1; ++k, ++at) {
        const left = columns.first[k];
        const right = columns.second[k];
        const a = source[top + left];
        const b = source[top + right];
        const c = source[bottom + left];
        const d = source[bottom + right];
        if (a === b && a === c && a === d) {
          out[at] = a;
          continue;
        }
        const wLeft = columns.near[k];
        const wRight = WIDTH - wLeft;
        const wa = wTop * wLeft;
        const wb = wTop * wRight;
        const wc = wBottom * wLeft;
        const wd = wBottom * wRight;
        out[at] = mixed(
            WHOLE / 2 + wa * (a & 0xff) + wb * (b & 0xff) + wc * (c & 0xff) + wd * (d & 0xff),
            WHOLE / 2 + wa * ((a >>> 8) & 0xff) + wb * ((b >>> 8) & 0xff) + wc * ((c >>> 8) & 0xff) +
                wd * ((d >>> 8) & 0xff),
            WHOLE / 2 + wa * ((a >>> 16) & 0xff) + wb * ((b >>> 16) & 0xff) + wc * ((c >>> 16) & 0xff) +
                wd * ((d >>> 16) & 0xff));
      }
    }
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
