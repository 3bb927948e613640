// The page's pieces that need no browser, with labelled cases: how input is
// handed to a program's wait, the screen's size in a room, and the font file.
//   node units_test.mjs SITE_FOLDER
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { ROOT, SITE, SKIP } from './browser.mjs';

const { PageDevice } = await import(join(ROOT, 'web', 'site', 'device.js'));
const { fitSize, readFont } = await import(join(ROOT, 'web', 'site', 'canvas.js'));

const failures = [];
let passed = 0;
const check = (label, got, want) => {
  if (JSON.stringify(got) === JSON.stringify(want)) ++passed;
  else failures.push(`${label}: got ${JSON.stringify(got)}, wanted ${JSON.stringify(want)}`);
};

// A device on a terminal that keeps what it is given and timers run by hand.
function scriptedDevice() {
  const timers = { due: new Map(), next: 0,
                   start(ms, callback) { this.due.set(++this.next, callback); return this.next; },
                   cancel(id) { this.due.delete(id); } };
  const device = new PageDevice({ write() {} }, timers, () => {});
  const waits = [];
  const wait = (timeout, capacity) => device.wait(timeout, capacity, (event) =>
    waits.push(event === null || event === 'break' ? event : [...event]));
  return { device, timers, waits, wait };
}

const bytes = (n, from = 0) => Uint8Array.from({ length: n }, (_, i) => (from + i) & 0xff);
// (label, events given before the waits, waits as [timeout, capacity], what each wait gets)
const deviceRows = [
  ['a key waiting is taken at once', [bytes(1)], [[-1, 4096]], [[0]]],
  ['a paste longer than the buffer comes in parts, in order', [bytes(10)], [[-1, 4], [-1, 4], [-1, 4]],
   [[0, 1, 2, 3], [4, 5, 6, 7], [8, 9]]],
  ['a paste exactly the buffer comes whole', [bytes(4)], [[-1, 4]], [[0, 1, 2, 3]]],
  ['Break keeps its place among the keys', [bytes(2), 'break', bytes(1, 7)], [[-1, 1], [-1, 1], [-1, 1], [-1, 1]],
   [[0], [1], 'break', [7]]],
];
for (const [label, events, waitList, want] of deviceRows) {
  const { device, waits, wait } = scriptedDevice();
  for (const event of events) (event === 'break' ? device.break() : device.input(event));
  for (const [timeout, capacity] of waitList) wait(timeout, capacity);
  check(label, waits, want);
}
{
  const { device, timers, waits, wait } = scriptedDevice();
  wait(1000, 16);
  [...timers.due.values()][0]();
  check('a wait whose time runs out gets nothing', waits, [null]);
  wait(1000, 16);
  device.input(bytes(1));
  check('a key ends a timed wait and its timer', [waits, timers.due.size], [[null, [0]], 0]);
  device.end(0);
  device.input(bytes(1));
  wait(-1, 16);
  check('keys after the end reach no program', waits.length, 2);
}

// (label, room in device pixels, fill the window, the screen)
const sizeRows = [
  ['exactly one multiple', [720, 400], false, { width: 720, height: 400, crisp: true }],
  ['the width decides', [1500, 1000], false, { width: 1440, height: 800, crisp: true }],
  ['the height decides', [3000, 1250], false, { width: 2160, height: 1200, crisp: true }],
  ['a pixel short of twice', [1439, 800], false, { width: 720, height: 400, crisp: true }],
  ['no multiple fits: as large as fits', [375, 500], false, { width: 375, height: 208, crisp: false }],
  ['filling the window', [1500, 1000], true, { width: 1500, height: 833, crisp: false }],
];
for (const [label, [width, height], fill, want] of sizeRows) check(label, fitSize(width, height, fill), want);

// The font as built: the 256 glyphs of code page 437, each on its 9x16 grid;
// skipped where no site is built (emscripten or the font's package missing).
const site = process.argv[2] ?? SITE;
const fontFile = join(site, 'vga9x16.font');
let skipped = null;
if (!existsSync(join(site, 'index.html'))) {
  skipped = 'the font: the site is not built (scripts/web.sh)';
} else if (existsSync(fontFile)) {
  const glyphs = readFont(new Uint8Array(readFileSync(fontFile)).buffer);
  const picture = (c) => [...glyphs.get(c.codePointAt(0))].map((r) => r.toString(2).padStart(9, '0'));
  // 256 codes, 255 code points: code 0 and the space are both blank.
  check('the font holds a glyph for each code point', glyphs.size, 255);
  check('the full block fills all 9x16 pixels', picture('█').every((r) => r === '111111111'), true);
  check('the two half blocks together fill the cell',
        picture('▀').map((r, i) => (parseInt(r, 2) | parseInt(picture('▄')[i], 2)) === 0x1ff), Array(16).fill(true));
  check('a horizontal line reaches the ninth column', picture('─').includes('111111111'), true);
  check('a letter leaves the ninth column blank', picture('A').every((r) => r[8] === '0'), true);
} else {
  failures.push(`${fontFile} is missing: build the site (scripts/web.sh)`);
}

console.log(failures.join('\n'));
console.log(`${passed} passed, ${failures.length} failed` + (skipped ? `; skipped: ${skipped}` : ''));
process.exit(failures.length > 0 ? 1 : skipped ? SKIP : 0);
