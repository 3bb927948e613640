// The web edition's figures, measured and reported, never checked: what a
// first visit costs on the wire, the time to the first screen, the main
// thread's cost of a glide step, and the whole browser's processor use while
// a program waits, beside a reference measured once per round.
//   node tests/web/measure.mjs [--brief] [SITE_FOLDER]
// (after scripts/web.sh and tests/web/build_site.sh); docs/performance.md
// reports what it prints. --brief: the site's size and a first visit's
// bytes alone.
import { readFileSync, readdirSync } from 'node:fs';
import { join } from 'node:path';
import { gzipSync } from 'node:zlib';

import { SITE, idleShares, mainThreadMs, openSite, shows, sleep, timeToScreen, visitBytes,
         waitFor } from './browser.mjs';

const brief = process.argv.includes('--brief');
const folder = process.argv.slice(2).find((a) => a !== '--brief') ?? SITE;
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
let all = 0;
for (const file of readdirSync(folder).sort()) {
  const bytes = readFileSync(join(folder, file));
  const packed = gzipSync(bytes, { level: 9 }).length;
  all += packed;
  console.log(`  ${file}: ${bytes.length} bytes, ${packed} gzip`);
}
console.log(`  all files: ${kB(all)} gzip-compressed`);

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

  if (brief) {
    await chromium.close();
    process.exit(0);
  }

  // From navigation to the first screen, each in a fresh context (a cold cache).
  await timeToScreen(chromium, 'velmor');  // the browser's own start, no part of the page's
  for (const [label, kbits] of [['localhost', 0], ['400 kbit/s', 400]]) {
    const times = [];
    for (let i = 0; i < 10; ++i) times.push(await timeToScreen(chromium, 'velmor', { kbits }));
    console.log(`chromium: velmor's title, ${label}, 10 cold visits: ${spread(times, 'ms')}`);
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
  const costs = { 'a glide step': [], ...Object.fromEntries(Object.keys(references).map((k) => [k, []])) };
  for (let round = 0; round < 5; ++round) {
    for (const [label, url] of Object.entries(references)) {
      const reference = await chromium.browser.newPage();
      await reference.goto(url);
      await sleep(1500);
      costs[label].push((await mainThreadMs(reference, 6000)).task / 6);
      await reference.close();
    }
    const page = await chromium.open('velmor', { plain: true });
    await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title');
    await page.keyboard.press('x');
    await waitFor(page, shows('ENTER YOUR QUESTION'), 'the question screen');
    await page.keyboard.type('Will it rain?');
    await page.keyboard.press('Enter');
    await waitFor(page, shows('PLACE FINGERS'), 'the finger box');
    await waitFor(page, (s) => !shows('PLACE FINGERS')(s), 'the glide', 10000);
    await sleep(500);
    costs['a glide step'].push((await mainThreadMs(page, 6000)).task / 6);
    await page.close();
  }
  const bare = costs['a bare frame change'];
  for (const [label, values] of Object.entries(costs)) {
    console.log(`chromium: ${label} costs the main thread ${spread(values, 'ms', 2)}, ` +
                `${spread(values.map((v, i) => v / bare[i]), 'times a bare frame change', 2)}`);
  }
} finally {
  await chromium.close();
}

// Waiting for a key: the whole browser's processor use over 10 s, from 3 s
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
    for (let round = 1; round <= 2; ++round) {
      const blank = await site.browser.newPage();
      await sleep(3000);
      const reference = await idleShares(site, blank, 10000);
      await blank.close();
      console.log(`${which}, round ${round}: about:blank, 10 s: the whole browser ${percent(reference.browser)}`);
      for (const [label, program, keys, text] of waits) {
        const page = await site.open(program, { plain: true });
        await waitFor(page, shows(program === 'velmor' ? 'PRESS ANY KEY' : 'Press Any Key'), label);
        for (const key of keys) await page.keyboard.press(key);
        await waitFor(page, shows(text), label);
        await sleep(3000);  // past the input field's caret's rest
        const idle = await idleShares(site, page, 10000);
        console.log(`${which}, round ${round}: ${label}, 10 s: the whole browser ${percent(idle.browser)}` +
                    (idle.tasks === undefined ? '' : `, the page's main thread ${percent(idle.tasks)}`));
        await page.close();
      }
    }
  } finally {
    await site.close();
  }
}
