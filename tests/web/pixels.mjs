// What the browser shows of the screen, pixel by pixel: a screenshot of the
// screen's box against the cells drawn independently here in the VGA font,
// so that geometry, sharpness, glyphs, colours and the cursor are all checked:
// exactly at a whole multiple of 720x400, and elsewhere by the size of each
// font pixel and the width of its edges, read off the screenshot.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { ROOT, SITE } from './browser.mjs';
import { readPng } from './png.mjs';

const { readFont, PALETTE, WIDTH, HEIGHT } = await import(join(ROOT, 'web', 'site', 'canvas.js'));
export { PALETTE };

// Each character's 16 rows of pixels, from the font file as built.
let glyphs = null;
function font() {
  if (!glyphs) {
    const { chars, rows } = readFont(new Uint8Array(readFileSync(join(SITE, 'vga9x16.font'))).buffer);
    glyphs = new Map();
    chars.forEach((char, code) => {
      if (!glyphs.has(char)) glyphs.set(char, rows.subarray(code * 16, code * 16 + 16));
    });
  }
  return glyphs;
}

// The screen `s` (from consoleScreen) as the classic adapter drew it, 720x400
// RGB numbers; blinking cells blank in the blink's off phase.
export function expectedImage(s) {
  const image = new Uint32Array(WIDTH * HEIGHT);
  for (let row = 0; row < 25; ++row) {
    [...s.rows[row]].forEach((glyph, column) => {
      const { fg, bg, blink } = s.attrs[row][column];
      const bits = font().get(blink && s.phase === 'off' ? ' ' : glyph);
      const cursor = s.cursor.visible && s.cursor.row === row + 1 && s.cursor.column === column + 1;
      for (let y = 0; y < 16; ++y) {
        const line = cursor && y >= 14 ? 0x1ff : bits[y];
        for (let x = 0; x < 9; ++x) {
          image[(row * 16 + y) * WIDTH + column * 9 + x] = PALETTE[line & (0x100 >> x) ? fg : bg];
        }
      }
    });
  }
  return image;
}

// The screen's box: where it is in CSS pixels and device pixels, and the
// room it was fitted in, in device pixels.
export const screenBox = (page) => page.evaluate(() => {
  const ratio = devicePixelRatio;
  const box = document.getElementById('screen').getBoundingClientRect();
  const room = document.getElementById('terminal').getBoundingClientRect();
  const device = (r) => ({ left: r.left * ratio, top: r.top * ratio, right: r.right * ratio,
                           bottom: r.bottom * ratio, width: r.width * ratio, height: r.height * ratio });
  const canvas = document.querySelector('#screen canvas');
  return { ratio, css: { x: box.x, y: box.y, width: box.width, height: box.height },
           device: device(box), room: device(room),
           // A whole multiple: the canvas holds the 720x400 pixels, which the browser enlarges.
           crisp: canvas.width === 720 && canvas.height === 400 };
});

// A screenshot of the whole page (a clip in CSS pixels is not cut on whole
// device pixels) and the screen's box in it, in device pixels; with
// `slack`, each place up to that many device pixels from the box, nearest
// first. Chromium's mobile emulation puts the screen's layer on whole CSS
// pixels, so a phone's screen shows up to half a CSS pixel from its box.
// With `canvas`, the canvas's own pixels instead: the emulation lays pages
// out in 64ths of a CSS pixel, which at a ratio of 3 are no whole device
// pixels, and so enlarges the canvas by a little less than 1.
async function shoot(page, slack = 0, canvas = false) {
  if (canvas) {
    const { width, height, data } = await page.evaluate(() => {
      const c = document.querySelector('#screen canvas');
      return { width: c.width, height: c.height,
               data: Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data) };
    });
    const rgb = (x, y) => {
      const at = 4 * (y * width + x);
      return (data[at] << 16) | (data[at + 1] << 8) | data[at + 2];
    };
    return { shot: { rgb }, width, height, places: [{ left: 0, top: 0 }] };
  }
  const box = await screenBox(page);
  const shot = readPng(Buffer.from(await page.screenshot()));
  const left = Math.round(box.device.left);
  const top = Math.round(box.device.top);
  const shifts = [];
  for (let dy = -slack; dy <= slack; ++dy) for (let dx = -slack; dx <= slack; ++dx) shifts.push([dx, dy]);
  shifts.sort((a, b) => Math.hypot(...a) - Math.hypot(...b));
  return { shot, width: Math.round(box.device.width), height: Math.round(box.device.height),
           places: shifts.map(([dx, dy]) => ({ left: left + dx, top: top + dy })) };
}

// Of `places`, the first where `measure(place)` has the fewest `faults`.
function best(places, measure) {
  let found = null;
  for (const place of places) {
    const got = measure(place);
    if (!found || got.faults < found.faults) found = got;
    if (found.faults === 0) break;
  }
  return found;
}

// Compares the screen in a screenshot of the page with `s` drawn at a whole
// multiple: returns {scale, width, height, lit, offPalette, wrong}: the
// screen's size in device pixels, how many of its lit pixels are none of the
// sixteen colours, and how many differ from the drawing. `slack`, `canvas`: as shoot's.
export async function comparePixels(page, s, { slack = 0, canvas = false } = {}) {
  const { shot, places, width, height } = await shoot(page, slack, canvas);
  const scale = width / WIDTH;
  const want = expectedImage(s);
  const palette = new Set(PALETTE);
  return best(places, ({ left, top }) => {
    let lit = 0;
    let offPalette = 0;
    let wrong = 0;
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const rgb = shot.rgb(left + x, top + y);
        if (rgb !== 0) {
          ++lit;
          if (!palette.has(rgb)) ++offPalette;
        }
        if (rgb !== want[Math.floor(y / scale) * WIDTH + Math.floor(x / scale)]) ++wrong;
      }
    }
    return { scale, width, height, lit, offPalette, wrong, faults: wrong };
  });
}

// Whether `rgb` lies between the colours `a` and `b`: the share of `b` in
// it (0 to 1), or null. Each channel within a step of rounding.
function shareBetween(a, b, rgb) {
  const channels = [16, 8, 0].map((shift) => [(a >> shift) & 255, (b >> shift) & 255, (rgb >> shift) & 255]);
  const span = channels.reduce((sum, [from, to]) => sum + Math.abs(to - from), 0);
  if (span === 0) return null;
  const share = channels.reduce((sum, [from, to, got]) => sum + (got - from) * Math.sign(to - from), 0) / span;
  if (share <= 0 || share >= 1) return null;
  return channels.every(([from, to, got]) => Math.abs(from + share * (to - from) - got) <= 1.5) ? share : null;
}

// One line of device pixels, `got(i)` for i from 0 to `length`, read as the
// line of font pixels `want` (their colours) enlarged: each device pixel
// one font pixel's colour, or a blend of two neighbouring ones (a soft
// edge). Returns each run of like font pixels as {pixels (how many),
// cover (the device pixels showing it, a soft edge counted by its share),
// solid (those showing it alone)}, the widest soft edge between two runs,
// and the device pixels that fit neither (`faults`).
function readLine(got, length, want) {
  const runs = [];
  for (const colour of want) {
    if (runs.at(-1)?.colour === colour) ++runs.at(-1).pixels;
    else runs.push({ colour, pixels: 1, cover: 0, solid: 0 });
  }
  let at = 0;
  let edge = 0;  // soft pixels of the edge before run `at`, since its last solid pixel
  let widest = 0;
  let faults = 0;
  const blend = (from, rgb) => {
    const share = from >= 0 && from + 1 < runs.length ? shareBetween(runs[from].colour, runs[from + 1].colour, rgb) : null;
    if (share === null) return false;
    runs[from].cover += 1 - share;
    runs[from + 1].cover += share;
    return true;
  };
  for (let i = 0; i < length; ++i) {
    const rgb = got(i);
    if (rgb === runs[at].colour || rgb === runs[at + 1]?.colour) {
      if (rgb !== runs[at].colour) ++at;
      ++runs[at].cover;
      ++runs[at].solid;
      edge = 0;
    } else if (blend(at, rgb)) {
      ++at;
      edge = 1;
    } else if (edge > 0 && blend(at - 1, rgb)) {
      ++edge;  // the same edge again: wider than a pixel
    } else {
      ++faults;
    }
    widest = Math.max(widest, edge);
  }
  if (at !== runs.length - 1) ++faults;  // runs that never showed
  return { runs, widest, faults };
}

// The screen as a browser shows it at a size that is no whole multiple,
// against `s` drawn in the font: every device row whose font pixels are one
// row of the drawing read along it, every such column down it. Returns
// {width, height, lines (how many were read), faults, widest (soft edge,
// device pixels), cover: [least, most] device pixels a font pixel covers,
// solid: [least, most] device pixels showing a lone font pixel alone}.
// `slack`, `canvas`: as shoot's.
export async function measureSoft(page, s, { slack = 0, canvas = false } = {}) {
  const { shot, places, width, height } = await shoot(page, slack, canvas);
  const want = expectedImage(s);
  return best(places, ({ left, top }) => readSoft(shot, left, top, width, height, want));
}

// measureSoft's reading at one place, against `want`, the screen drawn in the font.
function readSoft(shot, left, top, width, height, want) {
  // The font pixels (from, to) under device pixel i of `count`, along `fonts`.
  const under = (i, count, fonts) => [Math.floor((i * fonts) / count), Math.ceil(((i + 1) * fonts) / count) - 1];
  const sameLines = (from, to, line) => {
    const first = line(from);
    for (let n = from + 1; n <= to; ++n) if (line(n).some((rgb, i) => rgb !== first[i])) return false;
    return true;
  };
  const fontRow = (y) => [...want.subarray(y * WIDTH, (y + 1) * WIDTH)];
  const fontColumn = (x) => Array.from({ length: HEIGHT }, (_, y) => want[y * WIDTH + x]);
  const result = { width, height, lines: 0, faults: 0, widest: 0, cover: [Infinity, 0], solid: [Infinity, 0] };
  const take = ({ runs, widest, faults }) => {
    ++result.lines;
    result.faults += faults;
    result.widest = Math.max(result.widest, widest);
    for (const run of runs) {
      const each = run.cover / run.pixels;
      result.cover = [Math.min(result.cover[0], each), Math.max(result.cover[1], each)];
      // A lone font pixel between others, away from the screen's edges.
      if (run.pixels === 1 && run !== runs[0] && run !== runs.at(-1)) {
        result.solid = [Math.min(result.solid[0], run.solid), Math.max(result.solid[1], run.solid)];
      }
    }
  };
  for (let y = 0; y < height; ++y) {
    const [from, to] = under(y, height, HEIGHT);
    if (sameLines(from, to, fontRow)) take(readLine((x) => shot.rgb(left + x, top + y), width, fontRow(from)));
  }
  for (let x = 0; x < width; ++x) {
    const [from, to] = under(x, width, WIDTH);
    if (sameLines(from, to, fontColumn)) take(readLine((y) => shot.rgb(left + x, top + y), height, fontColumn(from)));
  }
  return result;
}
