// The web edition in a browser, as a person uses it:
//   node web_test.mjs CASE VELMOR_FIXTURES NOTICE_FIXTURES
// CASE: velmor_turn, notice_pages, break, goals.
import { expectScreen, idleShares, openSite, screen, shows, siteSize, timeToScreen, waitFor }
  from './browser.mjs';

const [which, velmorFixtures, noticeFixtures] = process.argv.slice(2);
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

// The page's exit status, once the program has ended.
async function ended(page) {
  await page.waitForFunction(() => window.consoleScreen().status !== null, null, { timeout: 10000 });
  const s = await screen(page);
  const footer = await page.locator('#status').textContent();
  assert(footer.includes(`exit status ${s.status}`), `the page says "${footer}"`);
  assert(await page.locator('#again').isVisible(), 'no "Play again" button');
  return s.status;
}

const cases = {
  // From the title to the farewell, the keys going to the terminal from the start.
  async velmor_turn(site) {
    const page = await site.open('velmor');
    const title = await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title');
    expectScreen(title, velmorFixtures, 'title');
    assert(!title.cursor.visible, 'the cursor shows on the title');
    await page.keyboard.press('x');
    await waitFor(page, shows('ENTER YOUR QUESTION BELOW:'), 'the question screen');
    await page.keyboard.type('Will it rain?');
    await page.keyboard.press('Enter');
    const question = await waitFor(page, shows('PLACE FINGERS'), 'the finger box');
    const shown = Date.now();
    expectScreen(question, velmorFixtures, 'question');
    await waitFor(page, (s) => !shows('PLACE FINGERS')(s), 'the glide', 10000);
    const fingerBox = (Date.now() - shown) / 1000;
    assert(fingerBox >= 4.8 && fingerBox <= 5.8, `the finger box stood ${fingerBox} s`);
    const verdict = await waitFor(page, shows('Do you want to ask another question?'),
                                  'the verdict', 20000);
    const glide = (Date.now() - shown) / 1000 - fingerBox;
    assert(glide >= 11.5 && glide <= 13.2, `the glide took ${glide} s`);
    expectScreen(verdict, velmorFixtures, shows('YES!!!')(verdict) ? 'verdict_yes' : 'verdict_no');
    await page.keyboard.press('n');
    const status = await ended(page);
    const farewell = await screen(page);
    assert(farewell.rows[0].startsWith('THANK YOU FOR CONSULTING THE QUILLON VELMOR BOARD.') &&
           farewell.rows[1].startsWith('ASK AGAIN WHENEVER YOU NEED AN ANSWER. GOODBYE FOR NOW!!'),
           `the farewell:\n${farewell.rows.join('\n')}`);
    assert(farewell.attrs[0][0].fg === 11, 'the farewell is light cyan');
    assert(status === 0, `exit status ${status}`);
  },

  // The three pages, a key each; the blinking name on the second; the last stays.
  async notice_pages(site) {
    const page = await site.open('notice');
    const first = await waitFor(page, shows('Press Any Key To Continue'), 'page 1');
    expectScreen(first, noticeFixtures, 'page1');
    const cursor = JSON.stringify(first.cursor);
    assert(cursor === '{"row":25,"column":55,"visible":true}', `the cursor is at ${cursor}`);
    // A smaller window gets a smaller screen, all of it in view.
    await page.setViewportSize({ width: 640, height: 400 });
    await page.waitForFunction(() => {
      const box = document.querySelector('.xterm-screen').getBoundingClientRect();
      return box.right <= innerWidth && box.bottom <= innerHeight && box.width >= 500;
    });
    // A click elsewhere on the page gives the keys back to the terminal.
    await page.locator('nav').click({ position: { x: 300, y: 5 } });
    await page.keyboard.press('x');
    expectScreen(await waitFor(page, shows('REFER TO OURSELVES AS'), 'page 2'),
                 noticeFixtures, 'page2');
    await expectBlinking(page, 5, 37, 7);
    await page.keyboard.press('x');
    expectScreen(await waitFor(page, shows('Press Any Key To End'), 'page 3'),
                 noticeFixtures, 'page3');
    await page.keyboard.press('x');
    assert((await ended(page)) === 0, 'exit status');
    expectScreen(await screen(page), noticeFixtures, 'page3', { ended: true });  // it stays
    await page.locator('#again').click();
    expectScreen(await waitFor(page, shows('Press Any Key To Continue'), 'page 1 again'),
                 noticeFixtures, 'page1');
    assert((await screen(page)).status === null, 'a new run has no exit status');
  },

  // Break from the page's button and from Ctrl+\, in both programs.
  async break(site) {
    const runs = [
      { label: 'notice, the Break button', program: 'notice', ready: 'Press Any Key To Continue',
        press: (page) => page.locator('#break').click(), status: 255,
        after: (s) => s.rows[23].trimEnd() === ' '.repeat(29) + 'Press Any Key To Continue^C' },
      { label: 'notice, Ctrl+\\', program: 'notice', ready: 'Press Any Key To Continue',
        press: (page) => page.keyboard.press('Control+Backslash'), status: 255,
        after: (s) => s.rows[23].trimEnd().endsWith('Continue^C') },
      { label: 'velmor in its entry, the Break button', program: 'velmor', ready: 'ENTER YOUR',
        press: (page) => page.locator('#break').click(), status: 0, key: true,
        after: (s) => s.rows[1].startsWith('Will it*Break*') },
      { label: 'velmor in its entry, Ctrl+\\', program: 'velmor', ready: 'ENTER YOUR',
        press: (page) => page.keyboard.press('Control+Backslash'), status: 0, key: true,
        after: (s) => s.rows[1].startsWith('Will it*Break*') },
    ];
    for (const run of runs) {
      const page = await site.open(run.program);
      if (run.program === 'velmor') {
        await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), `${run.label}: the title`);
        await page.keyboard.press('x');
      }
      await waitFor(page, shows(run.ready), `${run.label}: the screen to break`);
      if (run.program === 'velmor') await page.keyboard.type('Will it');
      await run.press(page);
      if (run.key) {
        await waitFor(page, shows('Hit any key to return to system'), `${run.label}: the message`);
        await sleep(700);  // the message's pause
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

  // The goals: the site's size, the time to the title, and no processor time
  // to speak of while a program waits for a key with nothing blinking.
  async goals(site) {
    const size = siteSize();
    console.log(`site: ${size.files} files, ${(size.bytes / 1000).toFixed(1)} kB gzip-compressed`);
    assert(size.bytes <= 250000, 'the site exceeds 250 kB');
    // The browser's own start (its graphics, its caches) is no part of the page's.
    await timeToScreen(site, 'velmor', 'PRESS ANY KEY TO BEGIN');
    const times = [];
    for (let i = 0; i < 3; ++i) times.push(await timeToScreen(site, 'velmor', 'PRESS ANY KEY'));
    // Reported, not checked: on a machine busy with other work it varies several-fold.
    console.log(`navigation to velmor's title: ${times.map((t) => t.toFixed(0)).join(', ')} ms`);
    const page = await site.open('notice');
    await waitFor(page, shows('Press Any Key To Continue'), 'page 1');
    await sleep(500);
    const idle = await idleShares(page, 5000);
    const percent = (share) => `${(100 * share).toFixed(2)} %`;
    console.log(`waiting for a key, nothing blinking, over 5 s: ${percent(idle.tasks)} of a core` +
                ` on tasks, ${percent(idle.process)} for the page's whole process`);
    assert(idle.tasks <= 0.01, 'more than 1 % of a core');
    // Reported, not checked: the program blinks the word itself, two repaints
    // a second, which headless Chromium without a GPU composites in software.
    await page.keyboard.press('x');
    await waitFor(page, shows('REFER TO OURSELVES AS'), 'page 2');
    await sleep(500);
    const blinking = await idleShares(page, 5000);
    console.log(`waiting for a key, one word blinking, over 5 s: ${percent(blinking.tasks)} of a` +
                ` core on tasks, ${percent(blinking.process)} for the page's whole process`);
  },
};

// `length` cells from (row, column) are seen to blink, about half a second
// on and half off: the cells' picture alternates with that of blank cells.
async function expectBlinking(page, row, column, length) {
  const box = await page.locator('.xterm-screen').boundingBox();
  const cell = { width: box.width / 80, height: box.height / 25 };
  const clip = (r) => ({ x: box.x + (column - 1) * cell.width, y: box.y + (r - 1) * cell.height,
                         width: length * cell.width, height: cell.height });
  const blank = (await page.screenshot({ clip: clip(row - 1) })).toString('base64');
  const seen = new Set();
  const changes = [];
  let last = null;
  const start = Date.now();
  while (Date.now() - start < 2300) {
    const shot = (await page.screenshot({ clip: clip(row) })).toString('base64');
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

if (!cases[which]) {
  console.error(`usage: node web_test.mjs {${Object.keys(cases).join(',')}} VELMOR_FIX NOTICE_FIX`);
  process.exit(2);
}
const site = await openSite();
try {
  await cases[which](site);
  console.log('passed');
} finally {
  await site.close();
}
