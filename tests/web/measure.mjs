// The web edition's figures, measured and reported, never checked: what a
// first visit costs on the wire, the time to the first screen, the main
// thread's cost of a glide step, and the whole browser's processor use while
// a program waits, beside a reference measured once per round.
//   node tests/web/measure.mjs [--brief] [SITE_FOLDER]
// --brief, as CI runs it: fewer visits and rounds, and shorter idle windows.
// (after scripts/web.sh and tests/web/build_site.sh); docs/performance.md
// reports what it prints.
import { SITE, idleShares, mainThreadMs, openSite, shows, siteSize, sleep, timeToScreen, toFingerBox,
         visitBytes, waitFor } from './browser.mjs';

const brief = process.argv[2] === '--brief';
const folder = process.argv[brief ? 3 : 2] ?? SITE;
const VISITS = brief ? 3 : 10;  // cold visits to the title
const ROUNDS = brief ? 1 : 5;  // of the glide step beside its references
const IDLE_ROUNDS = brief ? 1 : 2;
const IDLE_MS = brief ? 5000 : 10000;  // each window of the idle use
const percent = (share) => `${(100 * share).toFixed(2)} %`;
const kB = (bytes) => `${(bytes / 1000).toFixed(1)} kB`;
const median = (values) => [...values].sort((a, b) => a - b)[values.length >> 1];
const spread = (values, unit, digits = 0) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${median(values).toFixed(digits)} ${unit} ` +
         `(${sorted[0].toFixed(digits)} to ${sorted.at(-1).toFixed(digits)})`;
};

// The files as built, each on its own and gzip-compressed.
console.log(`the site, ${folder}:`);
const size = siteSize(folder);
for (const file of size.files) console.log(`  ${file.name}: ${file.bytes} bytes, ${file.gzip} gzip`);
console.log(`  all files: ${kB(size.bytes)} gzip-compressed`);

const chromium = await openSite('chromium', { folder });
try {
  // A first visit and a reload, as Chromium counts the bytes on the wire.
  for (const program of ['velmor', 'notice']) {
    const { first, reload } = await visitBytes(chromium, program);
    console.log(`a first visit to ${program}: ${first.files.length} requests, ${kB(first.bytes)} on the wire`);
    for (const f of first.files) console.log(`  ${f.file}: ${f.status}, ${f.bytes} bytes`);
    const fresh = reload.files.filter((f) => f.status !== 304 && f.status !== 'worker').map((f) => `${f.file} ${f.status}`);
    console.log(`a reload of ${program}: ${reload.files.length} requests, ${kB(reload.bytes)}, ` +
                (fresh.length ? `not 304: ${fresh.join(', ')}` : 'every one 304'));
  }

  // From navigation to the first screen, each in a fresh context (a cold cache).
  await timeToScreen(chromium, 'velmor');  // the browser's own start, no part of the page's
  for (const [label, kbits] of [['localhost', 0], ['400 kbit/s', 400]]) {
    // A visit that times out is counted and told, not measured: these are
    // figures to report, and a loaded machine can stall one.
    const times = [];
    let timedOut = 0;
    for (let i = 0; i < VISITS; ++i) {
      try {
        times.push(await timeToScreen(chromium, 'velmor', { kbits }));
      } catch (error) {
        if (error.name !== 'TimeoutError') throw error;
        ++timedOut;
      }
    }
    console.log(`chromium: velmor's title, ${label}, ${VISITS} cold visits: ` +
                (times.length ? spread(times, 'ms') : 'none measured') +
                (timedOut ? `; ${timedOut} timed out` : ''));
  }

  // A glide step's cost to the page's main thread, beside two pages that
  // change what they show once a second: a 4x4 pixel square, and a region
  // of a 720x400 canvas shown at twice its size (what drawing the screen
  // costs the browser at the least); all over 6 s, six changes each.
  const references = {
    'a bare frame change': 'data:text/html,<div id=s style="width:4px;height:4px"></div><script>' +
      'setInterval(() => s.style.background = s.style.background ? "" : "white", 1000)</script>',
    'a bare change of a canvas': 'data:text/html,<canvas id=c width=720 height=400 ' +
      'style="width:1440px;height:800px;image-rendering:pixelated"></canvas><script>' +
      'const x = c.getContext("2d", { alpha: false }); const image = x.createImageData(720, 400);' +
      'const words = new Uint32Array(image.data.buffer); let on = 0; setInterval(() => {' +
      'words.fill((on ^= 1) ? 0xffffffff : 0xff000000); x.putImageData(image, 0, 0, 100, 100, 180, 96);' +
      '}, 1000)</script>',
  };
  // The glide in a window where a whole multiple fits (the canvas enlarged
  // by the browser) and in one between multiples (the page's own scaling).
  const windows = { 'a whole multiple': { width: 800, height: 600 }, 'between multiples': { width: 1000, height: 640 } };
  const costs = Object.fromEntries(Object.keys(references).map((k) => [k, []]));
  for (let round = 0; round < ROUNDS; ++round) {
    for (const [label, url] of Object.entries(references)) {
      const reference = await chromium.browser.newPage();
      await reference.goto(url);
      await sleep(1500);
      costs[label].push(await mainThreadMs(reference, 6000) / 6);
      await reference.close();
    }
    for (const [where, size] of Object.entries(windows)) {
      const page = await chromium.open('velmor', { plain: true, size });
      await toFingerBox(page, `velmor, ${where}`);
      const shown = await page.$eval('#screen canvas', (c) => `${c.width}x${c.height}`);
      await waitFor(page, (s) => !shows('PLACE FINGERS')(s), 'the glide', 10000);
      await sleep(500);
      const label = `a glide step, ${where} (${size.width}x${size.height}, canvas ${shown})`;
      (costs[label] ??= []).push(await mainThreadMs(page, 6000) / 6);
      await page.close();
    }
  }
  const bare = costs['a bare frame change'];
  for (const [label, values] of Object.entries(costs)) {
    console.log(`chromium: ${label} costs the main thread ${spread(values, 'ms', 2)}, ` +
                `${spread(values.map((v, i) => v / bare[i]), 'times a bare frame change', 2)}`);
  }
} finally {
  await chromium.close();
}

// Waiting for a key: the whole browser's processor use over 10 s (5 s when brief), from 3 s
// after the last key, beside about:blank measured once in each round.
const waits = [
  ['velmor, the title', 'velmor', [], 'PRESS ANY KEY TO BEGIN'],
  ['velmor, the question entry (cursor shown)', 'velmor', ['x'], 'ENTER YOUR QUESTION'],
  ['notice, page 1 (cursor shown)', 'notice', [], 'Press Any Key To Continue'],
  ['notice, page 2 (one word blinking)', 'notice', ['x'], 'REFER TO OURSELVES AS'],
];
for (const which of ['chromium', 'firefox']) {
  const site = await openSite(which, { folder });
  try {
    await sleep(3000);  // the browser's own work after its start
    for (let round = 1; round <= IDLE_ROUNDS; ++round) {
      const blank = await site.browser.newPage();
      await sleep(3000);
      const reference = await idleShares(site, blank, IDLE_MS);
      await blank.close();
      console.log(`${which}, round ${round}: about:blank, ${IDLE_MS / 1000} s: ` +
                  `the whole browser ${percent(reference.browser)}`);
      for (const [label, program, keys, text] of waits) {
        const page = await site.open(program, { plain: true });
        await waitFor(page, shows(program === 'velmor' ? 'PRESS ANY KEY' : 'Press Any Key'), label);
        for (const key of keys) await page.keyboard.press(key);
        await waitFor(page, shows(text), label);
        await sleep(3000);  // past the input field's caret's rest
        const idle = await idleShares(site, page, IDLE_MS);
        console.log(`${which}, round ${round}: ${label}, ${IDLE_MS / 1000} s: ` +
                    `the whole browser ${percent(idle.browser)}` +
                    (idle.tasks === undefined ? '' : `, the page's main thread ${percent(idle.tasks)}`));
        await page.close();
      }
    }
  } finally {
    await site.close();
  }
}
