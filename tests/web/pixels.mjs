// What the browser shows of the screen, pixel by pixel: a screenshot of the
// screen's box against the cells drawn independently here in the VGA font,
// so that geometry, sharpness, glyphs, colours and the cursor are all checked.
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
  return { ratio, css: { x: box.x, y: box.y, width: box.width, height: box.height },
           device: device(box), room: device(room),
           crisp: document.querySelector('#screen canvas').classList.contains('crisp') };
});

// Compares the screen in a screenshot of the page (whole: a clip in CSS
// pixels is not cut on whole device pixels) with `s` drawn at a whole
// multiple: returns {scale, width, height, lit, offPalette, wrong}: the
// screen's size in device pixels, how many of its lit pixels are none of the
// sixteen colours, and how many differ from the drawing.
export async function comparePixels(page, s) {
  const box = await screenBox(page);
  const shot = readPng(Buffer.from(await page.screenshot()));
  const left = Math.round(box.device.left);
  const top = Math.round(box.device.top);
  const width = Math.round(box.device.width);
  const height = Math.round(box.device.height);
  const scale = width / WIDTH;
  const want = expectedImage(s);
  const palette = new Set(PALETTE);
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
  return { scale, width, height, lit, offPalette, wrong };
}
