// The site installable and kept for a visit with no network, and the bell's
// sound, in headless Chromium (and the update in Firefox as well):
//   node offline_test.mjs CASE [BROWSER]
// CASE: install (the manifest and icons, what a first visit fetches and
// when, a turn and notice's pages with no network, a visit once the server
// is back, on the project's server); update (a new version on the server
// while the old one is kept: never a mix of the two, online or not, on a
// static server of the test's own that sends no validators); bell (the beep,
// the Sound switch and its memory, the gentler cue for reduced motion).
// "No network" is the server gone: its port refuses every connection.
import { execFileSync } from 'node:child_process';
import { appendFileSync, cpSync, mkdtempSync, readFileSync, rmSync, statSync } from 'node:fs';
import { readFile } from 'node:fs/promises';
import { createServer } from 'node:http';
import { tmpdir } from 'node:os';
import { extname, join } from 'node:path';
import { ROOT, SITE, firstScreenAt, newPage, runCase, screen, shows, sleep, toFingerBox, toQuestion,
         waitFor } from './browser.mjs';
import { readPng } from './png.mjs';

const [which, browserName = 'chromium'] = process.argv.slice(2);

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

const { serve } = await import(join(ROOT, 'web', 'serve.mjs'));
const TYPES = { '.html': 'text/html', '.js': 'text/javascript', '.css': 'text/css',
                '.wasm': 'application/wasm', '.png': 'image/png', '.svg': 'image/svg+xml',
                '.txt': 'text/plain', '.webmanifest': 'application/manifest+json' };

// A static server of the test's own: each file with its type and length and
// nothing else, no ETag, no Last-Modified, no Cache-Control; the files named
// in `slow` ({file: ms}) come that much later.
function plainServer(folder, slow = {}) {
  return (port) => new Promise((done, fail) => {
    const server = createServer(async (request, response) => {
      const path = decodeURIComponent(new URL(request.url, 'http://localhost').pathname);
      await sleep(slow[path.slice(1)] ?? 0);
      try {
        const body = await readFile(join(folder, path.endsWith('/') ? `${path}index.html` : path));
        response.writeHead(200, { 'Content-Type': TYPES[extname(path) || '.html'] ?? 'application/octet-stream',
                                  'Content-Length': body.length });
        response.end(body);
      } catch {
        response.writeHead(404, { 'Content-Length': 0 });
        response.end();
      }
    });
    server.once('error', fail);
    server.listen(port, '127.0.0.1', () => done(server));
  });
}

// A server that can be taken down (its port then refuses connections) and
// brought up again on the same port, the same origin; it logs each answer:
// the path, when it was asked for (ms since the epoch), the status and the
// bytes sent for it, headers and body (one answer at a time goes on a
// connection).
class Served {
  constructor(start) {
    this.start = start;
    this.log = [];
    this.port = 0;
  }

  async up() {
    this.server = await this.start(this.port);
    this.port = this.server.address().port;
    this.base = `http://127.0.0.1:${this.port}/`;
    this.server.on('request', (request, response) => {
      const entry = { path: new URL(request.url, this.base).pathname.slice(1) || 'index.html', at: Date.now() };
      const sent = request.socket.bytesWritten;
      this.log.push(entry);
      response.on('finish', () => {
        entry.status = response.statusCode;
        entry.bytes = request.socket.bytesWritten - sent;
      });
    });
    return this;
  }

  async down() {
    const closed = new Promise((done) => this.server.close(done));
    this.server.closeAllConnections();
    await closed;
  }

  since(at) {
    return this.log.filter((entry) => entry.at >= at);
  }
}

const bytes = (entries) => entries.reduce((sum, entry) => sum + (entry.bytes ?? 0), 0);
const kB = (n) => `${(n / 1000).toFixed(1)} kB`;

// The version a built site's worker keeps, as offline.py wrote it.
const versionOf = (folder) =>
  JSON.parse(/^const SITE = (.*);$/m.exec(readFileSync(join(folder, 'service-worker.js'), 'utf8'))[1]);

// Waits until the worker keeping `version` is active and its cache complete:
// the cache, and no worker installed but the active one.
async function kept(page, version) {
  await page.waitForFunction(async (version) => {
    const registration = await navigator.serviceWorker.getRegistration();
    const name = (await caches.keys()).find((key) => key.endsWith(` ${version}`));
    return registration?.active?.state === 'activated' && !registration.installing &&
      !registration.waiting && name !== undefined &&
      (await caches.match(`${registration.scope}.index`, { cacheName: name })) !== undefined;
  }, { timeout: 30000, polling: 200 }, version);
}

// The size of the body of each file the page loaded, its navigation
// included, by file name; and whether its worker answered for each.
const loaded = (page) => page.evaluate(() =>
  [...performance.getEntriesByType('navigation'), ...performance.getEntriesByType('resource')]
    .map((entry) => ({ file: new URL(entry.name).pathname.split('/').pop() || 'index.html',
                       size: entry.decodedBodySize, worker: entry.workerStart > 0 })));

// A turn as far as the glide's first step: the title, the question, the
// finger box, and five seconds later the finger box gone and the planchette
// box drawn in its first place.
async function turnToGlide(page, label) {
  await toFingerBox(page, label);
  await waitFor(page, (s) => !shows('PLACE FINGERS')(s) && s.rows.slice(5).some((row) => row.includes('┌')),
                `${label}: the glide's first step`, 10000);
  console.log(`${label}: a turn as far as the glide's first step`);
}

// notice's three pages, a key each, to its end.
async function noticePages(page, label) {
  for (const text of ['Press Any Key To Continue', 'REFER TO OURSELVES AS', 'Press Any Key To End']) {
    await waitFor(page, shows(text), `${label}: "${text}"`);
    await page.keyboard.press('x');
  }
  await page.waitForFunction(() => window.consoleScreen().status === 0, { timeout: 10000 });
  console.log(`${label}: the three pages to the end`);
}

const OTHER = ['notice.js', 'notice.wasm'];
const LATE = ['service-worker.js', 'offline.js', 'manifest.webmanifest', 'icon-192.png', 'icon-512.png', ...OTHER];

const cases = {
  // On the project's server (web/serve.mjs, as scripts/web.sh --serve runs it).
  async install(site) {
    const served = await new Served((port) => serve(SITE, port)).up();
    const page = await newPage(site.browser);
    const start = Date.now();
    await page.goto(served.base);
    const shown = (await firstScreenAt(page)).at;
    await kept(page, versionOf(SITE).version);
    // The first screen costs what it did without the worker: nothing of the
    // worker, the manifest or the other program comes before it, and only
    // after it the worker fetches the other program, and nothing the page
    // has already fetched.
    const before = served.log.filter((entry) => entry.at <= shown);
    const after = served.since(start).filter((entry) => entry.at > shown);
    const early = before.filter((entry) => LATE.includes(entry.path));
    assert(early.length === 0, `before the first screen: ${early.map((entry) => entry.path)}`);
    for (const file of OTHER) {
      const fetched = after.filter((entry) => entry.path === file && entry.status === 200);
      assert(fetched.length === 1, `${file} was fetched ${fetched.length} times after the first screen`);
      // At the page's word, not at the end of the worker's own wait for it (10 s).
      assert(fetched[0].at - shown < 5000, `${file} came ${fetched[0].at - shown} ms after the first screen`);
    }
    const twice = before.filter((entry) => after.some((later) => later.path === entry.path && later.status === 200));
    assert(twice.length === 0, `fetched again after the first screen: ${twice.map((entry) => entry.path)}`);
    console.log(`a first visit: ${before.length} files, ${kB(bytes(before))} before the first screen; ` +
                `${after.length} requests, ${kB(bytes(after))} after it (the worker, the manifest, ` +
                'the other program)');

    // Installable: the manifest as Chromium reads it, with no error, and its icons.
    const session = await page.createCDPSession();
    const manifest = await session.send('Page.getAppManifest');
    assert(manifest.url.endsWith('/manifest.webmanifest') && manifest.errors.length === 0,
           `the manifest: ${JSON.stringify(manifest).slice(0, 400)}`);
    const { installabilityErrors } = await session.send('Page.getInstallabilityErrors');
    assert(installabilityErrors.length === 0, `not installable: ${JSON.stringify(installabilityErrors)}`);
    const data = JSON.parse(manifest.data);
    assert(data.display === 'standalone' && data.name && data.theme_color && data.background_color,
           `the manifest says ${manifest.data}`);
    const icons = await page.evaluate(async (icons) => Promise.all(icons.map(async (icon) => {
      const image = await createImageBitmap(await (await fetch(icon.src)).blob());
      const canvas = new OffscreenCanvas(image.width, image.height);
      const context = canvas.getContext('2d');
      context.drawImage(image, 0, 0);
      const pixels = context.getImageData(0, 0, image.width, image.height).data;
      const colours = new Set();
      for (let i = 0; i < pixels.length; i += 4) colours.add((pixels[i] << 16) | (pixels[i + 1] << 8) | pixels[i + 2]);
      return { sizes: icon.sizes, type: icon.type, width: image.width, height: image.height, colours: [...colours] };
    })), data.icons);
    for (const size of [192, 512]) {
      const icon = icons.find((i) => i.width === size);
      // The glyphs' red on black, and nothing between: whole pixels of the font.
      assert(icon && icon.height === size && icon.type === 'image/png' &&
             JSON.stringify(icon.colours.sort()) === JSON.stringify([0x000000, 0xaa0000]),
             `the icon at ${size}: ${JSON.stringify(icon)}`);
    }
    await session.detach();

    // No network: the page reloads and plays from what the worker keeps.
    await served.down();
    await page.reload();
    await turnToGlide(page, 'velmor with no network');
    for (const file of ['index.html', 'load.js', 'page.js', 'velmor.js', 'velmor.wasm', 'vga9x16.font']) {
      const entry = (await loaded(page)).find((e) => e.file === file);
      assert(entry?.worker && entry.size === statSync(join(SITE, file)).size,
             `with no network, ${file}: ${JSON.stringify(entry)}`);
    }
    await page.goto(`${served.base}?program=notice`);
    await noticePages(page, 'notice with no network');
    await page.goto(`${served.base}LICENSE-font.txt`);
    assert((await page.evaluate(() => document.body.textContent)).includes('VileR'),
           'the font\'s licence is not there with no network');

    // The server back: a visit asks it only for the version (the worker's
    // script); every file comes from the worker's cache.
    await served.up();
    const back = Date.now();
    await page.goto(served.base);
    await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title once the server is back');
    // The page's last requests, once its first screen is up: its manifest and icon.
    await page.waitForFunction(() => ['manifest.webmanifest', 'icon-192.png'].every((file) =>
      performance.getEntriesByType('resource').some((entry) => entry.name.endsWith(`/${file}`))),
                               { timeout: 10000 });
    const asked = served.since(back);
    const files = asked.filter((entry) => entry.path in versionOf(SITE).files);
    assert(files.length === 0, `a visit with the site kept fetched ${files.map((entry) => entry.path)}`);
    console.log(`a later visit: ${asked.length} requests (the worker's script), ${kB(bytes(asked))}`);
    await served.down();
  },

  // A copy of the site on the test's own server, which sends no validators;
  // then a new version of several files: the page, its style, its first
  // module, both programs' code and WebAssembly.
  async update(site) {
    const folder = mkdtempSync(join(tmpdir(), 'quillon-site-'));
    try {
      cpSync(SITE, folder, { recursive: true });
      const slow = {};
      const served = await new Served(plainServer(folder, slow)).up();
      const page = await newPage(site.browser);
      await page.goto(served.base);
      await firstScreenAt(page);
      const old = versionOf(folder);
      await kept(page, old.version);

      const CHANGED = ['index.html', 'page.css', 'load.js', 'velmor.js', 'velmor.wasm', 'notice.js', 'notice.wasm'];
      const oldSizes = Object.fromEntries(CHANGED.map((file) => [file, statSync(join(folder, file)).size]));
      newVersion(folder);
      const fresh = versionOf(folder);
      assert(fresh.version !== old.version, 'a new version has the old one\'s name');
      const newSizes = Object.fromEntries(CHANGED.map((file) => [file, statSync(join(folder, file)).size]));
      // Which version each changed file the page loaded is of, and what its
      // page, style and first module say of themselves.
      const versions = async () => {
        const seen = new Set();
        for (const entry of await loaded(page)) {
          if (!CHANGED.includes(entry.file)) continue;
          // Firefox gives no size for what a worker answers: there the marks alone tell.
          if (entry.size === 0 && site.which === 'firefox') continue;
          const size = entry.size;
          seen.add(size === oldSizes[entry.file] ? 'old' : size === newSizes[entry.file] ? 'new' : `${entry.file}?${size}`);
        }
        const marks = await page.evaluate(async () => [
          document.querySelector('meta[name=site-mark]')?.content ?? 'old',
          getComputedStyle(document.documentElement).getPropertyValue('--site-mark').trim() || 'old',
          (await import(new URL('load.js', location.href).href)).siteMark ?? 'old']);
        return [...new Set([...seen, ...marks])];
      };
      const expectAll = async (want, label) => {
        const got = await versions();
        assert(JSON.stringify(got) === JSON.stringify([want]), `${label}: the page has files of ${got}`);
        console.log(`${label}: every file of the ${want} version`);
      };

      // The new version is on the server, and there is no network: the old, whole.
      await served.down();
      await page.reload();
      await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title with no network');
      await expectAll('old', 'a new version on the server, with no network');

      // The network back: the next visit has the new version, whole, and its
      // first screen still comes before the other program's files, even where
      // the browser installs the new worker while the page is loading (its
      // WebAssembly comes late here, well after the page's load event).
      await served.up();
      const back = Date.now();
      slow['velmor.wasm'] = 3000;
      await page.reload();
      const shown = (await firstScreenAt(page)).at;
      delete slow['velmor.wasm'];
      await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title of the new version');
      await expectAll('new', 'the next visit');
      const early = served.since(back).filter((entry) => entry.at <= shown && OTHER.includes(entry.path));
      assert(early.length === 0, `the new version's ${early.map((entry) => entry.path)} came before the first screen`);
      await kept(page, fresh.version);
      // The new worker began at the page's word, not at the end of its own wait for it (10 s).
      const other = served.since(back).find((entry) => entry.path === 'notice.wasm' && entry.status === 200);
      assert(other && other.at - shown < 5000, `the new notice.wasm came ${other?.at - shown} ms after the first screen`);

      // And with no network again, the new version, whole, plays.
      await served.down();
      await page.reload();
      await turnToGlide(page, 'the new version with no network');
      await expectAll('new', 'the new version with no network');
      await page.goto(`${served.base}?program=notice`);
      await waitFor(page, shows('Press Any Key To Continue'), 'notice of the new version with no network');
      await expectAll('new', 'notice of the new version with no network');

      // Once no open page has used it for a while, the old version's cache
      // is deleted, at the next visit: nothing for the visitor to clear.
      await sleep(10500);
      await page.reload();
      await waitFor(page, shows('Press Any Key To Continue'), 'notice once more');
      const names = await page.waitForFunction(async (old) => {
        const keys = await caches.keys();
        return !keys.some((key) => key.endsWith(` ${old}`)) && keys;
      }, { timeout: 5000, polling: 100 }, old.version).then((handle) => handle.jsonValue());
      assert(names.length === 2 && names.some((name) => name.endsWith(` ${fresh.version}`)),
             `the caches kept: ${names}`);
      console.log(`the old version's cache deleted; kept: ${names.join(', ')}`);

      // A version that comes while a page is open, found by the browser's
      // check (here the page's own): its worker begins at once, at the word
      // of the page whose first screen is up.
      await served.up();
      await page.reload();
      await firstScreenAt(page);
      newVersion(folder, 'newest');
      const asked = Date.now();
      await page.evaluate(async () => { (await navigator.serviceWorker.getRegistration()).update(); });
      await kept(page, versionOf(folder).version);
      const newest = served.since(asked).find((entry) => entry.path === 'notice.wasm' && entry.status === 200);
      assert(newest && newest.at - asked < 5000, `the newest notice.wasm came ${newest?.at - asked} ms after the check`);
      await served.down();
    } finally {
      rmSync(folder, { recursive: true, force: true });
    }
  },

  bell,
};

// A new version of the site in `folder`: a mark added to its page, style and
// first module, a byte to each program's code and a custom section to each
// program's WebAssembly (which leaves it valid), the worker's version written
// again as the build writes it.
function newVersion(folder, mark = 'new') {
  appendFileSync(join(folder, 'index.html'), `<meta name="site-mark" content="${mark}">\n`);
  appendFileSync(join(folder, 'page.css'), `:root { --site-mark: ${mark}; }\n`);
  appendFileSync(join(folder, 'load.js'), `export const siteMark = '${mark}';\n`);
  for (const program of ['velmor', 'notice']) {
    appendFileSync(join(folder, `${program}.js`), '\n');
    // A custom section (id 0) of 5 bytes: the name "mark" (4 bytes, after its length) and no more.
    appendFileSync(join(folder, `${program}.wasm`), Buffer.from([0, 5, 4, ...Buffer.from('mark')]));
  }
  execFileSync('python3', [join(ROOT, 'web', 'tools', 'offline.py'), folder], { stdio: 'inherit' });
}

// ---- The bell.

// Records each audio context the page makes and each tone it starts: its
// type, frequency, start and stop in the context's time.
function listenToAudio() {
  const heard = { contexts: [], tones: [] };
  window.heard = heard;
  const Original = window.AudioContext;
  window.AudioContext = class extends Original {
    constructor(...args) {
      super(...args);
      heard.contexts.push(this);
    }
  };
  const { start, stop } = OscillatorNode.prototype;
  OscillatorNode.prototype.start = function started(when = 0) {
    this.heard = { type: this.type, frequency: this.frequency.value, start: when };
    heard.tones.push(this.heard);
    return start.call(this, when);
  };
  OscillatorNode.prototype.stop = function stopped(when = 0) {
    this.heard.stop = when;
    return stop.call(this, when);
  };
  // Counts the flashes: each time the screen takes the bell's class.
  heard.flashes = 0;
  addEventListener('DOMContentLoaded', () => {
    const box = document.getElementById('screen');
    new MutationObserver(() => { heard.flashes += box.classList.contains('bell'); })
      .observe(box, { attributes: true, attributeFilter: ['class'] });
  });
}

const heard = (page) => page.evaluate(() => ({
  contexts: window.heard.contexts.map((context) => context.state),
  tones: window.heard.tones, flashes: window.heard.flashes,
}));

// Types velmor's question to its 255 characters, then one more: the bell.
// Returns what was heard once the flash has shown.
async function ringBell(page, label) {
  const flashes = (await heard(page)).flashes;
  await page.keyboard.type('x'.repeat(256 - (await screen(page)).rows[1].trimEnd().length));
  await page.waitForFunction((n) => window.heard.flashes > n, { timeout: 5000 }, flashes);
  await page.waitForFunction(() => !document.getElementById('screen').classList.contains('bell'));
  await page.keyboard.press('Escape');  // the entry erased, for the next bell
  await waitFor(page, (s) => s.rows[1].trim() === '', `${label}: the entry erased`);
  return heard(page);
}

async function bell(site) {
  const page = await newPage(site.browser);
  await page.evaluateOnNewDocument(listenToAudio);
  await page.goto(site.base);
  await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title');
  assert((await heard(page)).contexts.length === 0, 'an audio context before the first key');
  await toQuestion(page, 'the beep');
  let got = await ringBell(page, 'the beep');
  // One square wave near 900 Hz, an eighth of a second or so, and the
  // context at rest once it has sounded.
  assert(got.tones.length === 1, `${got.tones.length} tones for one bell`);
  const [tone] = got.tones;
  const length = tone.stop - tone.start;
  assert(tone.type === 'square' && tone.frequency >= 800 && tone.frequency <= 900 && length >= 0.05 && length <= 0.3,
         `the beep: ${JSON.stringify(tone)}`);
  console.log(`the beep: a ${tone.type} wave at ${tone.frequency} Hz for ${length.toFixed(3)} s`);
  await page.waitForFunction(() => window.heard.contexts[0].state === 'suspended', { timeout: 5000 });
  got = await ringBell(page, 'a second beep');
  assert(got.tones.length === 2 && got.contexts.length === 1, `a second bell: ${JSON.stringify(got)}`);

  // Sound off: the bell only flashes; the keys are on the screen again.
  await page.click('#sound');
  assert(await page.evaluate(() => document.activeElement.id === 'keys'), 'the switch kept the keys');
  got = await ringBell(page, 'Sound off');
  assert(got.tones.length === 2, 'a beep with Sound off');
  // Remembered: after a reload it is still off, and no audio context is made.
  await page.reload();
  await toQuestion(page, 'Sound off, reloaded');
  assert(!(await page.$eval('#sound', (box) => box.checked)), 'Sound off is not remembered');
  got = await ringBell(page, 'Sound off, reloaded');
  assert(got.tones.length === 0 && got.contexts.length === 0, `Sound off after a reload: ${JSON.stringify(got)}`);
  // On again: it beeps.
  await page.click('#sound');
  got = await ringBell(page, 'Sound on again');
  assert(got.tones.length === 1, 'no beep once Sound is on again');
  await page.close();

  // Where storage is refused, the page plays and the switch holds for the visit.
  const refused = await newPage(site.browser);
  await refused.evaluateOnNewDocument(() => {
    Object.defineProperty(window, 'localStorage', { get() { throw new DOMException('refused', 'SecurityError'); } });
  });
  await refused.evaluateOnNewDocument(listenToAudio);
  await refused.goto(site.base);
  await toQuestion(refused, 'storage refused');
  assert(await refused.$eval('#sound', (box) => box.checked), 'Sound is off where storage is refused');
  await refused.click('#sound');
  got = await ringBell(refused, 'storage refused, Sound off');
  assert(got.tones.length === 0, 'a beep with Sound off where storage is refused');
  await refused.close();

  // The flash, held at its start: reversed; under reduced motion the screen
  // stays as it is but for a ring at its edge.
  for (const motion of ['no-preference', 'reduce']) {
    const shown = await newPage(site.browser);
    await shown.emulateMediaFeatures([{ name: 'prefers-reduced-motion', value: motion }]);
    await shown.evaluateOnNewDocument(listenToAudio);
    await shown.goto(site.base);
    await toQuestion(shown, motion);
    await shown.keyboard.type('x'.repeat(255));
    await waitFor(shown, (s) => s.rows[4].trimEnd().length === 15, `${motion}: the full entry`);
    const box = await shown.$eval('#screen', (e) => {
      const r = e.getBoundingClientRect();
      return { x: r.x, y: r.y, width: r.width, height: r.height };
    });
    const still = readPng(Buffer.from(await shown.screenshot({ clip: box })));
    await shown.evaluate(() => {
      const screenBox = document.getElementById('screen');
      new MutationObserver(() => {
        for (const animation of screenBox.getAnimations()) {
          animation.pause();
          animation.currentTime = 0;
        }
      }).observe(screenBox, { attributes: true, attributeFilter: ['class'] });
    });
    await shown.keyboard.type('x');
    await shown.waitForFunction(() => document.getElementById('screen').getAnimations().some((a) => a.playState === 'paused'));
    const flash = readPng(Buffer.from(await shown.screenshot({ clip: box })));
    // Pixels that differ, inside (a tenth of the screen in from each edge) and at the edge.
    let inside = 0;
    let edge = 0;
    for (let y = 0; y < still.height; ++y) {
      for (let x = 0; x < still.width; ++x) {
        if (still.rgb(x, y) === flash.rgb(x, y)) continue;
        const inner = x > still.width / 10 && x < still.width * 0.9 && y > still.height / 10 && y < still.height * 0.9;
        if (inner) ++inside;
        else ++edge;
      }
    }
    console.log(`the flash (${motion}): ${inside} pixels inside the screen changed, ${edge} at its edge`);
    if (motion === 'reduce') assert(inside === 0 && edge > 0, `reduced motion: ${inside} inside, ${edge} at the edge`);
    else assert(inside > still.width * still.height / 2, `the flash reversed only ${inside} pixels inside`);
    await shown.close();
  }
}

await runCase(cases, which, browserName, (names) => `node offline_test.mjs {${names}} [chromium|firefox]`);
process.exit(0);  // the test's own servers close with it
