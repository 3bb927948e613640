// The web edition in a browser, as a person uses it:
//   node web_test.mjs CASE BROWSER VELMOR_FIXTURES NOTICE_FIXTURES
// CASE: velmor_turn, notice_pages, break, keys, page, failures, reader,
// sizes, phone, fullscreen, hidden, idle; BROWSER: chromium or firefox.
import { readFileSync } from 'node:fs';
import { join } from 'node:path';

import { SITE, expectScreen, firstVisit, history, inputs, newPage, openSite, pageMetrics, press, rowsShow,
         runCase, screen, shownAt, shows, siteSize, sleep, toFingerBox, toQuestion, until, visitBytes,
         waitFor, waitForKeyWait, work } from './browser.mjs';
import { PALETTE, comparePixels, measureSoft, screenBox } from './pixels.mjs';

const [which, browserName, velmorFixtures, noticeFixtures] = process.argv.slice(2);
// The programs' clock in the tests that need not take real time: ten times as fast.
const FAST = 10;
// How late a timer may fire on a busy machine (several browsers at work
// beside it), in seconds of a clock `speed` times as fast as the real one:
// never early, at most 150 ms of real time late.
const slack = (speed) => 0.15 * speed;

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

const ENDINGS = { 0: 'has ended (status 0).', 255: 'was broken off (status 255).' };

// The page's exit status, once the program has ended; the page says what
// ended it and gives the keys to "Play again".
async function ended(page) {
  await page.waitForFunction(() => window.consoleScreen()?.status !== null, { timeout: 10000 });
  const s = await screen(page);
  const footer = await page.$eval('#status', (e) => e.textContent);
  assert(footer.endsWith(ENDINGS[s.status]), `the page says "${footer}"`);
  assert(await page.$eval('#again', (e) => e.checkVisibility() && document.activeElement === e),
         'the keys are not on "Play again"');
  return s.status;
}

// The screen as drawn: at a whole multiple of 720x400 device pixels it
// equals its cells drawn in the VGA font, and no pixel is off the palette;
// at any other size each font pixel covers as many device pixels as every
// other, to within one, and no edge is more than one device pixel soft
// (below the font's own size, where a device pixel holds more than one
// font pixel, neither can be). `shot`: in mobile emulation, how far in
// device pixels the screen may show from its box, or that the canvas is
// read instead of a screenshot (pixels.mjs).
async function expectDrawn(page, s, label, shot = {}) {
  if ((await screenBox(page)).crisp) {
    const got = await comparePixels(page, s, shot);
    assert(Number.isInteger(got.scale) && got.height === 400 * got.scale || shot.canvas,
           `${label}: the screen is ${got.width}x${got.height} device pixels`);
    assert(got.wrong === 0 && got.offPalette === 0,
           `${label}: ${got.wrong} pixels differ from the cells, ${got.offPalette} of ` +
           `${got.lit} lit pixels are off the palette`);
    return got;
  }
  const got = await measureSoft(page, s, shot);
  if (got.width < 720) return got;
  // A fifth of the lines at least hold one line of font pixels: read enough.
  assert(got.lines >= (got.width + got.height) / 5 && got.faults === 0 && got.widest <= 1 && got.cover[1] - got.cover[0] <= 1,
         `${label}: ${got.width}x${got.height} device pixels, ${got.lines} lines read, ${got.faults} pixels ` +
         `neither a font pixel's colour nor a blend of two; soft edges ${got.widest} device pixels wide; ` +
         `font pixels ${got.cover[0].toFixed(2)} to ${got.cover[1].toFixed(2)} device pixels`);
  // The page does better than that: it shares each device pixel out among
  // the font pixels under it by area, so that each covers the same length
  // but for rounding (a browser's nearest pixel would make it 1 or 2).
  assert(got.cover[1] - got.cover[0] <= 0.25,
         `${label}: font pixels ${got.cover[0].toFixed(2)} to ${got.cover[1].toFixed(2)} device pixels: not shared out by area`);
  return got;
}

// What expectDrawn found, said briefly.
const drawnAs = (got) => (got.scale !== undefined ? `whole, ${got.offPalette} of ${got.lit} lit pixels off the palette`
  : got.width < 720 ? 'smaller than the font'
    : `font pixels ${got.cover[0].toFixed(2)} to ${got.cover[1].toFixed(2)} device pixels (alone ` +
      `${got.solid[0]} to ${got.solid[1]}), soft edges at most ${got.widest}`);

// The screen's size in a room of device pixels ({left, top, right, bottom}),
// as the page is to fit it: the largest whole multiple of 720x400 that fits
// where it is at least three quarters as wide as the largest size that fits,
// else that largest size; filling the window (`fill`), that largest size.
function expectedFit(room, fill = false) {
  const width = Math.floor(room.right) - Math.ceil(room.left);
  const height = Math.floor(room.bottom) - Math.ceil(room.top);
  const largest = Math.min(width / 720, height / 400);
  const multiple = Math.floor(largest);
  if (!fill && multiple >= 1 && 720 * multiple >= 0.75 * Math.floor(720 * largest)) {
    return { width: 720 * multiple, height: 400 * multiple, crisp: true };
  }
  return { width: Math.floor(720 * largest), height: Math.floor(400 * largest), crisp: false };
}

// Two frames: a refit after a resize is done.
const nextFrames = (page) => page.evaluate(() => new Promise((done) =>
  requestAnimationFrame(() => requestAnimationFrame(done))));

// The focused element's id: the screen's input field is 'keys'.
const focused = (page) => page.evaluate(() => document.activeElement.id);
const KEYS = 'keys';
const typed = (page) => page.evaluate(() => window.consoleInput().length);

// The whole multiples of 720x400 that fit a room of device pixels.
const wholeFits = (room) => Math.floor(Math.min(Math.floor(room.width) / 720, Math.floor(room.height) / 400));

// The lengths of a turn on the programs' clock, from the page's record of
// each screen it showed: the finger box's, the glide's and each glide step's.
async function turnTimes(page) {
  const box = await shownAt(page, rowsShow('PLACE FINGERS'));
  const glide = await shownAt(page, (rows) => !rowsShow('PLACE FINGERS')(rows), box);
  const verdict = await shownAt(page, rowsShow('THE ANSWER IS'), glide);
  const steps = (await history(page)).filter((h) => h.at >= glide && h.at <= verdict).map((h) => h.at);
  return { fingerBox: (glide - box) / 1000, glide: (verdict - glide) / 1000,
           steps: steps.slice(1).map((at, i) => (at - steps[i]) / 1000) };
}

// A turn's pauses, from turnTimes, on a clock `speed` times as fast: the
// finger box's 5 s and twelve glide steps of 1 s, each ending on the first
// clock reading past its seconds, so never early, and late by no more than
// a loaded machine's slack.
function expectPauses(times, speed, label) {
  const late = 0.05 + slack(speed);
  const steps = times.steps.map((t) => t.toFixed(3)).join(', ');
  assert(times.fingerBox >= 5 && times.fingerBox <= 5 + late, `${label}: the finger box stood ${times.fingerBox} s`);
  assert(times.steps.length === 12 && times.steps.every((t) => t >= 1 && t <= 1 + late),
         `${label}: the glide's steps took ${steps} s`);
}

// `length` cells from (row, column) are seen to blink, about half a second
// on and half off: the cells' picture alternates with that of blank cells.
async function expectBlinking(page, row, column, length) {
  const box = await (await page.$('#screen')).boundingBox();
  const cell = { width: box.width / 80, height: box.height / 25 };
  const clip = (r) => ({ x: box.x + (column - 1) * cell.width, y: box.y + (r - 1) * cell.height,
                         width: length * cell.width, height: cell.height });
  const blank = Buffer.from(await page.screenshot({ clip: clip(row - 1) })).toString('base64');
  const seen = new Set();
  const changes = [];
  let last = null;
  const start = Date.now();
  while (Date.now() - start < 2300) {
    const shot = Buffer.from(await page.screenshot({ clip: clip(row) })).toString('base64');
    const off = shot === blank;
    seen.add(off ? 'off' : shot);
    if (last !== null && off !== last) changes.push(Date.now());
    last = off;
    await sleep(50);
  }
  assert(seen.has('off') && seen.size === 2, `the cells showed ${seen.size} pictures, not 2`);
  const gaps = changes.slice(1).map((t, i) => t - changes[i]);
  assert(gaps.length >= 2 && gaps.every((g) => g >= 300 && g <= 750),
         `blink phases of ${gaps.join(', ')} ms`);
  console.log(`blinking: phases of ${gaps.join(', ')} ms`);
}

// CDP's input methods (Chromium): a composition's text as it grows, then
// its commit; text inserted as an input method or an emoji keyboard does.
const compose = async (session, word) => {
  for (let n = 1; n <= word.length; ++n) {
    await session.send('Input.imeSetComposition', { text: word.slice(0, n), selectionStart: n, selectionEnd: n });
  }
  await session.send('Input.insertText', { text: word });
};
const insert = (session, text) => session.send('Input.insertText', { text });
const keyEvent = (session, type, fields) => session.send('Input.dispatchKeyEvent', { type, ...fields });

// The keys of the README's key table, each row what its keys give the
// program: the same bytes as a terminal sends (as the page gave before it
// read the keys itself). The typing rows are checked on the screen too.
const KEY_ROWS = [
  ['a letter', (p) => p.keyboard.press('a'), ['a']],
  ['a capital letter', (p) => press(p, 'Shift+KeyA'), ['A']],
  ['a digit', (p) => p.keyboard.press('7'), ['7']],
  ['punctuation', (p) => p.keyboard.press('?'), ['?']],
  ['a letter beyond ASCII', (p) => p.keyboard.sendCharacter('é'), ['é']],
  ['Backspace', (p) => p.keyboard.press('Backspace'), ['\x7f']],
  ['Del', (p) => p.keyboard.press('Delete'), ['\x1b[3~']],
  ['Ins', (p) => p.keyboard.press('Insert'), ['\x1b[2~']],
  ['Home and End', async (p) => { await p.keyboard.press('Home'); await p.keyboard.press('End'); },
   ['\x1b[H', '\x1b[F']],
  ['the arrows', async (p) => {
    for (const key of ['ArrowLeft', 'ArrowRight', 'ArrowUp', 'ArrowDown']) await p.keyboard.press(key);
  }, ['\x1b[D', '\x1b[C', '\x1b[A', '\x1b[B']],
  ['Ctrl with an arrow', (p) => press(p, 'Control+ArrowRight'), ['\x1b[1;5C']],
  ['Tab, the program\'s key', (p) => p.keyboard.press('Tab'), ['\t']],
  ['the function keys', async (p) => {
    for (const key of ['F1', 'F4', 'F5', 'F10', 'F12']) await p.keyboard.press(key);
  }, ['\x1bOP', '\x1bOS', '\x1b[15~', '\x1b[21~', '\x1b[24~']],
  ['Shift with a function key', (p) => press(p, 'Shift+F1'), ['\x1b[1;2P']],
  ['Alt with a letter', (p) => press(p, 'Alt+KeyX'), ['\x1bx']],
  ['Ctrl with letters', async (p) => { await press(p, 'Control+KeyA'); await press(p, 'Control+KeyZ'); },
   ['\x01', '\x1a']],
  ['Esc', (p) => p.keyboard.press('Escape'), ['\x1b']],
  // Each of these ends the entry: on a page of its own.
  ['Enter', (p) => p.keyboard.press('Enter'), ['\r'], 'alone'],
  ['Ctrl+C with nothing selected', (p) => press(p, 'Control+KeyC'), ['\x03'], 'alone'],
  ['Ctrl+\\ (Break)', (p) => press(p, 'Control+Backslash'), ['\x1c'], 'alone'],
  ['Ctrl+Pause (Break)', (p) => press(p, 'Control+Pause'), ['break'], 'alone'],
];
// Input methods and keyboards without keys, in Chromium (CDP): text that
// arrives composed, inserted, or with a keydown that says nothing.
const INPUT_ROWS = [
  ['a composed word arrives once, at its end', (s) => compose(s, 'Will'), ['Will']],
  ['inserted text (an emoji keyboard, a phone\'s space)', (s) => insert(s, ' it'), [' it']],
  ['a keydown that says nothing, then text without a composition (iOS Safari\'s punctuation)',
   async (s) => {
     await keyEvent(s, 'rawKeyDown', { key: 'Unidentified', windowsVirtualKeyCode: 229 });
     await insert(s, '.');
     await keyEvent(s, 'keyUp', { key: 'Unidentified', windowsVirtualKeyCode: 229 });
   }, ['.']],
  ['a dead key, then its letter', async (s) => {
    await keyEvent(s, 'rawKeyDown', { key: 'Dead', code: 'Quote', windowsVirtualKeyCode: 222 });
    await s.send('Input.imeSetComposition', { text: '´', selectionStart: 1, selectionEnd: 1 });
    await keyEvent(s, 'keyUp', { key: 'Dead', code: 'Quote', windowsVirtualKeyCode: 222 });
    await keyEvent(s, 'rawKeyDown', { key: 'é', code: 'KeyE', windowsVirtualKeyCode: 229 });
    await insert(s, 'é');
    await keyEvent(s, 'keyUp', { key: 'e', code: 'KeyE', windowsVirtualKeyCode: 69 });
  }, ['é']],
  // As Linux sends it: the layout's character, no Ctrl or Alt. (Windows's
  // Ctrl and Alt together is keyAction's, in web_units.)
  ['AltGr with a key (a German keyboard\'s AltGr+Q)', async (s) => {
    await keyEvent(s, 'keyDown', { key: '@', code: 'KeyQ', text: '@', unmodifiedText: 'q', windowsVirtualKeyCode: 81 });
    await keyEvent(s, 'keyUp', { key: '@', code: 'KeyQ', windowsVirtualKeyCode: 81 });
  }, ['@']],
];

// A page in Chromium's mobile emulation with touch, `width` x `height` CSS
// pixels at device pixel ratio `ratio`, showing `program` on the fast
// clock; the page's input field counts the times it loses the focus.
async function openPhone(site, program, { width, height, ratio }) {
  const page = await newPage(site.browser);
  await page.setViewport({ width, height, deviceScaleFactor: ratio, isMobile: true, hasTouch: true });
  const session = await page.createCDPSession();
  await page.evaluateOnNewDocument(() => {
    window.blurs = 0;
    addEventListener('DOMContentLoaded', () =>
      document.getElementById('keys').addEventListener('blur', () => ++window.blurs));
  });
  await page.goto(site.url(program, { speed: FAST }));
  return { page, session, close: () => page.close() };
}

// Where the touch layout's pieces are, in CSS pixels: the view (the visual
// viewport), the bar, the screen's room, the screen, the row and its keys'
// names, and the page's own words that show.
const phoneLayout = (page) => page.evaluate(() => {
  const rect = (selector) => {
    const r = document.querySelector(selector).getBoundingClientRect();
    return { top: r.top, bottom: r.bottom, left: r.left, right: r.right, width: r.width, height: r.height };
  };
  const shownText = [...document.querySelectorAll('header *, footer')]
    .filter((e) => e.checkVisibility() && [...e.childNodes].some((n) => n.nodeType === 3 && n.textContent.trim()))
    .map((e) => e.textContent.trim());
  return {
    touch: document.documentElement.classList.contains('touch'),
    view: { top: visualViewport.offsetTop, width: visualViewport.width, height: visualViewport.height },
    bar: rect('header'), room: rect('#terminal'), screen: rect('#screen'), row: rect('#key-row'),
    keys: [...document.querySelectorAll('#key-row button')].filter((b) => b.checkVisibility()).map((b) => b.textContent),
    shownText,
  };
});

// The row of keys lies between the screen and the bottom of the view,
// where the soft keyboard's edge is, and the screen and the bar in the view.
function expectBetween(at, label) {
  const viewBottom = at.view.top + at.view.height;
  assert(at.screen.top >= at.bar.bottom - 0.5 && at.screen.bottom <= at.row.top + 0.5 &&
         Math.abs(at.row.bottom - viewBottom) < 1 && at.bar.top >= at.view.top - 0.5,
         `${label}: the bar ${JSON.stringify(at.bar)}, the screen ${JSON.stringify(at.screen)}, ` +
         `the row ${JSON.stringify(at.row)} in the view ${JSON.stringify(at.view)}`);
}

// Presses a key of the row with a tap; it gives the program the bytes of
// that key (ROW_BYTES, 'break' for Break), and the screen's input keeps the
// focus throughout; or, where the key ends the program (`ends`), the focus
// goes to the page's button that plays again, as after a key of a keyboard.
const ROW_BYTES = { Escape: '\x1b', ArrowLeft: '\x1b[D', ArrowRight: '\x1b[C', Home: '\x1b[H', End: '\x1b[F',
                    Insert: '\x1b[2~', Delete: '\x1b[3~', Enter: '\r', Break: 'break' };
function rowPresser({ page }, label) {
  return async (key, { ends = false } = {}) => {
    const before = await typed(page);
    const blurred = await page.evaluate(() => window.blurs);
    await page.tap(`#key-row button[data-key="${key}"]`);
    await until(page, (n) => window.consoleInput().length > n, `${label}: ${key} from the row`, 5000, before);
    const got = (await inputs(page)).slice(before);
    assert(JSON.stringify(got) === JSON.stringify([ROW_BYTES[key]]),
           `${label}: ${key} from the row gave ${JSON.stringify(got)}`);
    if (ends) {
      await page.waitForFunction(() => document.activeElement.id === 'again');
      return;
    }
    const [id, blurs] = await page.evaluate(() => [document.activeElement.id, window.blurs]);
    assert(id === KEYS && blurs === blurred,
           `${label}: after ${key} from the row the focus is on "${id}", lost ${blurs - blurred} times`);
  };
}

const cases = {
  // A turn of velmor from the title to the farewell, the keys going to the
  // screen from the start. In Chromium on the real clock, which pins the
  // finger box's 5 s and the glide's steps of 1 s against this test's own
  // clock too; in Firefox on a clock ten times as fast.
  async velmor_turn(site) {
    const real = site.which === 'chromium';
    const speed = real ? 1 : FAST;
    const page = await site.open('velmor', { speed });
    const title = await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title');
    expectScreen(title, velmorFixtures, 'title');
    assert(!title.cursor.visible, 'the cursor shows on the title');
    await expectDrawn(page, title, 'the title');
    const question = await toFingerBox(page, 'a turn');
    const shown = Date.now();
    expectScreen(question, velmorFixtures, 'question');
    const verdict = await waitFor(page, shows('Do you want to ask another question?'), 'the verdict',
                                  real ? 25000 : 5000);
    const wall = (Date.now() - shown) / 1000;
    const times = await turnTimes(page);
    const steps = times.steps.map((t) => t.toFixed(3)).join(', ');
    console.log(`the finger box ${times.fingerBox.toFixed(3)} s, the glide ${times.glide.toFixed(3)} s in steps ` +
                `of ${steps} s on the programs' clock` + (real ? `; the turn ${wall} s on this test's` : ''));
    expectPauses(times, speed, 'the turn');
    if (real) assert(wall >= 16.8 && wall <= 18.8, `the turn took ${wall} s on this test's clock`);
    expectScreen(verdict, velmorFixtures, shows('YES!!!')(verdict) ? 'verdict_yes' : 'verdict_no');
    await expectDrawn(page, verdict, 'the verdict');
    await page.keyboard.press('n');
    const status = await ended(page);
    const farewell = await screen(page);
    assert(farewell.rows[0].startsWith('THANK YOU FOR CONSULTING THE QUILLON VELMOR BOARD.') &&
           farewell.rows[1].startsWith('ASK AGAIN WHENEVER YOU NEED AN ANSWER. GOODBYE FOR NOW!!'),
           `the farewell:\n${farewell.rows.join('\n')}`);
    assert(farewell.attrs[0][0].fg === 11, 'the farewell is light cyan');
    assert(status === 0, `exit status ${status}`);
  },

  // The three pages, a key each; the blinking name on the second; the last
  // stays. In Chromium on the real clock, the blink seen in screenshots; in
  // Firefox ten times as fast.
  async notice_pages(site) {
    const real = site.which === 'chromium';
    const speed = real ? 1 : FAST;
    const page = await site.open('notice', { speed });
    const first = await waitFor(page, shows('Press Any Key To Continue'), 'page 1');
    expectScreen(first, noticeFixtures, 'page1');
    const cursor = JSON.stringify(first.cursor);
    assert(cursor === '{"row":25,"column":55,"visible":true}', `the cursor is at ${cursor}`);
    await expectDrawn(page, first, 'page 1 with its cursor');
    // A click elsewhere on the page gives the keys back to the screen.
    await page.click('nav', { offset: { x: 300, y: 5 } });
    await page.keyboard.press('x');
    const second = await waitFor(page, shows('REFER TO OURSELVES AS'), 'page 2');
    expectScreen(second, noticeFixtures, 'page2');
    // The name blinks: on the real clock in phases of half a second,
    // counted from the page's first showing, each on time or a little late;
    // ten times as fast, phases of 50 ms of real time, a late timer may skip one.
    const from = (await work(page)).phases;
    await until(page, (n) => window.consoleWork().phases >= n + 5, 'five blink phases', 10000, from);
    if (real) {
      const changes = (await history(page)).filter((h) => rowsShow('REFER TO OURSELVES AS')(h.rows))
        .map((h, i, all) => h.at - all[0].at - 500 * i);
      assert(changes.length >= 6 && changes.every((ms) => ms >= -20 && ms <= 1000 * slack(speed)),
             `blink phases off their half seconds by ${changes.map((ms) => ms.toFixed(0)).join(', ')} ms`);
      await expectBlinking(page, 5, 37, 7);
    }
    await page.keyboard.press('x');
    const third = await waitFor(page, shows('Press Any Key To End'), 'page 3');
    expectScreen(third, noticeFixtures, 'page3');
    await expectDrawn(page, third, 'page 3');
    await page.keyboard.press('x');
    assert((await ended(page)) === 0, 'exit status');
    expectScreen(await screen(page), noticeFixtures, 'page3');  // it stays
    // A switch turned at the end leaves the keys off the screen, which
    // takes none now (turned twice: as it was).
    for (const turn of ['off', 'on']) {
      await page.click('#sound');
      assert(await focused(page) !== KEYS, `Sound turned ${turn} at the end gave the screen the keys`);
    }
    await page.focus('#again');
    // Enter on "Play again" starts afresh, and no key of it reaches the new run.
    const keys = await typed(page);
    await page.keyboard.press('Enter');
    await waitFor(page, shows('Press Any Key To Continue'), 'page 1 again');
    await waitForKeyWait(page, 'page 1 again');
    expectScreen(await screen(page), noticeFixtures, 'page1');
    assert((await typed(page)) === keys, 'the Enter on "Play again" reached the new run');
    assert((await screen(page)).status === null, 'a new run has no exit status');
    assert(await focused(page) === KEYS, 'the keys are not on the screen again');
  },

  // Break from the page's button, Ctrl+\, Ctrl+Pause, and Ctrl+C without a
  // selection in velmor's entry; the page says how the program ended.
  async break(site) {
    const row24 = (s) => s.rows[23].trimEnd();
    const runs = [
      { label: 'notice, the Break button', program: 'notice', ready: 'Press Any Key To Continue',
        press: (page) => page.click('#break'), status: 255,
        after: (s) => row24(s) === ' '.repeat(29) + 'Press Any Key To Continue^C' },
      { label: 'notice, Ctrl+\\', program: 'notice', ready: 'Press Any Key To Continue',
        press: (page) => press(page, 'Control+Backslash'), status: 255,
        after: (s) => row24(s).endsWith('Continue^C') },
      { label: 'notice, Ctrl+Pause', program: 'notice', ready: 'Press Any Key To Continue',
        press: (page) => press(page, 'Control+Pause'), status: 255,
        after: (s) => row24(s).endsWith('Continue^C') },
      { label: 'velmor in its entry, the Break button', program: 'velmor', ready: 'ENTER YOUR',
        press: (page) => page.click('#break'), status: 0, key: true,
        after: (s) => s.rows[1].startsWith('Will it*Break*') },
      { label: 'velmor in its entry, Ctrl+\\', program: 'velmor', ready: 'ENTER YOUR',
        press: (page) => press(page, 'Control+Backslash'), status: 0, key: true,
        after: (s) => s.rows[1].startsWith('Will it*Break*') },
      { label: 'velmor in its entry, Ctrl+C with nothing selected', program: 'velmor',
        ready: 'ENTER YOUR', press: (page) => press(page, 'Control+KeyC'), status: 0, key: true,
        after: (s) => s.rows[1].startsWith('Will it*Break*') },
    ];
    for (const run of runs) {
      const page = await site.open(run.program, { speed: FAST });
      if (run.program === 'velmor') await toQuestion(page, run.label);
      await waitFor(page, shows(run.ready), `${run.label}: the screen to break`);
      if (run.program === 'velmor') await page.keyboard.type('Will it');
      await run.press(page);
      if (run.key) {
        await waitFor(page, shows('Hit any key to return to system'), `${run.label}: the message`);
        await waitForKeyWait(page, `${run.label}: the message`);  // past the message's pause
        await page.keyboard.press('x');
      }
      const status = await ended(page);
      const s = await screen(page);
      assert(status === run.status, `${run.label}: exit status ${status}`);
      assert(run.after(s), `${run.label}: the screen shows\n${s.rows.join('\n')}`);
      console.log(`${run.label}: status ${status}`);
      await page.close();
    }
  },

  // Every key of the README's table, and in Chromium the input methods.
  async keys(site) {
    const page = await site.open('velmor', { speed: FAST });
    await toQuestion(page, 'the keys');
    const faults = [];
    const check = async (label, act, want, on = page) => {
      const before = await typed(on);
      await act();
      const got = (await inputs(on)).slice(before);
      if (JSON.stringify(got) !== JSON.stringify(want)) {
        faults.push(`${label}: gave ${JSON.stringify(got)}, not ${JSON.stringify(want)}`);
      }
    };
    // Typing reaches the entry as typed.
    await check('typing a question', () => page.keyboard.type('Will it?'), [...'Will it?']);
    await waitFor(page, (s) => s.rows[1].startsWith('Will it?'), 'the typed question');
    if (site.which === 'chromium') {
      const session = await page.createCDPSession();
      for (const [label, act, want] of INPUT_ROWS) await check(label, () => act(session), want);
      await session.detach();
      await waitFor(page, (s) => s.rows[1].startsWith('Will it?Will it.é@'), 'the composed and inserted text');
    }
    for (const [label, act, want, alone] of KEY_ROWS) {
      const on = alone ? await site.open('velmor', { speed: FAST }) : page;
      if (alone) await toQuestion(on, label);
      await check(label, () => act(on), want, on);
      if (alone) await on.close();
    }
    assert(faults.length === 0, faults.join('\n'));
    console.log(`${KEY_ROWS.length + (site.which === 'chromium' ? INPUT_ROWS.length : 0)} rows of keys as they should be`);

    // A phone's keyboard that composes words: a soft key at the title leaves
    // nothing behind, and the question typed word by word is that question.
    if (site.which !== 'chromium') return;
    const phone = await site.browser.newPage();
    const session = await phone.createCDPSession();
    await session.send('Emulation.setDeviceMetricsOverride', { width: 900, height: 500, deviceScaleFactor: 2, mobile: true });
    await session.send('Emulation.setTouchEmulationEnabled', { enabled: true, maxTouchPoints: 1 });
    await phone.goto(site.url('velmor', { speed: FAST }));
    await waitFor(phone, shows('PRESS ANY KEY TO BEGIN'), 'the title on a phone');
    await phone.tap('#screen');
    await compose(session, 'x');
    await waitFor(phone, shows('ENTER YOUR QUESTION BELOW:'), 'the question on a phone');
    for (const word of ['Will', ' ', 'it', ' ', 'rain']) {
      if (word === ' ') await insert(session, ' ');
      else await compose(session, word);
    }
    await waitFor(phone, (s) => s.rows[1].startsWith('Will it rain'), 'the question typed word by word');
    const row = (await screen(phone)).rows[1].trimEnd();
    assert(row === 'Will it rain', `the question typed word by word reads "${row}"`);
    assert(await phone.$eval('#keys', (e) => e.value) === '', 'the input field keeps text');
    await phone.close();
  },

  // What a visitor meets around the screen: copy and paste, the keyboard's
  // way out, the bell, the tab's title, phones, and a page without
  // JavaScript.
  async page(site) {
    const page = await site.open('velmor', { speed: FAST });
    const title = await page.title();
    assert(title.startsWith('velmor'), `the tab is titled "${title}"`);
    assert(await page.evaluate(async () => (await fetch(document.querySelector('link[rel=icon]').href)).ok),
           'no icon');
    await toQuestion(page, 'the page');
    await page.keyboard.type('Will it');
    // A drag selects; Ctrl+C copies it and is no key; the selection shows reversed.
    const box = await screenBox(page);
    const cell = (row, column) => ({ x: box.css.x + (column - 0.5) * box.css.width / 80,
                                     y: box.css.y + (row - 0.5) * box.css.height / 25 });
    await page.evaluate(() => {
      window.copied = [];
      document.addEventListener('copy', (e) => window.copied.push(e.clipboardData.getData('text/plain')));
    });
    await page.mouse.move(cell(2, 1).x, cell(2, 1).y);
    await page.mouse.down();
    await page.mouse.move(cell(2, 7).x, cell(2, 7).y, { steps: 4 });
    await page.mouse.up();
    await nextFrames(page);
    const selected = await page.evaluate(() => {
      // The canvas's pixel at the middle of the font's pixel (0, 16), the
      // top of row 2's first cell, a glyph's blank top line.
      const canvas = document.querySelector('#screen canvas');
      const [x, y] = [Math.floor((0.5 * canvas.width) / 720), Math.floor((16.5 * canvas.height) / 400)];
      const pixel = canvas.getContext('2d').getImageData(x, y, 1, 1).data;
      return [...pixel.slice(0, 3)];
    });
    // Reversed: the cell's background is its glyph's colour.
    const glyphColour = PALETTE[(await screen(page)).attrs[1][0].fg];
    assert(((selected[0] << 16) | (selected[1] << 8) | selected[2]) === glyphColour,
           `a selected cell's background shows ${selected}`);
    assert(await focused(page) === KEYS, 'selecting took the keys from the screen');
    const keys = await typed(page);
    await press(page, 'Control+KeyC');
    const copied = await page.evaluate(() => window.copied);
    assert(JSON.stringify(copied) === '["Will it"]', `Ctrl+C copied ${JSON.stringify(copied)}`);
    assert(await typed(page) === keys, 'Ctrl+C with a selection gave the program a key');
    // Ctrl+V pastes the clipboard as typed keys; it sends no key of its own.
    await press(page, 'Control+KeyV');
    await waitFor(page, (s) => s.rows[1].startsWith('Will itWill it'), 'the text Ctrl+V pasted');
    assert(JSON.stringify((await inputs(page)).slice(keys)) === '["Will it"]', 'Ctrl+V typed a key of its own');
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', ' soon?');
      document.getElementById('keys').dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await waitFor(page, (s) => s.rows[1].trimEnd().endsWith('soon?'), 'the pasted text');
    // A click clears the selection.
    await page.mouse.click(cell(10, 10).x, cell(10, 10).y);
    await page.evaluate(() => window.copied.splice(0));
    await press(page, 'Control+KeyC');
    await waitFor(page, shows('*Break*'), 'Ctrl+C without a selection: Break');
    assert((await page.evaluate(() => window.copied)).length === 0, 'Ctrl+C copied with nothing selected');
    await page.close();

    // Tab is the program's key while it runs; Shift+Tab leaves the screen, and
    // once the program has ended Tab does too.
    const tabs = await site.open('velmor', { speed: FAST });
    await toQuestion(tabs, 'Tab');
    await tabs.keyboard.press('Tab');
    assert(await focused(tabs) === KEYS, 'Tab left the screen while the program runs');
    await press(tabs, 'Shift+Tab');
    assert(await focused(tabs) !== KEYS, 'Shift+Tab did not leave the screen');
    await tabs.click('#screen');
    assert(await focused(tabs) === KEYS, 'a click on the screen did not give it the keys');
    // A refused key (the 256th character) flashes the screen.
    await tabs.evaluate(() => {
      window.bells = 0;
      new MutationObserver(() => {
        window.bells += document.getElementById('screen').classList.contains('bell');
      }).observe(document.getElementById('screen'), { attributes: true });
    });
    await tabs.keyboard.type('x'.repeat(260));
    await tabs.waitForFunction(() => window.bells > 0, { timeout: 5000 });
    await tabs.keyboard.press('Escape');
    await tabs.keyboard.press('Enter');
    await tabs.waitForFunction(() => !document.getElementById('screen').classList.contains('bell'));
    await tabs.evaluate(() => document.getElementById('break').click());
    await waitFor(tabs, shows('Hit any key'), 'the Break message');
    await waitForKeyWait(tabs, 'the Break message');
    await tabs.keyboard.press('x');
    await ended(tabs);
    await tabs.click('#screen');
    await tabs.keyboard.press('Tab');
    assert(await focused(tabs) !== KEYS, 'Tab stayed in the ended program\'s screen');
    await tabs.close();

    // While the program loads, "Loading…" shows and the controls do not.
    const slow = await firstVisit(site);
    await slow.setRequestInterception(true);
    let release = null;
    const held = new Promise((done) => { release = done; });
    slow.on('request', async (request) => {
      if (request.url().endsWith('velmor.wasm')) await held;
      request.continue();
    });
    await slow.goto(site.url('velmor'));
    await until(slow, () => document.getElementById('loading').checkVisibility(), '"Loading…"');
    assert(!(await slow.$eval('#break', (e) => e.checkVisibility({ visibilityProperty: true }))),
           'the Break button shows before the program starts');
    assert(!(await slow.$eval('#fill', (e) => e.checkVisibility({ visibilityProperty: true }))),
           'the fill box shows before the program starts');
    release();
    await waitFor(slow, shows('PRESS ANY KEY TO BEGIN'), 'the title once the program has come');
    assert(await slow.$eval('#break', (e) => e.checkVisibility({ visibilityProperty: true })) &&
           !(await slow.$eval('#loading', (e) => e.checkVisibility())), 'the controls and the loading note');
    await slow.browserContext().close();

    // Without JavaScript, only the note says why nothing plays.
    const plain = await site.browser.newPage();
    await plain.setJavaScriptEnabled(false);
    await plain.goto(site.base);
    const visible = await plain.$$eval('main *, #controls', (all) => all
      .filter((e) => e.checkVisibility({ visibilityProperty: true }) && e.children.length === 0 && e.textContent.trim())
      .map((e) => e.id || e.tagName));
    const note = await plain.$eval('noscript', (e) => e.textContent);
    assert(note.includes('needs JavaScript'), 'no note without JavaScript');
    assert(JSON.stringify(visible) === '["P"]', `without JavaScript the page shows ${JSON.stringify(visible)}`);
    assert(!(await plain.$eval('#break', (e) => e.checkVisibility({ visibilityProperty: true }))),
           'the Break button shows without JavaScript');
    await plain.close();

    // On a phone a tap on the screen brings up the keyboard (the phone case
    // tries the rest of the touch layout).
    const phone = await site.browser.newPage();
    await phone.setViewport({ width: 375, height: 667, hasTouch: true });
    await phone.goto(site.url('velmor'));
    await waitFor(phone, shows('PRESS ANY KEY TO BEGIN'), 'the title on a phone');
    await phone.evaluate(() => document.activeElement.blur());
    await phone.tap('#screen');
    assert(await focused(phone) === KEYS, 'a tap does not give the screen the keys');
    // Only a writable field brings up a phone's keyboard: a key, and then a
    // timer of the page's that runs after the desktop's caret would rest.
    await phone.keyboard.press('x');
    await phone.evaluate(() => new Promise((done) => setTimeout(done, 2100)));
    assert(await phone.evaluate(() => !document.activeElement.readOnly), 'the phone\'s input is read-only');
    await phone.close();
  },

  // Every failure said: each file the page needs, failed once; the page
  // names it with the server's answer, and "Try again" recovers.
  async failures(site) {
    const rows = site.which === 'chromium' ? FAILURES : FAILURES.filter((row) => row.firefox);
    for (const row of rows) {
      const page = await firstVisit(site);
      if (row.prepare) await page.evaluateOnNewDocument(row.prepare);
      // The file fails until "Try again" is pressed.
      let failing = true;
      if (row.file) {
        await page.setRequestInterception(true);
        page.on('request', async (request) => {
          const path = new URL(request.url()).pathname;
          if (path !== `/${row.file}` || !failing) return request.continue();
          await row.fail(request);
        });
      }
      await page.goto(site.url('velmor', { speed: FAST }));
      const said = await until(page, () => {
        const status = document.getElementById('status');
        const note = document.getElementById('note');
        return (status.checkVisibility() && status.textContent) || (!note.hidden && note.textContent);
      }, `${row.label}: the page to say it`);
      assert(row.says(said), `${row.label}: the page says "${said}"`);
      if (row.recovers === 'runs') {
        // Not stopped: the program runs on, its pauses too.
        await toQuestion(page, row.label);
        await page.keyboard.type('?');
        await page.keyboard.press('Enter');
        await waitFor(page, shows('Do you want to ask another question?'), `${row.label}: the verdict`, 10000);
      } else {
        assert(await page.$eval('#again', (e) => e.textContent === 'Try again' &&
                                                  document.activeElement === e), `${row.label}: no "Try again"`);
        failing = false;
        await page.keyboard.press('Enter');
        await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), `${row.label}: the title after trying again`);
        assert(!(await page.$eval('#end', (e) => e.checkVisibility())), `${row.label}: the failure is still said`);
      }
      console.log(`${row.label}: "${said}"`);
      await page.browserContext().close();
    }
  },

  // A screen reader hears a screen once: the live region changes when the
  // screen's words do, not with a blink, and while a question is typed it
  // holds its words (the input field echoes the keys).
  async reader(site) {
    const region = async (page) => {
      const tree = await page.accessibility.snapshot({ interestingOnly: false });
      const texts = [];
      const visit = (node) => {
        if (node.role === 'StaticText' || node.role === 'text') texts.push(node.name);
        (node.children ?? []).forEach(visit);
      };
      visit(tree);
      return texts.join('\n');
    };
    // Counts the changes to the screen's words from now on, in window.changes.
    const countChanges = (page) => page.evaluate(() => {
      window.changes = 0;
      new MutationObserver((list) => { window.changes += list.length; })
        .observe(document.getElementById('screen-text'), { childList: true, subtree: true, characterData: true });
    });
    const page = await site.open('notice', { speed: 1 });
    await waitFor(page, shows('Press Any Key To Continue'), 'page 1');
    await page.keyboard.press('x');
    await waitFor(page, shows('REFER TO OURSELVES AS'), 'page 2');
    await until(page, () => document.getElementById('screen-text').textContent.includes('QUILLON'), 'the name read');
    const words = await region(page);
    assert(words.includes('QUILLON') && words.includes('REFER TO OURSELVES AS'),
           `the accessibility tree reads:\n${words}`);
    // Over 3 s of blinking, six phases, the words do not change.
    await countChanges(page);
    const from = (await work(page)).phases;
    await until(page, (n) => window.consoleWork().phases >= n + 6, 'six blink phases', 6000, from);
    assert(await page.evaluate(() => window.changes) === 0, 'the screen\'s words changed with the blink');
    assert(await region(page) === words, 'the accessibility tree changed with the blink');
    await page.close();

    const velmor = await site.open('velmor', { speed: FAST });
    await toQuestion(velmor, 'typing');
    const before = await region(velmor);
    await countChanges(velmor);
    await velmor.keyboard.type('Will it');
    await waitFor(velmor, (s) => s.rows[1].startsWith('Will it'), 'the typed question');
    assert(await velmor.evaluate(() => window.changes) === 0, 'the live region changed as the question was typed');
    assert(await region(velmor) === before, 'the accessibility tree repeats the typing');
    // Enter: a new screen, read with the question once.
    await velmor.keyboard.press('Enter');
    await waitFor(velmor, shows('PLACE FINGERS'), 'the finger box');
    await until(velmor, () => document.getElementById('screen-text').textContent.includes('PLACE FINGERS'),
                'the finger box read');
    const after = await region(velmor);
    assert(after.includes('Will it') && after.includes('PLACE FINGERS'), `after Enter the tree reads:\n${after}`);
  },

  // The screen at many window sizes and device pixel ratios: a whole multiple
  // of 720x400 device pixels where it is at least three quarters as wide as
  // the largest size that fits, its pixels exactly the cells; elsewhere that
  // largest size, every font pixel as large as every other, its edges at
  // most a device pixel soft; never clipped; refitted on a resize and on a
  // change of the ratio; "Whole pixels only" and "Fill the window", one or
  // neither, remembered.
  async sizes(site) {
    const ratios = site.which === 'firefox' ? [1, 1.25, 1.5, 2] : [1, 1.25, 1.5, 1.75, 2, 3];
    const windows = [[1100, 1000], [375, 667], [1366, 768], [1280, 720], [1600, 720], [800, 600], [1920, 1080]];
    const report = [];
    for (const ratio of ratios) {
      const at = await openSite(site.which, { ratio });
      try {
        for (const program of ['velmor', 'notice']) {
          const page = await at.open(program, { size: { width: 1280, height: 720 } });
          const s = await waitFor(page, shows(program === 'velmor' ? 'PRESS ANY KEY' : 'Press Any Key'),
                                  `${program} at ${ratio}`);
          for (const [width, height] of windows) {
            const label = `${program}, ${width}x${height} at ${ratio}`;
            await at.resize(page, width, height);
            await nextFrames(page);
            const box = await screenBox(page);
            const { device, room } = box;
            const whole = (n) => Math.abs(n - Math.round(n)) < 0.02;
            assert(device.left >= room.left - 0.02 && device.right <= room.right + 0.02 &&
                   device.top >= room.top - 0.02 && device.bottom <= room.bottom + 0.02,
                   `${label}: the screen ${JSON.stringify(device)} is cut by its room ${JSON.stringify(room)}`);
            assert(whole(device.left) && whole(device.top), `${label}: not on whole device pixels`);
            const want = expectedFit(room);
            const size = `${Math.round(device.width)}x${Math.round(device.height)}`;
            assert(box.crisp === want.crisp && Math.abs(device.width - want.width) < 1.02 &&
                   Math.abs(device.height - want.height) < 1.02,
                   `${label}: ${device.width}x${device.height}${box.crisp ? ', whole' : ''}, not ` +
                   `${want.width}x${want.height}${want.crisp ? ', whole' : ''}`);
            const got = await expectDrawn(page, s, label);
            report.push(`${label}: ${size} of ${Math.floor(room.width)}x${Math.floor(room.height)}, ${drawnAs(got)}`);
          }
          expectScreen(await screen(page), program === 'velmor' ? velmorFixtures : noticeFixtures,
                       program === 'velmor' ? 'title' : 'page1');
          await page.close();
        }
      } finally {
        await at.close();
      }
    }
    console.log(report.join('\n'));

    // Whole pixels only: the largest whole multiple that fits, remembered;
    // Fill the window then turns it off, and the other way round.
    const page = await site.open('velmor', { size: { width: 1366, height: 768 } });
    await waitFor(page, shows('PRESS ANY KEY'), 'the title');
    const at1366 = await screenBox(page);
    assert(!at1366.crisp, 'at 1366x768 the screen is a whole multiple before Whole pixels only');
    await page.click('#whole');
    await nextFrames(page);
    const wholeOnly = await screenBox(page);
    assert(wholeOnly.crisp && Math.round(wholeOnly.device.width) === 720 * wholeFits(wholeOnly.room),
           `Whole pixels only: ${JSON.stringify(wholeOnly.device)} in ${JSON.stringify(wholeOnly.room)}`);
    await expectDrawn(page, await screen(page), 'Whole pixels only');
    assert(await focused(page) === KEYS, 'Whole pixels only took the keys from the screen');
    await page.reload();
    await waitFor(page, shows('PRESS ANY KEY'), 'the title after a reload');
    assert(await page.$eval('#whole', (e) => e.checked) && (await screenBox(page)).crisp,
           'Whole pixels only is not remembered');

    // Filling the window: as large as fits, and so again after a reload (in
    // a window where that is wider than the screen otherwise is).
    await site.resize(page, 1920, 1080);
    await page.click('#fill');
    await nextFrames(page);
    const filled = await screenBox(page);
    assert(!filled.crisp && Math.abs(filled.device.width - expectedFit(filled.room, true).width) < 1.02,
           `filling: ${JSON.stringify(filled.device)} in ${JSON.stringify(filled.room)}`);
    assert(!(await page.$eval('#whole', (e) => e.checked)), 'Fill the window left Whole pixels only on');
    await expectDrawn(page, await screen(page), 'filling the window');
    await page.reload();
    await waitFor(page, shows('PRESS ANY KEY'), 'the title after a reload');
    assert(await page.$eval('#fill', (e) => e.checked) && !(await page.$eval('#whole', (e) => e.checked)) &&
           !(await screenBox(page)).crisp, 'filling the window is not remembered, or Whole pixels only is back');
    await page.click('#whole');
    assert(!(await page.$eval('#fill', (e) => e.checked)), 'Whole pixels only left Fill the window on');
    await page.click('#whole');

    // A change of the device pixel ratio alone (a move to another screen) refits.
    if (site.which === 'chromium') {
      const session = await page.createCDPSession();
      await session.send('Emulation.setDeviceMetricsOverride',
                         { width: 0, height: 0, deviceScaleFactor: 2, mobile: false });
      await page.waitForFunction(() => devicePixelRatio === 2);
      await nextFrames(page);
      const box = await screenBox(page);
      const want = expectedFit(box.room);
      assert(Math.round(box.device.width) === want.width && box.crisp === want.crisp,
             `after the ratio became 2: ${box.device.width} device pixels wide, not ${want.width}`);
      await session.send('Emulation.clearDeviceMetricsOverride');
    }
  },

  // A phone, in Chromium's mobile emulation with touch, upright and on its
  // side at device pixel ratios 2 and 3: the screen as wide (upright) or as
  // tall (on its side) as the rule allows, one slim bar, the row of keys
  // between the screen and the soft keyboard, also once the keyboard has
  // shrunk the visual viewport, and the touch help; a whole turn of velmor
  // typed with inserted text and the row's keys, notice's pages and its
  // Break through the row, the focus in the screen's input throughout.
  async phone(site) {
    const report = [];
    for (const [width, height, ratio] of [[375, 667, 2], [375, 667, 3], [667, 375, 2], [667, 375, 3]]) {
      const label = `${width}x${height} at ${ratio}`;
      const upright = height > width;
      const phone = await openPhone(site, 'velmor', { width, height, ratio });
      const { page, session } = phone;
      await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), `${label}: the title`);
      let at = await phoneLayout(page);
      const box = await screenBox(page);
      const want = expectedFit(box.room);
      assert(at.touch, `${label}: not laid out for touch`);
      assert(box.crisp === want.crisp && Math.round(box.device.width) === want.width,
             `${label}: the screen is ${box.device.width} device pixels wide, not ${want.width}`);
      // The room is the window's whole width, and all its height but the bar's and the row's.
      assert(Math.abs(at.room.width - at.view.width) < 1 &&
             Math.abs(at.room.height - (at.view.height - at.bar.height - at.row.height)) < 1,
             `${label}: the screen's room is ${JSON.stringify(at.room)} of ${JSON.stringify(at.view)}`);
      const share = upright ? box.device.width / (width * ratio) : box.device.height / box.room.height;
      assert(share >= 0.75, `${label}: the screen is ${(100 * share).toFixed(0)} % of the ${upright ? 'width' : 'height'}`);
      assert(at.bar.height <= 40, `${label}: the bar is ${at.bar.height} px high`);
      assert(JSON.stringify(at.keys) === JSON.stringify(['Esc', 'Left', 'Right', 'Home', 'End', 'Ins', 'Del', 'Enter', 'Break']),
             `${label}: the row of keys is ${JSON.stringify(at.keys)}`);
      expectBetween(at, label);
      // The emulation shows a canvas exactly at a ratio of 2, not of 3 (pixels.mjs).
      const drawn = await expectDrawn(page, await screen(page), label, ratio === 2 ? { slack: 1 } : { canvas: true });
      report.push(`${label}: the screen ${Math.round(box.device.width)}x${Math.round(box.device.height)} device ` +
                  `pixels, ${(100 * share).toFixed(0)} % of the ${upright ? 'width' : 'height'}, ${drawnAs(drawn)}; ` +
                  `the bar ${at.bar.height} px, the row ${at.row.height} px`);
      // The help, behind Menu, says how to play by touch, and nothing of the mouse or Ctrl.
      assert(at.shownText.every((text) => !/mouse|Ctrl/.test(text)), `${label}: the page shows ${JSON.stringify(at.shownText)}`);
      await page.tap('#menu');
      const help = await page.$eval('#touch-help', (e) => (e.checkVisibility() ? e.textContent : null));
      assert(help?.includes('Tap the screen') && !/mouse|Ctrl/.test(help), `${label}: the help says ${JSON.stringify(help)}`);
      assert(await page.$eval('footer', (e) => e.checkVisibility() && e.closest('#choices') !== null),
             `${label}: the font's credit is not in the menu`);
      // A tap on the screen where the menu does not cover it, near its foot
      // (not so near the row that the browser takes it for a tap on a key).
      await page.touchscreen.tap(at.screen.left + at.screen.width / 2, at.screen.bottom - 40);
      assert(!(await page.$eval('#choices', (e) => e.checkVisibility())), `${label}: a tap on the screen left the menu open`);
      assert(await focused(page) === KEYS, `${label}: a tap on the screen did not give it the keys`);

      // The soft keyboard up: the browser shrinks the visual viewport (here
      // its reading, the one the page follows), and scrolls it.
      for (const [keyboard, scrolled] of [[upright ? 260 : 190, 0], [upright ? 260 : 190, 40], [0, 0]]) {
        await page.evaluate((viewHeight, top) => {
          const proto = Object.getPrototypeOf(visualViewport);
          Object.defineProperty(proto, 'height', { configurable: true, get: () => viewHeight });
          Object.defineProperty(proto, 'offsetTop', { configurable: true, get: () => top });
          visualViewport.dispatchEvent(new Event('resize'));
          visualViewport.dispatchEvent(new Event('scroll'));
        }, height - keyboard - scrolled, scrolled);
        await nextFrames(page);
        at = await phoneLayout(page);
        const seen = `${label}, a keyboard of ${keyboard} px, scrolled by ${scrolled}`;
        assert(Math.abs(at.row.bottom - (height - keyboard)) < 1 && at.bar.top >= scrolled - 1,
               `${seen}: the row ends at ${at.row.bottom}, the bar starts at ${at.bar.top}`);
        expectBetween(at, seen);
        const fitted = await screenBox(page);
        assert(Math.round(fitted.device.width) === expectedFit(fitted.room).width, `${seen}: the screen did not refit`);
        if (keyboard && !scrolled) report.push(`${seen}: the screen ${Math.round(fitted.css.width)}x${Math.round(fitted.css.height)} px`);
      }

      // A turn: the title's key and the question's editing from the row, the
      // words inserted as a phone keyboard inserts them, each row key the
      // bytes of its key, the focus never out of the input.
      const pressRow = rowPresser(phone, label);
      await pressRow('Enter');
      await waitFor(page, shows('ENTER YOUR QUESTION BELOW:'), `${label}: the question`);
      const question = (text) => (s) => s.rows[1].trimEnd() === text;
      const steps = [
        ['junk', null, 'junk'], [null, 'Escape', ''], ['Will it ran', null, 'Will it ran'],
        [null, 'ArrowLeft', null], [null, 'Insert', null], ['i', null, 'Will it rain'],
        [null, 'Home', null], [null, 'Delete', 'ill it rain'], ['W', null, 'Will it rain'],
        [null, 'End', null], ['?', null, 'Will it rain?'], [null, 'Home', null], [null, 'ArrowRight', null],
        [null, 'Insert', null], ['o', null, 'Woll it rain?'], [null, 'ArrowLeft', null], ['i', null, 'Will it rain?'],
      ];
      for (const [text, key, after] of steps) {
        if (text) await insert(session, text);
        else await pressRow(key);
        if (after !== null) await waitFor(page, question(after), `${label}: the question reading "${after}"`);
      }
      await pressRow('Enter');
      await waitFor(page, shows('Do you want to ask another question?'), `${label}: the verdict`, 10000);
      await insert(session, 'n');
      assert((await ended(page)) === 0, `${label}: velmor's exit status`);
      await phone.close();
    }

    // notice: its pages, an arrow's two pages, and Break, from the row.
    const phone = await openPhone(site, 'notice', { width: 375, height: 667, ratio: 2 });
    const pressRow = rowPresser(phone, 'notice');
    await waitFor(phone.page, shows('Press Any Key To Continue'), 'notice\'s page 1');
    await phone.page.tap('#screen');
    for (const [key, next] of [['Enter', 'REFER TO OURSELVES AS'], ['Escape', 'Press Any Key To End']]) {
      await pressRow(key);
      await waitFor(phone.page, shows(next), `notice after ${key}`);
    }
    await pressRow('Home', { ends: true });
    assert((await ended(phone.page)) === 0, 'notice\'s exit status');
    await phone.page.click('#again');
    await waitFor(phone.page, shows('Press Any Key To Continue'), 'notice\'s page 1 again');
    await phone.page.tap('#screen');
    await pressRow('ArrowLeft');
    await waitFor(phone.page, shows('Press Any Key To End'), 'notice two pages on after Left');
    await pressRow('Break', { ends: true });
    assert((await ended(phone.page)) === 255, 'notice broken off: its exit status');
    await phone.close();
    console.log(report.join('\n'));
  },

  // Fullscreen, in Chromium: the button enters and leaves it, the page
  // then fills the display, the screen refits each time, and the keys stay
  // with the screen; a double click on the screen is no way in (it selects
  // a word).
  async fullscreen(site) {
    const page = await site.open('velmor', { size: { width: 1280, height: 720 }, speed: FAST });
    await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title');
    const fitted = async (label) => {
      await nextFrames(page);
      const box = await screenBox(page);
      const want = expectedFit(box.room);
      const canvas = await page.$eval('#screen canvas', (c) => [c.width, c.height]);
      assert(Math.round(box.device.width) === want.width && Math.round(box.device.height) === want.height &&
             box.crisp === want.crisp && (want.crisp || (canvas[0] === want.width && canvas[1] === want.height)),
             `${label}: the screen ${JSON.stringify(box.device)}, a canvas of ${canvas}, in ${JSON.stringify(box.room)}`);
      assert(await focused(page) === KEYS, `${label}: the screen's input lost the keys`);
      return box;
    };
    const before = await fitted('before fullscreen');
    const cell = { x: before.css.x + before.css.width / 2, y: before.css.y + 4.5 * before.css.height / 25 };
    await page.mouse.click(cell.x, cell.y, { count: 2 });
    assert(await page.evaluate(() => document.fullscreenElement === null), 'a double click went fullscreen');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === document.documentElement);
    const full = await fitted('in fullscreen');
    // The page fills the display (headless Chromium's is 800x600), less the bar.
    const display = await page.evaluate(() => [screen.width, screen.height, innerWidth, innerHeight]);
    assert(Math.round(full.room.width) === display[0] && display[2] === display[0] && display[3] === display[1],
           `in fullscreen the room is ${JSON.stringify(full.room)}, the display and the window ${display}`);
    assert(await page.$eval('#fullscreen', (b) => b.getAttribute('aria-pressed')) === 'true', 'not pressed');
    await page.keyboard.press('x');
    await waitFor(page, shows('ENTER YOUR QUESTION BELOW:'), 'the question after a key in fullscreen');
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement === null);
    const after = await fitted('after fullscreen');
    assert(JSON.stringify(after.device) === JSON.stringify(before.device),
           `after fullscreen the screen is ${JSON.stringify(after.device)}, before ${JSON.stringify(before.device)}`);
    await page.keyboard.type('Will it');
    await waitFor(page, (s) => s.rows[1].startsWith('Will it'), 'the question typed after fullscreen');
    console.log(`1280x720: the screen ${before.device.width}x${before.device.height}, in fullscreen ` +
                `${full.device.width}x${full.device.height} of ${full.room.width}x${full.room.height}`);
  },

  // In a hidden tab the pauses keep their length, measured on the programs'
  // clock: a hidden tab's own timers would hold each back to a whole second,
  // ten seconds of the clock here, far past the slack a wait is allowed.
  async hidden(site) {
    const page = await site.open('velmor', { speed: FAST });
    await toFingerBox(page, 'a hidden turn');
    const other = await site.browser.newPage();
    await other.bringToFront();
    assert(await page.evaluate(() => document.visibilityState) === 'hidden', 'the tab is not hidden');
    await until(page, () => window.consoleScreen().rows.join('\n').includes('Do you want to ask'),
                'the verdict in the hidden tab', 30000);
    assert(await page.evaluate(() => document.visibilityState) === 'hidden', 'the tab came back into view');
    const times = await turnTimes(page);
    console.log(`a turn in a hidden tab: the finger box ${times.fingerBox} s, the glide ${times.glide} s ` +
                'on the programs\' clock');
    expectPauses(times, FAST, 'a hidden tab');
    await other.close();
  },

  // What is exact about a waiting page: the site's bytes and a visit's, and
  // the page's own work while a program waits for a key: no animation frame,
  // timer, canvas drawing or layout at all where nothing blinks, and on
  // notice's page 2 one timer and one drawing a blink phase, none between; in Chromium the page's main thread all but idle, and no layout
  // or style recalculation of the browser's own. (The whole browser's
  // processor use is measure.mjs's to report.)
  async idle(site) {
    const size = siteSize();
    console.log(`site: ${size.files.length} files, ${(size.bytes / 1000).toFixed(1)} kB gzip-compressed`);
    assert(size.bytes <= 250000, 'the site exceeds 250 kB');
    if (site.which === 'chromium') {
      for (const program of ['velmor', 'notice']) {
        const { first, reload } = await visitBytes(site, program);
        console.log(`a first visit to ${program}: ${first.files.length} requests, ${first.bytes} bytes on the wire`);
        assert(first.bytes <= 70000, `a first visit to ${program} takes ${first.bytes} bytes`);
        const fresh = reload.files.filter((f) => f.status !== 304 && f.status !== 'worker').map((f) => `${f.file} ${f.status}`);
        assert(fresh.length === 0, `a reload of ${program} fetched ${fresh.join(', ')}`);
      }
    }
    const waits = [
      // label, program, keys to reach it, what it shows, and how it answers a 'y'
      ['velmor\'s title', 'velmor', [], 'PRESS ANY KEY TO BEGIN', shows('ENTER YOUR QUESTION')],
      ['velmor\'s question (the cursor shown)', 'velmor', ['x'], 'ENTER YOUR QUESTION',
       (s) => s.rows[1].startsWith('y')],
      ['notice\'s page 1 (the cursor shown)', 'notice', [], 'Press Any Key To Continue',
       shows('REFER TO OURSELVES AS')],
    ];
    const faults = [];
    for (const [label, program, keys, text, answer] of waits) {
      const page = await site.open(program);
      await waitFor(page, shows(program === 'velmor' ? 'PRESS ANY KEY' : text), label);
      for (const key of keys) await page.keyboard.press(key);
      await waitFor(page, shows(text), label);
      await waitForKeyWait(page, label);
      await sleep(2500);  // past the input field's caret's rest, 2 s after the last key
      const before = await work(page);
      const said = [];
      if (site.which === 'chromium') {
        // The main thread over three seconds, less the answers to these
        // questions of ours: all but idle in the least busy of them (the
        // browser's own housekeeping comes in some).
        const metrics = await pageMetrics(page);
        const samples = [await metrics.read()];
        for (let i = 0; i < 3; ++i) {
          await sleep(1000);
          samples.push(await metrics.read());
        }
        await metrics.detach();
        const busy = (m) => m.TaskDuration - m.DevToolsCommandDuration;
        const shares = samples.slice(1).map((m, i) => (busy(m) - busy(samples[i])) / (m.Timestamp - samples[i].Timestamp));
        const least = Math.min(...shares);
        const m = (name) => samples.at(-1)[name] - samples[0][name];
        console.log(`${label}: the main thread ${shares.map((x) => (100 * x).toFixed(3)).join(', ')} % ` +
                    'in three seconds');
        if (least > 0.001) said.push(`the main thread at ${(100 * least).toFixed(2)} % at least`);
        if (m('LayoutCount') || m('RecalcStyleCount')) {
          said.push(`${m('LayoutCount')} layouts and ${m('RecalcStyleCount')} style recalculations`);
        }
        // The frames the browser makes for the page, from its trace, over 2 s:
        // none (a blinking text caret would make two a second).
        await page.tracing.start({ categories: ['disabled-by-default-devtools.timeline.frame'] });
        await sleep(2000);
        const trace = JSON.parse(Buffer.from(await page.tracing.stop()).toString());
        const frames = trace.traceEvents.filter((e) => e.name === 'BeginMainThreadFrame').length;
        if (frames > 0) said.push(`${frames} frames of the browser's`);
      } else {
        await sleep(5000);
      }
      const after = await work(page);
      // The positive sign: the program answers its next key.
      await page.keyboard.press('y');
      await waitFor(page, answer, `${label}: its answer`);
      said.push(...Object.entries(after).filter(([name, n]) => n !== before[name])
        .map(([name, n]) => `${n - before[name]} ${name}`));
      if (said.length > 0) faults.push(`${label}: ${said.join(', ')} in 5 s`);
      else console.log(`${label}: nothing done in 5 s`);
      await page.close();
    }
    // Notice's page 2, its name blinking: from one phase's showing to the
    // next, one drawing and the program's one timer, no more.
    const page = await site.open('notice');
    await waitFor(page, shows('Press Any Key To Continue'), 'page 1');
    await page.keyboard.press('x');
    await waitFor(page, shows('REFER TO OURSELVES AS'), 'page 2');
    await sleep(2500);
    const from = (await history(page)).length;
    await until(page, (n) => window.consoleHistory().length >= n + 5, 'five blink phases', 5000, from);
    const phases = (await history(page)).slice(from - 1, from + 5).map((h) => h.work);
    const between = phases.slice(1).map((w, i) => ['frames', 'timers', 'draws', 'layouts']
      .map((name) => w[name] - phases[i][name]).join('/'));
    console.log(`notice's page 2: frames/timers/draws/layouts between blink phases ${between.join(', ')}`);
    if (!between.every((each) => each === '0/1/1/0')) {
      faults.push(`notice's page 2: frames/timers/draws/layouts between blink phases ${between.join(', ')}, ` +
                  'not one timer and one drawing and no frame or layout');
    }
    assert(faults.length === 0, faults.join('\n'));
  },
};

// The failures of the `failures` case, each a file failed once (or the
// browser refusing something) and what the page must say; `recovers`:
// 'again' (Try again brings the title) or 'runs' (the program runs on);
// `firefox`: also run in Firefox.
const says = (text) => (said) => said === text;
const startsWith = (text) => (said) => said.startsWith(text);
const answer = (status) => (request) => request.respond({ status, contentType: 'text/plain', body: 'no\n' });
// A WebAssembly module that compiles but cannot be instantiated: it imports
// a function "zz" of module "a", which the program's module does not give.
const UNLINKABLE = Buffer.from([0x00, 0x61, 0x73, 0x6d, 0x01, 0x00, 0x00, 0x00, 0x01, 0x04, 0x01, 0x60,
                                0x00, 0x00, 0x02, 0x08, 0x01, 0x01, 0x61, 0x02, 0x7a, 0x7a, 0x00, 0x00]);
const FAILURES = [
  { label: 'the first module, load.js, answers 404', file: 'load.js', fail: answer(404), firefox: true,
    says: says('velmor could not be loaded: the server answered 404 for ./load.js.') },
  { label: 'the page, page.js, answers 404', file: 'page.js', fail: answer(404), firefox: true,
    says: says('velmor could not be loaded: the server answered 404 for ./page.js.') },
  { label: 'a module of the page, keyboard.js, answers 500', file: 'keyboard.js', fail: answer(500),
    says: says('velmor could not be loaded: the server answered 500 for ./keyboard.js.') },
  { label: 'the program\'s module, velmor.js, answers 404', file: 'velmor.js', fail: answer(404),
    says: says('velmor could not be loaded: the server answered 404 for ./velmor.js.') },
  { label: 'the WebAssembly, velmor.wasm, answers 404', file: 'velmor.wasm', fail: answer(404), firefox: true,
    says: says('velmor could not be loaded: the server answered 404 for ./velmor.wasm.') },
  { label: 'the font gets no answer', file: 'vga9x16.font', fail: (request) => request.abort('failed'),
    says: says('velmor could not be loaded: no answer came for ./vga9x16.font.') },
  { label: 'the font is no font', file: 'vga9x16.font',
    fail: (request) => request.respond({ status: 200, body: 'no font' }),
    says: startsWith('velmor could not be loaded: ./vga9x16.font could not be read (the font holds 7 bytes') },
  { label: 'the WebAssembly does not compile', file: 'velmor.wasm',
    fail: (request) => request.respond({ status: 200, contentType: 'application/wasm', body: 'no wasm' }),
    says: startsWith('velmor could not be loaded: ./velmor.wasm could not be compiled (CompileError') },
  { label: 'the WebAssembly cannot be instantiated', file: 'velmor.wasm',
    fail: (request) => request.respond({ status: 200, contentType: 'application/wasm', body: UNLINKABLE }),
    says: startsWith('velmor could not be started: ./velmor.wasm could not be instantiated (LinkError') },
  { label: 'the program aborts', file: 'velmor.js',
    fail: async (request) => {
      const glue = readFileSync(join(SITE, 'velmor.js'), 'utf8');
      const body = glue.replace(/function _quillon_show\([^)]*\){/, (start) => `${start}abort("a test's abort");`);
      assert(body !== glue, 'the program\'s module has no _quillon_show to abort in');
      await request.respond({ status: 200, contentType: 'text/javascript', body });
    },
    says: startsWith('velmor stopped: ./velmor.wasm aborted (a test\'s abort') },
  { label: 'the style sheet answers 404: the page works on', file: 'page.css', fail: answer(404),
    recovers: 'runs', says: says('the server answered 404 for ./page.css: the page is shown without its style.') },
  { label: 'storage throws: the page works on', recovers: 'runs', firefox: true,
    prepare: () => Object.defineProperty(window, 'localStorage', {
      get() { throw new DOMException('the test refuses storage', 'SecurityError'); } }),
    says: says('This browser keeps nothing for this page (the test refuses storage): ' +
               'Fill the window, Whole pixels only and Sound hold for this visit.') },
  { label: 'no worker starts: the page\'s own timers keep the pauses', recovers: 'runs',
    prepare: () => { window.Worker = function Worker() { throw new Error('the test refuses workers'); }; },
    says: says('The programs\' timer could not start in a worker (the test refuses workers): ' +
               'their pauses may run long while this tab is hidden.') },
  { label: 'the worker fails once started: its timers go on in the page', recovers: 'runs',
    prepare: () => {
      const Real = window.Worker;
      window.Worker = function Worker(url) {
        const worker = new Real(url);
        setTimeout(() => worker.onerror({ message: 'the test stops the worker' }), 300);
        return worker;
      };
    },
    says: says('The programs\' timer could not start in a worker (the test stops the worker): ' +
               'their pauses may run long while this tab is hidden.') },
];

await runCase(cases, which, browserName, (names) =>
  `node web_test.mjs {${names}} {chromium,firefox} VELMOR_FIXTURES NOTICE_FIXTURES`);
