// The web edition in headless browsers, Chromium and Firefox: a local server
// over the built site, a page per program, and the page's screen read back
// in the form of the screen fixture files, so that both compare cell by cell.
import { accessSync, constants, existsSync, readFileSync, readdirSync } from 'node:fs';
import { createRequire } from 'node:module';
import { delimiter, dirname, join } from 'node:path';
import { fileURLToPath } from 'node:url';
import { gzipSync } from 'node:zlib';

export const SKIP = 77;  // ctest counts this exit status as skipped
export const ROOT = join(dirname(fileURLToPath(import.meta.url)), '..', '..');
export const SITE = join(ROOT, 'build-web', 'site');
export const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

export function skip(reason) {
  console.log(`skipped: ${reason}`);
  process.exit(SKIP);
}

// The browsers: the environment variable that names one, else the program
// looked for on PATH, the package that brings it, and the oldest version
// these tests have run with under their browser driver (puppeteer-core
// 24.43): Debian 12's own, before its security updates.
const BROWSERS = {
  chromium: { variable: 'CHROMIUM', program: 'chromium', package: 'chromium', oldest: 150 },
  firefox: { variable: 'FIREFOX', program: 'firefox-esr', package: 'firefox-esr', oldest: 140 },
};
const DRIVER = 'puppeteer-core 24.43';

// A browser too old for the driver shows as a skipped test that says which
// version it needs: by the version it reports, or by a command of the
// driver's that it does not know (`unknown`, the driver's message).
function tooOld(which, version, unknown = null) {
  const known = BROWSERS[which];
  const why = unknown ? `does not know a command of the tests' browser driver (${DRIVER}: ${unknown})`
    : `is too old for the tests' browser driver (${DRIVER})`;
  skip(`${known.program} ${version} ${why}: it needs ${known.program} ${known.oldest} or later, ` +
       'newer where it lacks a command');
}
const unknownCommand = (error) => /unknown command|UnsupportedOperation/.test(String(error?.message));

function findProgram(name) {
  for (const folder of (process.env.PATH ?? '').split(delimiter)) {
    const candidate = join(folder, name);
    try {
      accessSync(candidate, constants.X_OK);
      return candidate;
    } catch {
      // not there, or not a program: the next folder
    }
  }
  return null;
}

// Starts the server and `which` browser, its window `width` x `height` CSS
// pixels at the device pixel ratio `ratio` (the browser's own scale factor,
// not an emulation), or ends the test as skipped without them.
export async function openSite(which = 'chromium',
                               { ratio = 1, width = 1000, height = 640, folder = SITE } = {}) {
  const known = BROWSERS[which];
  const executable = process.env[known.variable] || findProgram(known.program);
  if (!executable) skip(`${known.program} is not installed (apt-get install ${known.package})`);
  let puppeteer;
  try {
    const entry = createRequire(join(ROOT, 'web', 'package.json')).resolve('puppeteer-core');
    puppeteer = (await import(entry)).default;
  } catch {
    skip('the test modules are missing (tests/web/build_site.sh installs them)');
  }
  if (!existsSync(join(folder, 'index.html'))) skip('the site is not built (scripts/web.sh)');
  const { serve } = await import(join(ROOT, 'web', 'serve.mjs'));
  const server = await serve(folder, 0);
  // What the server answered, request by request: {file, status}.
  const served = [];
  server.on('request', (request, response) => response.on('finish', () =>
    served.push({ file: request.url.replace(/^\/|\?.*$/g, '') || 'index.html', status: response.statusCode })));
  const options = which === 'firefox' ? {
    browser: 'firefox', executablePath: executable, headless: true, defaultViewport: null,
    args: [`--width=${width}`, `--height=${height}`],
    extraPrefsFirefox: { 'layout.css.devPixelsPerPx': String(ratio) },
  } : {
    executablePath: executable, headless: true, defaultViewport: null,
    // A hidden tab's timers held back as in the browser people use.
    ignoreDefaultArgs: ['--disable-background-timer-throttling', '--disable-renderer-backgrounding',
                        '--disable-backgrounding-occluded-windows'],
    // No traffic but to the local server: the background services stay off.
    args: ['--disable-gpu', '--disable-quic', '--no-first-run', '--disable-background-networking',
           '--disable-component-update', '--disable-sync', `--force-device-scale-factor=${ratio}`,
           `--window-size=${width},${height}`,
           ...(process.getuid?.() === 0 ? ['--no-sandbox'] : [])],
  };
  let browser;
  try {
    browser = await puppeteer.launch(options);
  } catch (error) {
    server.close();
    if (unknownCommand(error)) tooOld(which, 'here', error.message.split('\n')[0]);
    throw error;
  }
  const version = (await browser.version()).replace(/^[^/]*\//, '');  // "firefox/140.12.0esr"
  if (parseInt(version, 10) < known.oldest) {
    await browser.close();
    server.close();
    tooOld(which, version);
  }
  const base = `http://127.0.0.1:${server.address().port}/`;
  const site = {
    which,
    version,
    browser,
    base,
    served,
    // The page of `program`; opened for tests (the page's test hooks) unless
    // `plain`, its programs' clock `speed` times as fast.
    url: (program, { plain = false, speed = 1 } = {}) => {
      const query = [program === 'notice' ? 'program=notice' : '', plain ? '' : 'test',
                     speed === 1 ? '' : `speed=${speed}`].filter(Boolean).join('&');
      return base + (query ? `?${query}` : '');
    },
    // A page showing `program` in a window of `size` CSS pixels, its errors
    // failing the test; `prepare(page)` runs before it is loaded.
    async open(program, { size = { width, height }, speed = 1, plain = false, prepare = null } = {}) {
      const page = await newPage(browser);
      await site.resize(page, size.width, size.height);
      if (prepare) await prepare(page);
      await page.goto(site.url(program, { speed, plain }));
      return page;
    },
    // Makes the page's viewport `w` x `h` CSS pixels: Chromium's window is
    // resized (its viewport is the window less a fixed frame), Firefox's
    // viewport set by WebDriver BiDi's own command (puppeteer's setViewport
    // also sets a screen orientation, which firefox-esr 140 does not know).
    async resize(page, w, h) {
      if (which === 'firefox') {
        return page.mainFrame().browsingContext.setViewport({ viewport: { width: w, height: h } });
      }
      const session = await page.createCDPSession();
      const { windowId } = await session.send('Browser.getWindowForTarget');
      const inner = await page.evaluate(() => [innerWidth, innerHeight]);
      const { bounds } = await session.send('Browser.getWindowBounds', { windowId });
      await session.send('Browser.setWindowBounds', { windowId, bounds: {
        width: w + bounds.width - inner[0], height: h + bounds.height - inner[1] } });
      await session.detach();
    },
    // A reading of the browser's processor time, and the seconds of it since one.
    cpuReading: () => treeTicks(browser.process().pid),
    cpuSince: (reading) => cpuSince(browser.process().pid, reading),
    async close() {
      await browser.close();
      server.close();
    },
  };
  return site;
}

// Runs the case `name` of `cases` (each a function of the site) in
// `which` browser and says it passed; a browser that does not know a
// command of the driver shows as a skipped test, too old for it. With no
// such case or browser, `usage(names)` says how to call the test.
export async function runCase(cases, name, which, usage) {
  if (!cases[name] || !Object.hasOwn(BROWSERS, which)) {
    console.error(`usage: ${usage(Object.keys(cases).join(','))}`);
    process.exit(2);
  }
  const site = await openSite(which);
  try {
    await cases[name](site);
    console.log('passed');
  } catch (error) {
    if (unknownCommand(error)) {
      await site.close();
      tooOld(which, site.version, error.message.split('\n')[0]);
    }
    throw error;
  } finally {
    await site.close();
  }
}

// A new page in `browser` whose errors fail the test.
export async function newPage(browser) {
  const page = await browser.newPage();
  page.on('pageerror', (error) => {
    console.error(`the page failed: ${error.message}`);
    process.exit(1);
  });
  return page;
}

// Processor time (user and system), in clock ticks, of a process and each
// of its descendants, by process id, from /proc.
function treeTicks(root) {
  const processes = [];
  for (const name of readdirSync('/proc')) {
    if (!/^\d+$/.test(name)) continue;
    try {
      const stat = readFileSync(`/proc/${name}/stat`, 'latin1');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      processes.push({ pid: Number(name), parent: Number(fields[1]),
                       ticks: Number(fields[11]) + Number(fields[12]) });
    } catch {
      // gone meanwhile
    }
  }
  const tree = new Map([[root, 0]]);
  for (let grown = true; grown;) {
    grown = false;
    for (const p of processes) {
      if (!tree.has(p.pid) && tree.has(p.parent)) {
        tree.set(p.pid, 0);
        grown = true;
      }
    }
  }
  for (const p of processes) if (tree.has(p.pid)) tree.set(p.pid, p.ticks);
  return tree;
}

// Seconds of processor time the browser's processes take from `before` (a
// reading of treeTicks) to now; a process that ended meanwhile counts for nothing.
function cpuSince(root, before) {
  let ticks = 0;
  for (const [pid, now] of treeTicks(root)) ticks += now - (before.get(pid) ?? 0);
  return ticks / 100;  // clock ticks a second, as Linux reports them
}

// Presses a key or a combination such as 'Control+Backslash'.
export async function press(page, keys) {
  const parts = keys.split('+');
  for (const key of parts.slice(0, -1)) await page.keyboard.down(key);
  await page.keyboard.press(parts.at(-1));
  for (const key of parts.slice(0, -1).reverse()) await page.keyboard.up(key);
}

// `check(...args)` run in the page; null while the page is loading anew
// (its context gone with a reload).
export async function ask(page, check, ...args) {
  try {
    return await page.evaluate(check, ...args);
  } catch (error) {
    if (/context was destroyed|navigat|Cannot find context/i.test(error.message)) return null;
    throw error;
  }
}

// The page's screen, or null before the page has started.
export const screen = (page) => ask(page, () => (window.consoleScreen ? window.consoleScreen() : null));

// Waits until `predicate(screen)` holds and the screen has stopped changing.
export async function waitFor(page, predicate, what, timeout = 10000) {
  const end = Date.now() + timeout;
  let last = null;
  for (;;) {
    const now = await screen(page);
    const holds = now !== null && predicate(now);
    if (holds && JSON.stringify(now) === JSON.stringify(last)) return now;
    if (Date.now() > end) {
      throw new Error(`timed out waiting for ${what}; the page shows:\n${now?.rows.join('\n')}`);
    }
    last = holds ? now : null;
    await sleep(40);
  }
}

export const shows = (text) => (s) => s.rows.join('\n').includes(text);

// From velmor's title, a key, to its question screen.
export async function toQuestion(page, label) {
  await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), `${label}: the title`);
  await page.keyboard.press('x');
  await waitFor(page, shows('ENTER YOUR QUESTION BELOW:'), `${label}: the question screen`);
}

// From velmor's title, a question asked, to the finger box: its screen.
export async function toFingerBox(page, label) {
  await toQuestion(page, label);
  await page.keyboard.type('Will it rain?');
  await page.keyboard.press('Enter');
  return waitFor(page, shows('PLACE FINGERS'), `${label}: the finger box`);
}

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

// The page shows the fixture `name`: glyph, foreground, background and
// blink of every cell (the page reports a blinking cell's glyph whatever the
// blink's phase).
export function expectScreen(s, folder, name) {
  const want = readFixture(folder, name);
  const got = asFixture(s);
  const faults = ['text', 'foreground', 'background', 'blink'].flatMap((layer) => [...Array(25).keys()]
    .filter((row) => got[layer][row] !== (want[layer][row] ?? ''))
    .map((row) => `${layer} row ${row + 1}:\n  want ${JSON.stringify(want[layer][row])}\n` +
                  `  got  ${JSON.stringify(got[layer][row])}`));
  if (faults.length > 0) throw new Error(`${name} differs:\n${faults.join('\n')}`);
  console.log(`${name}: as the fixture`);
}

// The page's test hooks (a page opened for tests, web/site/testing.js).
export const work = (page) => page.evaluate(() => window.consoleWork());
export const history = (page) => page.evaluate(() => window.consoleHistory());
export const inputs = (page) => page.evaluate(() => window.consoleInput());

// Waits until `check()` (run in the page) gives a true value, and returns
// it; asked from here, so that the page runs no timer or frame of ours.
export async function until(page, check, what, timeout = 10000, ...args) {
  const end = Date.now() + timeout;
  for (;;) {
    const value = await ask(page, check, ...args);
    if (value) return value;
    if (Date.now() > end) throw new Error(`timed out waiting for ${what}`);
    await sleep(20);
  }
}

// Waits until the program waits for a key (for input alone, no timeout):
// the sign that it has done all it does before the next key.
export const waitForKeyWait = (page, what, timeout = 10000) =>
  until(page, () => window.consoleWaiting() === 'key', `${what} to wait for a key`, timeout);

// When the program first showed a screen for which `predicate(rows)` holds,
// after `after`, on the programs' clock (ms), or null.
export async function shownAt(page, predicate, after = -Infinity) {
  const shown = (await history(page)).find((h) => h.at > after && predicate(h.rows));
  return shown ? shown.at : null;
}
export const rowsShow = (text) => (rows) => rows.join('\n').includes(text);

// The size of the site in `folder` as a browser fetches it, each file
// gzip-compressed: each file's {name, bytes, gzip} in order of name, and the gzip
// bytes of all.
export function siteSize(folder = SITE) {
  const files = readdirSync(folder).sort().map((name) => {
    const bytes = readFileSync(join(folder, name));
    return { name, bytes: bytes.length, gzip: gzipSync(bytes, { level: 9 }).length };
  });
  return { files, bytes: files.reduce((sum, f) => sum + f.gzip, 0) };
}

// A page that sees the site as a first visit does, in a browser context of
// its own: nothing cached and no worker of the site's that would answer
// from its own copies (the pages before registered one), so that every
// request reaches the server, or the test that stands in for it. Closing
// its context (page.browserContext()) ends it.
export async function firstVisit(site) {
  const context = await site.browser.createBrowserContext();
  return context.newPage();
}

// Waits until the page has marked the frame that first showed its
// program's screen, and says when that was, in ms: `since` navigation and
// `at`, since the epoch.
export async function firstScreenAt(page) {
  const shown = await page.waitForFunction(() => {
    const mark = performance.getEntriesByName('first-screen')[0];
    return mark && { since: mark.startTime, at: performance.timeOrigin + mark.startTime };
  }, { polling: 50 });
  return shown.jsonValue();
}

// Milliseconds from navigation to the frame that first showed the program's
// screen, on a first visit: an empty cache. In Chromium the network can be
// held to `kbits` kilobits a second.
export async function timeToScreen(site, program, { kbits = 0 } = {}) {
  const page = await firstVisit(site);
  if (kbits) {
    const rate = (kbits * 1000) / 8;  // bytes a second
    await page.emulateNetworkConditions({ download: rate, upload: rate, latency: 0 });
  }
  try {
    await page.goto(site.url(program, { plain: true }));
    return (await firstScreenAt(page)).since;
  } finally {
    await page.browserContext().close();
  }
}

// Processor use over `ms` of waiting, each as a share of one core: the whole
// browser (every process), and in Chromium, from its own counters, the
// page's main thread (TaskDuration, what its developer tools show as the
// page's use).
export async function idleShares(site, page, ms) {
  const metrics = site.which === 'chromium' ? await pageMetrics(page) : null;
  const before = { cpu: site.cpuReading(), at: Date.now(), page: await metrics?.read() };
  await sleep(ms);
  const after = { cpu: site.cpuSince(before.cpu), at: Date.now(), page: await metrics?.read() };
  const shares = { browser: after.cpu / ((after.at - before.at) / 1000) };
  if (metrics) {
    shares.tasks = (after.page.TaskDuration - before.page.TaskDuration) /
                   (after.page.Timestamp - before.page.Timestamp);
    await metrics.detach();
  }
  return shares;
}

// Chromium's counters of a page (CDP's Performance domain): `read()` gives
// them by name (TaskDuration, Timestamp, LayoutCount...) as they stand.
export async function pageMetrics(page) {
  const session = await page.createCDPSession();
  await session.send('Performance.enable');
  return {
    async read() {
      const { metrics } = await session.send('Performance.getMetrics');
      return Object.fromEntries(metrics.map((m) => [m.name, m.value]));
    },
    detach: () => session.detach(),
  };
}

// A first visit to `program` and then a reload, in Chromium, as its
// developer tools count them: each response's bytes on the wire, headers
// included (CDP's encodedDataLength), with its status as the server gave it
// (Chromium reports a fetch revalidated as 200).
export async function visitBytes(site, program) {
  const page = await firstVisit(site);
  const session = await page.createCDPSession();
  let requests = new Map();
  // Only what goes over the network: no data: or blob: URL of the page's.
  session.on('Network.requestWillBeSent', ({ requestId, request }) => {
    if (!request.url.startsWith('http')) return;
    requests.set(requestId, { url: request.url, status: 0, bytes: 0, done: false });
  });
  session.on('Network.responseReceived', ({ requestId, response }) => {
    const entry = requests.get(requestId);
    // What the site's worker answered from its own copies never reached the server.
    if (entry) entry.status = response.fromServiceWorker ? 'worker' : response.status;
  });
  const finished = ({ requestId, encodedDataLength = 0 }) => {
    const entry = requests.get(requestId);
    if (entry) Object.assign(entry, { bytes: encodedDataLength, done: true });
  };
  session.on('Network.loadingFinished', finished);
  session.on('Network.loadingFailed', finished);
  await session.send('Network.enable');
  const visit = async (go) => {
    requests = new Map();
    const from = site.served.length;
    await go();
    await firstScreenAt(page);
    // The page's last requests, after its first screen: offline.js, which
    // names the manifest, and the icon, which the browser then fetches again
    // (it fetches neither the manifest nor the touch icon unasked); and
    // every request seen to its end.
    await until(page, () => {
      const entries = performance.getEntriesByType('resource');
      const named = entries.find((entry) => entry.name.endsWith('/offline.js'));
      return named && entries.some((entry) => entry.name.endsWith('/favicon.svg') && entry.startTime > named.startTime);
    }, `${program}: the icon fetched once offline.js has named the manifest`);
    for (const end = Date.now() + 10000; [...requests.values()].some((r) => !r.done);) {
      if (Date.now() > end) throw new Error(`timed out waiting for ${program}'s requests to end`);
      await sleep(20);
    }
    const statuses = site.served.slice(from);
    const files = [...requests.values()].map((r) => {
      const file = new URL(r.url).pathname.slice(1) || 'index.html';
      const server = statuses.find((s) => s.file === file)?.status;
      return { ...r, file, status: r.status === 'worker' ? 'worker' : server ?? r.status };
    });
    return { files, bytes: files.reduce((sum, f) => sum + f.bytes, 0) };
  };
  const first = await visit(() => page.goto(site.url(program, { plain: true })));
  const reload = await visit(() => page.reload());
  await page.browserContext().close();
  return { first, reload };
}

// The page's main thread (Chromium's TaskDuration) over `ms`, in milliseconds.
export async function mainThreadMs(page, ms) {
  const metrics = await pageMetrics(page);
  const before = await metrics.read();
  await sleep(ms);
  const after = await metrics.read();
  await metrics.detach();
  return 1000 * (after.TaskDuration - before.TaskDuration);
}
