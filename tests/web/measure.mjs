// The web edition's goals, measured in each browser: node tests/web/measure.mjs
// (after scripts/web.sh and tests/web/build_site.sh). Prints the figures that
// docs/performance.md reports.
import { idleShares, openSite, shows, siteSize, sleep, timeToScreen, waitFor } from './browser.mjs';

const percent = (share) => `${(100 * share).toFixed(2)} %`;
const summary = (values) => {
  const sorted = [...values].sort((a, b) => a - b);
  return `median ${sorted[sorted.length >> 1].toFixed(0)} ms, ` +
         `${sorted[0].toFixed(0)} to ${sorted.at(-1).toFixed(0)} ms`;
};
const size = siteSize();
console.log(`site: ${size.files} files, ${size.bytes} bytes gzip-compressed`);
for (const which of ['chromium', 'firefox']) {
  const site = await openSite(which);
  try {
    const first = await timeToScreen(site, 'velmor');
    console.log(`${which}: navigation to velmor's title, first page of a new browser: ${first.toFixed(0)} ms`);
    for (const program of ['velmor', 'notice']) {
      const times = [];
      for (let i = 0; i < 9; ++i) times.push(await timeToScreen(site, program));
      console.log(`${which}: navigation to ${program}'s first screen, 9 fresh pages: ${summary(times)}`);
    }
    await sleep(3000);  // the browser's own work after its start, done
    const waits = [
      ['about:blank', null, [], ''],
      ['velmor, the title', 'velmor', [], 'PRESS ANY KEY TO BEGIN'],
      ['velmor, the question entry (cursor shown)', 'velmor', ['x'], 'ENTER YOUR QUESTION'],
      ['notice, page 2 (one word blinking)', 'notice', ['x'], 'REFER TO OURSELVES AS'],
    ];
    for (let round = 1; round <= 2; ++round) {
      for (const [label, program, keys, text] of waits) {
        const page = program ? await site.open(program) : await site.browser.newPage();
        if (program) {
          await waitFor(page, shows(program === 'velmor' ? 'PRESS ANY KEY' : 'Press Any Key'), label);
          for (const key of keys) await page.keyboard.press(key);
          await waitFor(page, shows(text), label);
        }
        await sleep(3000);  // past the input field's caret's rest
        const idle = await idleShares(site, page, 10000);
        console.log(`${which}, round ${round}, waiting, ${label}, 10 s: whole browser ` +
                    `${percent(idle.browser)}` +
                    (idle.tasks === undefined ? '' : `, page's main thread ${percent(idle.tasks)}`));
        await page.close();
      }
    }
  } finally {
    await site.close();
  }
}
