// The page's pieces that need no browser, with labelled cases: the key
// rules, the screen's size in a room and how its device pixels show the font
// pixels, the visitor's remembered choices, the screen model, how input is
// handed to a program's wait, the selection's text, the words read out, the
// modules the page preloads, and the font file.
//   node units_test.mjs [SITE_FOLDER]
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';

import { ROOT, SITE, SKIP } from './browser.mjs';

const site = (file) => join(ROOT, 'web', 'site', file);
const { keyAction, inputBytes, lineEnds } = await import(site('keyboard.js'));
const { fitSize } = await import(site('layout.js'));
const { pairs, readFont, spans } = await import(site('canvas.js'));
const { Choices } = await import(site('choices.js'));
const { Screen } = await import(site('screen.js'));
const { PageDevice } = await import(site('device.js'));
const { selectedText } = await import(site('selection.js'));
const { rowWords } = await import(site('reader.js'));

const failures = [];
let passed = 0;
const check = (label, got, want) => {
  if (JSON.stringify(got) === JSON.stringify(want)) ++passed;
  else failures.push(`${label}: got ${JSON.stringify(got)}, wanted ${JSON.stringify(want)}`);
};

// ---- The key rules: (label, keydown, state, what it does).
const key = (k, code = '', mods = {}) => ({ key: k, code, ctrlKey: false, altKey: false, shiftKey: false,
                                            metaKey: false, ...mods });
const CTRL = { ctrlKey: true };
const bytes = (b) => ({ bytes: b });
const keyRows = [
  ['a letter is text, from the input events', key('a', 'KeyA'), {}, null],
  ['a capital is text', key('A', 'KeyA', { shiftKey: true }), {}, null],
  ['a character of another layout is text', key('ж', 'Semicolon'), {}, null],
  ['a dead key waits for its letter', key('Dead', 'Quote'), {}, null],
  ['an input method\'s key', key('Process', 'KeyA'), {}, null],
  ['AltGr as Windows sends it (Ctrl and Alt) is the layout\'s character', key('@', 'KeyQ', { ctrlKey: true, altKey: true }), {}, null],
  ['Shift alone', key('Shift', 'ShiftLeft', { shiftKey: true }), {}, null],
  ['Enter', key('Enter', 'Enter'), {}, bytes('\r')],
  ['Alt+Enter', key('Enter', 'Enter', { altKey: true }), {}, bytes('\x1b\r')],
  ['Backspace', key('Backspace', 'Backspace'), {}, bytes('\x7f')],
  ['Ctrl+Backspace', key('Backspace', 'Backspace', CTRL), {}, bytes('\x08')],
  ['Esc', key('Escape', 'Escape'), {}, bytes('\x1b')],
  ['Tab while the program runs', key('Tab', 'Tab'), {}, bytes('\t')],
  ['Ctrl+Tab is the browser\'s', key('Tab', 'Tab', CTRL), {}, null],
  ['Shift+Tab leaves the screen', key('Tab', 'Tab', { shiftKey: true }), {}, { act: 'leave' }],
  ['Tab once the program has ended leaves the screen', key('Tab', 'Tab'), { ended: true }, { act: 'leave' }],
  ['a letter once the program has ended does nothing', key('a', 'KeyA'), { ended: true }, null],
  ['Left', key('ArrowLeft', 'ArrowLeft'), {}, bytes('\x1b[D')],
  ['Up', key('ArrowUp', 'ArrowUp'), {}, bytes('\x1b[A')],
  ['Home', key('Home', 'Home'), {}, bytes('\x1b[H')],
  ['End', key('End', 'End'), {}, bytes('\x1b[F')],
  ['Shift+Home', key('Home', 'Home', { shiftKey: true }), {}, bytes('\x1b[1;2H')],
  ['Ctrl+Alt+Right', key('ArrowRight', 'ArrowRight', { ctrlKey: true, altKey: true }), {}, bytes('\x1b[1;7C')],
  ['Ins', key('Insert', 'Insert'), {}, bytes('\x1b[2~')],
  ['Del', key('Delete', 'Delete'), {}, bytes('\x1b[3~')],
  ['Ctrl+Del', key('Delete', 'Delete', CTRL), {}, bytes('\x1b[3;5~')],
  ['PageDown', key('PageDown', 'PageDown'), {}, bytes('\x1b[6~')],
  ['F1', key('F1', 'F1'), {}, bytes('\x1bOP')],
  ['Alt+F4', key('F4', 'F4', { altKey: true }), {}, bytes('\x1b[1;3S')],
  ['F5', key('F5', 'F5'), {}, bytes('\x1b[15~')],
  ['F11', key('F11', 'F11'), {}, bytes('\x1b[23~')],
  ['Shift+F12', key('F12', 'F12', { shiftKey: true }), {}, bytes('\x1b[24;2~')],
  ['Ctrl+A', key('a', 'KeyA', CTRL), {}, bytes('\x01')],
  ['Ctrl+Z, Caps Lock on', key('Z', 'KeyZ', CTRL), {}, bytes('\x1a')],
  ['Ctrl with a letter by its place where the layout writes none', key('ф', 'KeyA', CTRL), {}, bytes('\x01')],
  ['Ctrl with a letter of an AZERTY keyboard, by its character', key('a', 'KeyQ', CTRL), {}, bytes('\x01')],
  ['Ctrl+Shift+A sends nothing', key('A', 'KeyA', { ctrlKey: true, shiftKey: true }), {}, null],
  ['Ctrl+\\ (Break, as a terminal sends it)', key('\\', 'Backslash', CTRL), {}, bytes('\x1c')],
  ['Ctrl+[ is Esc', key('[', 'BracketLeft', CTRL), {}, bytes('\x1b')],
  ['Ctrl+Space', key(' ', 'Space', CTRL), {}, bytes('\x00')],
  ['Ctrl+_', key('_', 'Minus', { ctrlKey: true, shiftKey: true }), {}, bytes('\x1f')],
  ['Ctrl+Pause is Break', key('Pause', 'Pause', CTRL), {}, { act: 'break' }],
  ['Ctrl+Break as Windows names it', key('Cancel', 'Pause', CTRL), {}, { act: 'break' }],
  ['Pause alone is no key', key('Pause', 'Pause'), {}, null],
  ['Alt+x', key('x', 'KeyX', { altKey: true }), {}, bytes('\x1bx')],
  ['Alt+Shift+X', key('X', 'KeyX', { altKey: true, shiftKey: true }), {}, bytes('\x1bX')],
  ['Option+x on a Mac makes a character', key('≈', 'KeyX', { altKey: true }), { mac: true }, null],
  ['Ctrl+C with nothing selected is the program\'s', key('c', 'KeyC', CTRL), {}, bytes('\x03')],
  ['Ctrl+C with a selection copies', key('c', 'KeyC', CTRL), { selected: true }, { act: 'copy' }],
  ['Cmd+C on a Mac with a selection copies', key('c', 'KeyC', { metaKey: true }), { selected: true, mac: true },
   { act: 'copy' }],
  ['Ctrl+V pastes', key('v', 'KeyV', CTRL), {}, { act: 'paste' }],
  ['Ctrl+Shift+V pastes', key('V', 'KeyV', { ctrlKey: true, shiftKey: true }), {}, { act: 'paste' }],
  ['Shift+Insert pastes', key('Insert', 'Insert', { shiftKey: true }), {}, { act: 'paste' }],
  ['Cmd with another key is the system\'s', key('q', 'KeyQ', { metaKey: true }), {}, null],
];
for (const [label, event, state, want] of keyRows) check(label, keyAction(event, state), want);

// (label, beforeinput's inputType and data, the bytes)
const inputRows = [
  ['typed text', 'insertText', 'é', 'é'],
  ['a word a phone inserts', 'insertText', 'rain ', 'rain '],
  ['text with line ends', 'insertText', 'a\nb\r\nc', 'a\rb\rc'],
  ['a line break', 'insertLineBreak', null, '\r'],
  ['a paragraph', 'insertParagraph', null, '\r'],
  ['a phone\'s backspace', 'deleteContentBackward', null, '\x7f'],
  ['a forward delete', 'deleteContentForward', null, '\x1b[3~'],
  ['a composition\'s update is left to its end', 'insertCompositionText', 'Wi', null],
  ['an empty insertion', 'insertText', '', null],
  ['a paste, which its own event brings', 'insertFromPaste', null, null],
];
for (const [label, type, data, want] of inputRows) check(label, inputBytes(type, data), want);
check('pasted lines end as Enter', lineEnds('one\ntwo\r\nthree\r'), 'one\rtwo\rthree\r');

// ---- The screen's size in a room: (label, room in device pixels, the
// choice, the screen). A whole multiple down to three quarters of the
// largest width that fits, else that largest size.
const sizeRows = [
  ['exactly one multiple', [720, 400], {}, { width: 720, height: 400, crisp: true }],
  ['the width decides', [1500, 1000], {}, { width: 1440, height: 800, crisp: true }],
  ['the height decides', [3000, 1250], {}, { width: 2160, height: 1200, crisp: true }],
  ['twice, at 1920x1080 less the page\'s controls', [1920, 1024], {}, { width: 1440, height: 800, crisp: true }],
  ['a pixel short of twice: the largest size', [1439, 800], {}, { width: 1439, height: 799, crisp: false }],
  ['a 1366x768 laptop: the largest size', [1366, 702], {}, { width: 1263, height: 702, crisp: false }],
  ['once is three quarters of the largest', [960, 534], {}, { width: 720, height: 400, crisp: true }],
  ['once is a pixel short of three quarters', [961, 534], {}, { width: 961, height: 533, crisp: false }],
  ['twice is short of three quarters of 2.78 times', [2000, 1200], {}, { width: 2000, height: 1111, crisp: false }],
  ['no multiple fits: as large as fits', [375, 500], {}, { width: 375, height: 208, crisp: false }],
  ['whole pixels only: once where twice does not fit', [1439, 800], { whole: true },
   { width: 720, height: 400, crisp: true }],
  ['whole pixels only, where no multiple fits', [375, 500], { whole: true }, { width: 375, height: 208, crisp: false }],
  ['filling the window', [1500, 1000], { fill: true }, { width: 1500, height: 833, crisp: false }],
];
for (const [label, [width, height], choice, want] of sizeRows) check(label, fitSize(width, height, choice), want);

// ---- Device pixels showing font pixels along one axis: (label, font
// pixels, device pixels, the most font pixels under one device pixel).
// Each device pixel is shared out whole, and each font pixel covers the
// same length, to/from device pixels.
const spanRows = [
  ['twice', 720, 1440, 1],
  ['1.75 times, across', 720, 1263, 2],
  ['1.75 times, down', 400, 702, 2],
  ['smaller than the font', 720, 375, 3],
];
for (const [label, from, to, most] of spanRows) {
  const { first, offset, weights } = spans(from, to);
  const devices = Array.from({ length: to }, (_, k) => weights.slice(offset[k], offset[k + 1]));
  const fonts = new Array(from).fill(0);
  devices.forEach((shares, k) => shares.forEach((w, i) => { fonts[first[k] + i] += w; }));
  check(`${label}: each device pixel shared out whole`, devices.every((w) => w.reduce((a, b) => a + b) === from), true);
  check(`${label}: each font pixel as large as the others`, fonts.every((w) => w === to), true);
  check(`${label}: font pixels under a device pixel`, Math.max(...devices.map((w) => w.length)), most);
  // The enlarged screen's pairs say the same as the spans, or there are none.
  const paired = pairs(from, to);
  check(`${label}: pairs where the screen is enlarged`, paired !== null, to >= from);
  if (paired) {
    const asPairs = devices.map((w, k) => (w.length === 2 ?
      [first[k], first[k] + 1, w[0], w[1]] : [first[k], first[k], w[0], 0]));
    const differs = devices.findIndex((_, k) => JSON.stringify([paired.first[k], paired.second[k],
      paired.near[k], from - paired.near[k]]) !== JSON.stringify(asPairs[k]));
    check(`${label}: the first device pixel whose pair is not its spans`, differs, -1);
  }
}

// ---- Remembered choices: each box as stored, each change stored; where
// storage is refused, said once, and the boxes work for the visit.
{
  const box = (checked) => Object.assign(new EventTarget(), { checked });
  const turn = (b) => {
    b.checked = !b.checked;
    b.dispatchEvent(new Event('change'));
  };
  const stored = new Map([['quillon-sound', 'off'], ['quillon-fill', 'yes']]);
  globalThis.localStorage = { getItem: (key) => stored.get(key) ?? null, setItem: (key, value) => stored.set(key, value) };
  const told = [];
  const choices = new Choices((error) => told.push(error.message));
  const changes = [];
  const sound = box(true);
  const fill = box(false);
  const whole = box(false);
  check('a stored choice is kept', choices.remember(sound, 'quillon-sound', (on) => changes.push(on)), false);
  check('Fill the window as it was kept before ("yes")', choices.remember(fill, 'quillon-fill', () => {}), true);
  check('nothing stored: the box as it is', choices.remember(whole, 'quillon-whole', () => {}), false);
  turn(sound);
  check('a change is stored and told', [stored.get('quillon-sound'), changes], ['on', [true]]);
  globalThis.localStorage = { getItem: () => { throw new Error('refused'); }, setItem: () => { throw new Error('refused'); } };
  const refused = new Choices((error) => told.push(error.message));
  const boxes = [box(true), box(false)];
  const on = boxes.map((b, i) => refused.remember(b, `key${i}`, (now) => changes.push(now)));
  turn(boxes[1]);
  check('storage refused: each box as it is, a change told, the refusal said once',
        [on, changes, told], [[true, false], [true, true], ['refused']]);
  delete globalThis.localStorage;
}

// ---- The screen model, on a made-up font: glyph code n shows as character n.
const chars = Array.from({ length: 256 }, (_, n) => String.fromCharCode(n === 0 ? 32 : n));
const page = (cells) => {
  const out = new Uint8Array(4000);
  for (let i = 0; i < 2000; ++i) out.set([32, 0x07], 2 * i);
  for (const [index, code, attr] of cells) out.set([code, attr], 2 * index);
  return out;
};
{
  const screen = new Screen(chars);
  // 'Q' blinking white on black, a blank with the blink bit, and 'x' steady.
  const blinking = page([[0, 81, 0x8f], [1, 32, 0x8f], [2, 120, 0x1e]]);
  check('a new screen is blank, light grey on black, its cursor hidden',
        [screen.read(null).rows[0].trim(), screen.read(null).attrs[0][0], screen.read(null).cursor.visible],
        ['', { fg: 7, bg: 0, blink: false }, false]);
  check('the bell is told', screen.take(blinking, 3, 4, 1 | 8), true);
  const shown = screen.read(null);
  check('the glyphs, colours and blink of a cell (a blank never blinks)',
        [shown.rows[0].slice(0, 3), shown.attrs[0].slice(0, 3)],
        ['Q x', [{ fg: 15, bg: 0, blink: true }, { fg: 15, bg: 0, blink: false }, { fg: 14, bg: 1, blink: false }]]);
  check('the cursor, from 1, shown', shown.cursor, { row: 3, column: 4, visible: true });
  screen.take(blinking, 3, 4, 1 | (1 << 1));
  check('in the blank phase the rows still hold the glyph', [screen.read(null).rows[0][0], screen.read(null).phase],
        ['Q', 'off']);
  check('a change of phase is counted, and no bell rung', [screen.phases, screen.take(blinking, 3, 4, 1)], [1, false]);
  check('while the program runs the page does not blink on its own', screen.blinksOnItsOwn(), false);
  screen.take(blinking, 3, 4, 1 | (2 << 1));
  check('once it has ended, blinking cells blink on the page\'s clock', screen.blinksOnItsOwn(), true);
  screen.turnPhase();
  check('the page\'s own blink turns the phase', [screen.phaseOff(), screen.read(0).phase, screen.read(0).status],
        [true, 'off', 0]);
  screen.take(page([[0, 32, 0x8f]]), 1, 1, 2 << 1);
  check('only blanks with the blink bit: nothing to blink', screen.blinksOnItsOwn(), false);
}

// ---- A device whose timers are run by hand.
function scriptedDevice(speed = 1) {
  const timers = { due: new Map(), next: 0,
                   start(ms, callback) { this.due.set(++this.next, { ms, callback }); return this.next; },
                   cancel(id) { this.due.delete(id); } };
  const clock = { speed, now: () => 0, date: () => new Date(0) };
  const device = new PageDevice({ clock, timers, show() {}, onEnd() {} });
  const waits = [];
  const wait = (timeout, capacity) => device.wait(timeout, capacity, (event) =>
    waits.push(event === null || event === 'break' ? event : [...event]));
  return { device, timers, waits, wait };
}
const run = (n, from = 0) => Uint8Array.from({ length: n }, (_, i) => (from + i) & 0xff);
// (label, events given before the waits, waits as [timeout, capacity], what each wait gets)
const deviceRows = [
  ['a key waiting is taken at once', [run(1)], [[-1, 4096]], [[0]]],
  ['a paste longer than the buffer comes in parts, in order', [run(10)], [[-1, 4], [-1, 4], [-1, 4]],
   [[0, 1, 2, 3], [4, 5, 6, 7], [8, 9]]],
  ['a paste exactly the buffer comes whole', [run(4)], [[-1, 4]], [[0, 1, 2, 3]]],
  ['Break keeps its place among the keys', [run(2), 'break', run(1, 7)], [[-1, 1], [-1, 1], [-1, 1], [-1, 1]],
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
  [...timers.due.values()][0].callback();
  check('a wait whose time runs out gets nothing', waits, [null]);
  wait(1000, 16);
  device.input(run(1));
  check('a key ends a timed wait and its timer', [waits, timers.due.size], [[null, [0]], 0]);
  device.end(0);
  device.input(run(1));
  wait(-1, 16);
  check('keys after the end reach no program', waits.length, 2);
}
{
  const { timers, wait } = scriptedDevice(10);
  wait(500, 16);
  check('on a clock ten times as fast a wait takes a tenth of the time', [...timers.due.values()][0].ms, 50);
}

// ---- The selection's text: (label, cells, the text)
const rows = Array.from({ length: 25 }, (_, r) => (r === 1 ? 'Will it rain?' : `row ${r}`).padEnd(80, ' '));
rows[2] = 'a\u00a0b'.padEnd(80, '\u00a0');
const selectionRows = [
  ['a word', [80, 83], 'Will'],
  ['a row\'s end without its blanks', [80, 159], 'Will it rain?'],
  ['across rows, each ending a line', [88, 164], 'rain?\na b'],
  ['no-break spaces copied as spaces', [160, 239], 'a b'],
];
for (const [label, cells, want] of selectionRows) check(label, selectedText(rows, cells), want);

// ---- What a screen reader reads of a row: (label, the row's glyphs, its words)
const wordRows = [
  ['frames and plates left out', '║  ┌──┐ QUILLON ░░▒▒ ║', 'QUILLON'],
  ['blanks run together', '  Press   Any Key  ', 'Press Any Key'],
  ['a row of frame alone says nothing', '╚════════╝', ''],
];
for (const [label, text, want] of wordRows) check(label, rowWords(text), want);

// ---- The page's modules: every one that page.js imports, directly or not,
// is preloaded by the page (and so named when it fails).
{
  const html = readFileSync(site('index.html'), 'utf8');
  const preloaded = [...html.matchAll(/rel="modulepreload" href="([^"]+)"/g)].map((m) => m[1]);
  const imported = new Set();
  const visit = (file) => {
    if (imported.has(file)) return;
    imported.add(file);
    for (const m of readFileSync(site(file), 'utf8').matchAll(/^import [^;]*? from '\.\/([^']+)';/gms)) visit(m[1]);
  };
  visit('page.js');
  imported.delete('load.js');  // the first module, which the page loads itself
  check('the page preloads what it imports, page.js first', [preloaded[0], [...preloaded].sort()],
        ['page.js', [...imported].sort()]);
}

// ---- The font as built: the 256 glyphs of code page 437 in code order,
// each on its 9x16 grid; skipped where no site is built.
const folder = process.argv[2] ?? SITE;
const fontFile = join(folder, 'vga9x16.font');
let skipped = null;
if (!existsSync(join(folder, 'index.html'))) {
  skipped = 'the font: the site is not built (scripts/web.sh)';
} else if (existsSync(fontFile)) {
  const font = readFont(new Uint8Array(readFileSync(fontFile)).buffer);
  const picture = (c) => [...font.rows.subarray(c * 16, c * 16 + 16)].map((r) => r.toString(2).padStart(9, '0'));
  check('the font holds the 256 glyphs in code order', [font.chars.length, font.chars[65], font.chars[219]],
        [256, 'A', '█']);
  check('the full block fills all 9x16 pixels', picture(219).every((r) => r === '111111111'), true);
  check('the two half blocks together fill the cell',
        picture(223).map((r, i) => (parseInt(r, 2) | parseInt(picture(220)[i], 2)) === 0x1ff), Array(16).fill(true));
  check('a horizontal line reaches the ninth column', picture(196).includes('111111111'), true);
  check('a letter leaves the ninth column blank', picture(65).every((r) => r[8] === '0'), true);
  check('code 0 and the space are blank', [0, 32].map((c) => picture(c).every((r) => r === '000000000')), [true, true]);
} else {
  failures.push(`${fontFile} is missing: build the site (scripts/web.sh)`);
}

console.log(failures.join('\n'));
console.log(`${passed} passed, ${failures.length} failed` + (skipped ? `; skipped: ${skipped}` : ''));
process.exit(failures.length > 0 ? 1 : skipped ? SKIP : 0);
