// The web edition in headless Chromium: a local server over the built site,
// a page per program, and the page's screen read back in the form of the
// screen fixture files, so that both compare cell by cell.
import { accessSync, constants, existsSync, readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { delimiter, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

export const SKIP = 77;  // ctest counts this exit status as skipped
export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const SITE = join(ROOT, 'build-web', 'site');

export function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(SKIP);
}

// The browser to drive: $CHROMIUM, else chromium on PATH.
function findChromium() {
  if (process.env.CHROMIUM) return process.env.CHROMIUM;
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(folder, 'chromium');
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {}
  }
  return null;
}

// Starts the server and the browser, or ends the test as skipped without them.
export async function openSite() {
  const chromium = findChromium();
  if (!chromium) skip('chromium is not installed (apt-get install chromium)');
  let driver;
  try {
    driver = createRequire(join(ROOT, 'web', 'package.json'))('playwright-core');
  } catch {
    skip('the node modules are missing (scripts/web.sh installs them)');
  }
  if (!existsSync(join(SITE, 'index.html'))) skip('the site is not built (scripts/web.sh)');
  const { serve } = await import(join(ROOT, 'web', 'serve.mjs'));
  const server = await serve(SITE, 0);
  const browser = await driver.chromium.launch({
    executablePath: chromium,
    // No traffic but to the local server: the background services stay off.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync'],
  });
  const base = `http://127.0.0.1:${server.address().port}/`;
  return {
    browser,
    base,
    // A page showing `program`, its errors failing the test.
    async open(program, viewport = { width: 1000, height: 640 }) {
      const page = await browser.newPage({ viewport });
      page.on('pageerror', (error) => { throw error; });
      await page.goto(base + (program === 'notice' ? '?program=notice' : ''));
      return page;
    },
    async close() {
      await browser.close();
      server.close();
    },
  };
}

export const screen = (page) => page.evaluate(() => window.consoleScreen());

// Waits until `predicate(screen)` holds and the screen has stopped changing.
export async function waitFor(page, predicate, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let last = null;
  for (;;) {
    const now = await screen(page);
    if (predicate(now) && JSON.stringify(now) === JSON.stringify(last)) return now;
    if (Date.now() > end) {
      throw new Error(`timed out waiting for ${what}; the page shows:\n${now.rows.join('\n')}`);
    }
    last = predicate(now) ? now : null;
    await new Promise((done) => setTimeout(done, 40));
  }
}

export const shows = (text) => (s) => s.rows.join('\n').includes(text);

const BLANKS = new Set([' ', '\u00a0']);
// A colour number as one hex digit; '?' where the cell shows none of the palette.
const hex = (n) => (n === null || n === undefined ? '?' : n.toString(16));
const trimDots = (row) => row.replace(/\.+$/, '');

// A screen as the fixture files hold it: the text rows, trailing blanks
// removed, and the three colour layers, trailing dots removed.
export function asFixture(s) {
  const text = s.rows.map((row) => row.replace(/ +$/, ''));
  const layer = (cell) => s.rows.map((row, r) => trimDots([...row].map((glyph, c) =>
    cell(glyph, s.attrs[r][c])).join('')));
  return {
    text,
    foreground: layer((glyph, a) => (BLANKS.has(glyph) ? '.' : hex(a.fg))),
    background: layer((glyph, a) => (a.bg === 0 ? '.' : hex(a.bg))),
    blink: layer((glyph, a) => (a.blink ? '*' : '.')),
  };
}

// NAME.txt: 25 rows of text; NAME.colours: a header line, then 25 rows, for
// each of the foreground, background and blink layers.
export function readFixture(folder, name) {
  const rows = (file) => readFileSync(join(folder, file), 'utf8').split('\n');
  const text = rows(`${name}.txt`).slice(0, 25);
  const colours = rows(`${name}.colours`);
  const fixture = { text };
  ['foreground', 'background', 'blink'].forEach((layer, i) => {
    const header = colours[i * 26];
    if (!header || !header.includes(layer)) {
      throw new Error(`${name}.colours: line ${i * 26 + 1} should head the ${layer} layer`);
    }
    fixture[layer] = colours.slice(i * 26 + 1, i * 26 + 26).map(trimDots);
  });
  return fixture;
}

// A fixture as the page shows it while the program waits: the program blinks
// cells itself, so each cell marked blinking shows steady, with its glyph, or
// (`hidden`) as a blank in its background.
function whileWaiting(fixture, hidden) {
  const out = { text: [], foreground: [], background: fixture.background, blink: [] };
  for (let row = 0; row < 25; ++row) {
    const blink = (fixture.blink[row] ?? '').padEnd(80, '.');
    const text = [...(fixture.text[row] ?? '').padEnd(80, ' ')];
    const fg = [...(fixture.foreground[row] ?? '').padEnd(80, '.')];
    [...blink].forEach((mark, c) => {
      if (mark === '*' && hidden) [text[c], fg[c]] = [' ', '.'];
    });
    out.text.push(text.join('').replace(/ +$/, ''));
    out.foreground.push(trimDots(fg.join('')));
    out.blink.push(trimDots(blink.replaceAll('*', '.')));
  }
  return out;
}

// The page shows the fixture `name`, glyph, foreground, background and blink
// of every cell. While the program waits its blinking cells show in one phase
// of its own blink; once it has `ended`, with the blink attribute.
export function expectScreen(s, folder, name, { ended = false } = {}) {
  const fixture = readFixture(folder, name);
  const got = asFixture(s);
  const phases = ended ? [fixture] : [whileWaiting(fixture, false), whileWaiting(fixture, true)];
  const layers = ['text', 'foreground', 'background', 'blink'];
  const faultsAgainst = (want) => layers.flatMap((layer) => [...Array(25).keys()]
    .filter((row) => got[layer][row] !== (want[layer][row] ?? ''))
    .map((row) => `${layer} row ${row + 1}:\n  want ${JSON.stringify(want[layer][row])}\n` +
                  `  got  ${JSON.stringify(got[layer][row])}`));
  if (phases.some((want) => faultsAgainst(want).length === 0)) {
    console.log(`${name}: as the fixture`);
    return;
  }
  // Held against the phase its text shows, else the glyphs' phase.
  const want = phases.find((p) => p.text.every((row, r) => row === got.text[r])) ?? phases[0];
  throw new Error(`${name} differs:\n${faultsAgainst(want).join('\n')}`);
}

// The site's size as a browser fetches it, each file gzip-compressed.
export function siteSize() {
  const files = readdirSync(SITE);
  return { files: files.length,
           bytes: files.reduce((sum, f) => sum + gzipSync(readFileSync(join(SITE, f)), { level: 9 }).length, 0) };
}

// Milliseconds from navigation to the first frame that shows `text`, in a page of its own.
export async function timeToScreen(site, program, text) {
  const context = await site.browser.newContext({ viewport: { width: 1000, height: 640 } });
  const page = await context.newPage();
  await page.goto(site.base + (program === 'notice' ? '?program=notice' : ''),
                  { waitUntil: 'commit' });
  const shown = await page.waitForFunction((wanted) => {
    const s = window.consoleScreen && window.consoleScreen();
    return s && s.rows.join('\n').includes(wanted) && performance.now();
  }, text, { polling: 'raf' });
  const ms = await shown.jsonValue();
  await context.close();
  return ms;
}

// Chromium's own counters for a page over `ms` of waiting, each as a share of
// one core: TaskDuration, the main thread's time on tasks (what the browser's
// developer tools show as the page's processor use), and ProcessTime, the
// processor time of the page's whole process, all its threads.
export async function idleShares(page, ms) {
  const session = await page.context().newCDPSession(page);
  await session.send('Performance.enable');
  const read = async () => Object.fromEntries(
    (await session.send('Performance.getMetrics')).metrics.map((m) => [m.name, m.value]));
  const before = await read();
  await new Promise((done) => setTimeout(done, ms));
  const after = await read();
  const share = (name) => (after[name] - before[name]) / (after.Timestamp - before.Timestamp);
  return { tasks: share('TaskDuration'), process: share('ProcessTime') };
}
