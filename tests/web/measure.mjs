// The web edition's goals, measured: node tests/web/measure.mjs (after
// scripts/web.sh). Prints the figures that docs/performance.md reports.
import { idleShares, openSite, shows, siteSize, timeToScreen, waitFor } from './browser.mjs';

const site = await openSite();
const percent = (share) => `${(100 * share).toFixed(2)} %`;
const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[sorted.length >> 1].toFixed(0)} ms, ` +
         `${sorted[0].toFixed(0)} to ${sorted.at(-1).toFixed(0)} ms`;
};
try {
  const size = siteSize();
  console.log(`site: ${size.files} files, ${size.bytes} bytes gzip-compressed`);

  const first = await timeToScreen(site, 'velmor', 'PRESS ANY KEY TO BEGIN');
  console.log(`navigation to velmor's title, first page of a new browser: ${first.toFixed(0)} ms`);
  for (const [program, text] of [['velmor', 'PRESS ANY KEY TO BEGIN'],
                                 ['notice', 'Press Any Key To Continue']]) {
    const times = [];
    for (let i = 0; i < 9; ++i) times.push(await timeToScreen(site, program, text));
    console.log(`navigation to ${program}'s first screen, 9 fresh pages: ${summary(times)}`);
  }

  const waits = [
    ['velmor, the title', 'velmor', [], 'PRESS ANY KEY TO BEGIN'],
    ['velmor, the question entry (cursor shown)', 'velmor', ['x'], 'ENTER YOUR QUESTION'],
    ['notice, page 2 (one word blinking)', 'notice', ['x'], 'REFER TO OURSELVES AS'],
  ];
  for (const [label, program, keys, text] of waits) {
    const page = await site.open(program);
    await waitFor(page, shows(program === 'velmor' ? 'PRESS ANY KEY' : 'Press Any Key'), label);
    for (const key of keys) await page.keyboard.press(key);
    await waitFor(page, shows(text), label);
    await new Promise((done) => setTimeout(done, 500));
    const idle = await idleShares(page, 5000);
    console.log(`waiting, ${label}, 5 s: tasks ${percent(idle.tasks)}, ` +
                `whole page process ${percent(idle.process)} of a core`);
    await page.close();
  }
} finally {
  await site.close();
}
