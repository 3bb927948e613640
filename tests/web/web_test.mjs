// The web edition in a browser, as a person uses it:
//   node web_test.mjs CASE BROWSER VELMOR_FIXTURES NOTICE_FIXTURES
// CASE: velmor_turn, notice_pages, break, page, sizes, hidden, goals;
// BROWSER: chromium or firefox.
import { expectScreen, idleShares, openSite, press, screen, shows, siteSize, sleep,
         timeToScreen, waitFor } from './browser.mjs';
import { PALETTE, comparePixels, screenBox } from './pixels.mjs';

const [which, browserName, velmorFixtures, noticeFixtures] = process.argv.slice(2);

function assert(condition, message) {
  if (!condition) throw new Error(message);
}

const ENDINGS = { 0: 'has ended (status 0).', 255: 'was broken off (status 255).' };

// The page's exit status, once the program has ended; the page says what
// ended it and gives the keys to "Play again".
async function ended(page) {
  await page.waitForFunction(() => window.consoleScreen().status !== null, { timeout: 10000 });
  const s = await screen(page);
  const footer = await page.$eval('#status', (e) => e.textContent);
  assert(footer.endsWith(ENDINGS[s.status]), `the page says "${footer}"`);
  assert(await page.$eval('#again', (e) => e.checkVisibility() && document.activeElement === e),
         'the keys are not on "Play again"');
  return s.status;
}

// The screen as drawn equals its cells drawn in the VGA font, at a whole
// multiple of 720x400 device pixels; no pixel is off the palette; no glyph is missing.
async function expectDrawn(page, s, label) {
  const got = await comparePixels(page, s);
  const missing = await page.evaluate(() => window.consoleMissingGlyphs());
  assert(Number.isInteger(got.scale) && got.height === 400 * got.scale,
         `${label}: the screen is ${got.width}x${got.height} device pixels`);
  assert(got.wrong === 0 && got.offPalette === 0,
         `${label}: ${got.wrong} pixels differ from the cells, ${got.offPalette} of ` +
         `${got.lit} lit pixels are off the palette`);
  assert(missing.length === 0, `${label}: the font lacks ${missing}`);
  return got;
}

// The focused element's class (the terminal's input: TEXTAREA) or id.
const focused = (page) => page.evaluate(() => document.activeElement.className || document.activeElement.id);
const TEXTAREA = 'xterm-helper-textarea';

// The whole multiples of 720x400 that fit a room of device pixels.
const wholeFits = (room) => Math.floor(Math.min(Math.floor(room.width) / 720, Math.floor(room.height) / 400));

async function toQuestion(page, label) {
  await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), `${label}: the title`);
  await page.keyboard.press('x');
  await waitFor(page, shows('ENTER YOUR QUESTION BELOW:'), `${label}: the question screen`);
}

const cases = {
  // From the title to the farewell, the keys going to the terminal from the start.
  async velmor_turn(site) {
    const page = await site.open('velmor');
    const title = await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title');
    expectScreen(title, velmorFixtures, 'title');
    assert(!title.cursor.visible, 'the cursor shows on the title');
    await expectDrawn(page, title, 'the title');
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

  // The three pages, a key each; the blinking name on the second; the last stays.
  async notice_pages(site) {
    const page = await site.open('notice');
    const first = await waitFor(page, shows('Press Any Key To Continue'), 'page 1');
    expectScreen(first, noticeFixtures, 'page1');
    const cursor = JSON.stringify(first.cursor);
    assert(cursor === '{"row":25,"column":55,"visible":true}', `the cursor is at ${cursor}`);
    await expectDrawn(page, first, 'page 1 with its cursor');
    // A click elsewhere on the page gives the keys back to the terminal.
    await page.click('nav', { offset: { x: 300, y: 5 } });
    await page.keyboard.press('x');
    expectScreen(await waitFor(page, shows('REFER TO OURSELVES AS'), 'page 2'),
                 noticeFixtures, 'page2');
    await expectBlinking(page, 5, 37, 7);
    await page.keyboard.press('x');
    const third = await waitFor(page, shows('Press Any Key To End'), 'page 3');
    expectScreen(third, noticeFixtures, 'page3');
    await expectDrawn(page, third, 'page 3');
    await page.keyboard.press('x');
    assert((await ended(page)) === 0, 'exit status');
    expectScreen(await screen(page), noticeFixtures, 'page3', { ended: true });  // it stays
    // Enter on "Play again" starts afresh, and no key of it reaches the new run.
    await page.keyboard.press('Enter');
    expectScreen(await waitFor(page, shows('Press Any Key To Continue'), 'page 1 again'),
                 noticeFixtures, 'page1');
    await sleep(300);
    expectScreen(await screen(page), noticeFixtures, 'page1');
    assert((await screen(page)).status === null, 'a new run has no exit status');
    assert(await focused(page) === TEXTAREA, 'the keys are not on the screen again');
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
      const page = await site.open(run.program);
      if (run.program === 'velmor') await toQuestion(page, run.label);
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

  // What a visitor meets around the screen: copy and paste, screen readers,
  // the keyboard's way out, the bell, loading and failing, the tab, phones.
  async page(site) {
    const page = await site.open('velmor');
    const title = await page.title();
    assert(title.startsWith('velmor'), `the tab is titled "${title}"`);
    assert(await page.evaluate(async () => (await fetch(document.querySelector('link[rel=icon]').href)).ok),
           'no icon');
    // Screen readers get the screen's words.
    await waitFor(page, shows('PRESS ANY KEY TO BEGIN'), 'the title');
    let tree = '';
    for (let tries = 0; tries < 20 && !tree.includes('PRESS ANY KEY TO BEGIN'); ++tries) {
      await sleep(100);  // the terminal tells assistive technology within a tenth of a second
      tree = JSON.stringify(await page.accessibility.snapshot({ interestingOnly: false }));
    }
    assert(tree.includes('PRESS ANY KEY TO BEGIN') && tree.includes('QUILLON VELMOR BOARD'),
           'the accessibility tree lacks the screen\'s text');
    await page.keyboard.press('x');
    await waitFor(page, shows('ENTER YOUR QUESTION BELOW:'), 'the question screen');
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
    const selected = await page.evaluate(() => {
      const pixel = document.querySelector('#screen canvas').getContext('2d').getImageData(0, 16, 1, 1).data;
      return [...pixel.slice(0, 3)];
    });
    // Reversed: the cell's background is its glyph's colour.
    const glyphColour = PALETTE[(await screen(page)).attrs[1][0].fg];
    assert(((selected[0] << 16) | (selected[1] << 8) | selected[2]) === glyphColour,
           `a selected cell's background shows ${selected}`);
    assert(await focused(page) === TEXTAREA, 'selecting took the keys from the screen');
    await press(page, 'Control+KeyC');
    const copied = await page.evaluate(() => window.copied);
    assert(JSON.stringify(copied) === '["Will it"]', `Ctrl+C copied ${JSON.stringify(copied)}`);
    await sleep(200);
    assert(!shows('*Break*')(await screen(page)), 'Ctrl+C with a selection broke off the entry');
    // Ctrl+V pastes the clipboard as typed keys; it sends no key of its own.
    await press(page, 'Control+KeyV');
    await sleep(200);
    const pasted = (await screen(page)).rows[1];
    assert(!pasted.includes('▬'), 'Ctrl+V typed a key');
    assert(pasted.startsWith('Will itWill it') || site.which !== 'chromium',
           `Ctrl+V pasted nothing: "${pasted.trimEnd()}"`);
    await page.evaluate(() => {
      const data = new DataTransfer();
      data.setData('text/plain', ' soon?');
      document.querySelector('.xterm-helper-textarea').dispatchEvent(
        new ClipboardEvent('paste', { clipboardData: data, bubbles: true, cancelable: true }));
    });
    await waitFor(page, (s) => s.rows[1].trimEnd().endsWith('soon?'), 'the pasted text');
    // Tab is the program's key while it runs; Shift+Tab leaves the screen.
    await page.keyboard.press('Tab');
    assert(await focused(page) === TEXTAREA, 'Tab left the screen while the program runs');
    await press(page, 'Shift+Tab');
    assert(await focused(page) !== TEXTAREA, 'Shift+Tab did not leave the screen');
    await page.click('#screen');
    assert(await focused(page) === TEXTAREA, 'a click on the screen did not give it the keys');
    // A refused key (the 256th character) flashes the screen.
    await page.evaluate(() => {
      window.bells = 0;
      new MutationObserver(() => {
        window.bells += document.getElementById('screen').classList.contains('bell');
      }).observe(document.getElementById('screen'), { attributes: true });
    });
    await page.keyboard.type('x'.repeat(260));
    await page.waitForFunction(() => window.bells > 0, { timeout: 5000 });
    await page.keyboard.press('Escape');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !document.getElementById('screen').classList.contains('bell'));
    // Once the program has ended, Tab leaves the screen.
    await page.evaluate(() => document.getElementById('break').click());
    await waitFor(page, shows('Hit any key'), 'the Break message');
    await sleep(700);
    await page.keyboard.press('x');
    await ended(page);
    await page.click('#screen');
    await page.keyboard.press('Tab');
    assert(await focused(page) !== TEXTAREA, 'Tab stayed in the ended program\'s screen');
    await page.close();

    // Loading: a visible state meanwhile; a download that fails says so and
    // is tried again by its button.
    const failing = await site.browser.newPage();
    let refusals = 1;
    // The server's answers as a first visit gets them: the site's worker,
    // which the pages before registered, would answer from its cache.
    await failing.setBypassServiceWorker(true);
    await failing.setRequestInterception(true);
    failing.on('request', async (request) => {
      if (!request.url().endsWith('velmor.wasm')) return request.continue();
      if (refusals-- > 0) return request.respond({ status: 404, body: 'not found' });
      await sleep(600);
      request.continue();
    });
    await failing.goto(site.base);
    let said = '';
    for (let tries = 0; tries < 50 && said === ''; ++tries) {
      await sleep(100);
      said = await failing.$eval('#status', (e) => e.textContent);
    }
    assert(said === 'velmor could not be loaded: the server answered 404 for ./velmor.wasm.',
           `a failed download says "${said}"`);
    assert(await failing.$eval('#again', (e) => e.textContent === 'Try again' &&
                                                 document.activeElement === e), 'no "Try again"');
    await failing.keyboard.press('Enter');
    assert(await failing.$eval('#loading', (e) => e.checkVisibility() && e.textContent === 'Loading…'),
           'nothing shows while the program loads again');
    await waitFor(failing, shows('PRESS ANY KEY TO BEGIN'), 'the title after trying again');
    assert(!(await failing.$eval('#loading', (e) => e.checkVisibility())), 'the loading note stays');
    await failing.close();

    // Without JavaScript, a note says why nothing plays.
    const plain = await site.browser.newPage();
    await plain.setJavaScriptEnabled(false);
    await plain.goto(site.base);
    const note = await plain.$eval('noscript', (e) => e.textContent);
    assert(note.includes('needs JavaScript'), 'no note without JavaScript');
    await plain.close();

    // A phone in portrait is asked to turn; a tap on the screen brings up the keyboard.
    const phone = await site.browser.newPage();
    await phone.setViewport({ width: 375, height: 667, hasTouch: true });
    await phone.goto(site.base);
    await waitFor(phone, shows('PRESS ANY KEY TO BEGIN'), 'the title on a phone');
    assert(await phone.$eval('#turn', (e) => e.checkVisibility()), 'no hint to turn the phone');
    await phone.evaluate(() => document.activeElement.blur());
    await phone.tap('#screen');
    assert(await focused(phone) === TEXTAREA, 'a tap does not give the screen the keys');
    // Only a writable field brings up a phone's keyboard.
    await sleep(2500);
    assert(await phone.evaluate(() => !document.activeElement.readOnly), 'the phone\'s input is read-only');
    await phone.setViewport({ width: 667, height: 375, hasTouch: true });
    assert(!(await phone.$eval('#turn', (e) => e.checkVisibility())), 'the hint shows in landscape');
    await phone.close();
  },

  // The screen at many window sizes and device pixel ratios: the largest whole
  // multiple of 720x400 device pixels that fits, never clipped, its pixels
  // exactly the cells; refitted on a resize; "fill the window" remembered.
  async sizes(site) {
    const ratios = site.which === 'firefox' ? [1, 1.5, 2] : [1, 1.25, 1.5, 1.75, 2, 3];
    const windows = [[1100, 1000], [375, 667], [1280, 720], [1600, 720], [800, 600], [1920, 1080]];
    const report = [];
    for (const ratio of ratios) {
      const at = await openSite(site.which, { ratio });
      try {
        for (const program of ['velmor', 'notice']) {
          const page = await at.open(program, { width: 1280, height: 720 });
          const s = await waitFor(page, shows(program === 'velmor' ? 'PRESS ANY KEY' : 'Press Any Key'),
                                  `${program} at ${ratio}`);
          for (const [width, height] of windows) {
            const label = `${program}, ${width}x${height} at ${ratio}`;
            await at.resize(page, width, height);
            await page.evaluate(() => new Promise((done) => requestAnimationFrame(() => requestAnimationFrame(done))));
            const box = await screenBox(page);
            const { device, room } = box;
            const whole = (n) => Math.abs(n - Math.round(n)) < 0.02;
            assert(device.left >= room.left - 0.02 && device.right <= room.right + 0.02 &&
                   device.top >= room.top - 0.02 && device.bottom <= room.bottom + 0.02,
                   `${label}: the screen ${JSON.stringify(device)} is cut by its room ${JSON.stringify(room)}`);
            assert(whole(device.left) && whole(device.top), `${label}: not on whole device pixels`);
            const fits = wholeFits(room);
            if (fits >= 1) {
              assert(box.crisp && Math.round(device.width) === 720 * fits &&
                     Math.round(device.height) === 400 * fits,
                     `${label}: ${device.width}x${device.height}, not ${fits} x 720x400`);
              const got = await expectDrawn(page, s, label);
              report.push(`${label}: ${got.width}x${got.height}`);
            } else {
              const fill = Math.min(room.width / 720, room.height / 400);
              assert(!box.crisp && device.width >= Math.floor(720 * fill) - 1,
                     `${label}: ${device.width} wide where ${720 * fill} fits`);
              report.push(`${label}: ${device.width.toFixed(0)}x${device.height.toFixed(0)}, smooth`);
            }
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

    // Filling the window: as large as fits, smooth, and so again after a reload.
    const page = await site.open('velmor', { width: 1000, height: 700 });
    await waitFor(page, shows('PRESS ANY KEY'), 'the title');
    await page.click('#fill');
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
    const filled = await screenBox(page);
    assert(!filled.crisp && Math.abs(filled.device.width - filled.room.width) < 2,
           `filling: ${JSON.stringify(filled.device)} in ${JSON.stringify(filled.room)}`);
    await page.reload();
    await waitFor(page, shows('PRESS ANY KEY'), 'the title after a reload');
    assert(await page.$eval('#fill', (e) => e.checked) && !(await screenBox(page)).crisp,
           'filling the window is not remembered');
    await page.click('#fill');

    // A change of the device pixel ratio alone (a move to another screen) refits.
    if (site.which === 'chromium') {
      const session = await page.createCDPSession();
      await session.send('Emulation.setDeviceMetricsOverride',
                         { width: 0, height: 0, deviceScaleFactor: 2, mobile: false });
      await page.waitForFunction(() => devicePixelRatio === 2);
      await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
      const box = await screenBox(page);
      const fits = wholeFits(box.room);
      assert(Math.round(box.device.width) === 720 * fits,
             `after the ratio became 2: ${box.device.width} device pixels wide, not ${720 * fits}`);
      await session.send('Emulation.clearDeviceMetricsOverride');
    }
  },

  // In a hidden tab the pauses keep their length: a whole turn still takes 17 s.
  async hidden(site) {
    const page = await site.open('velmor');
    await toQuestion(page, 'a hidden turn');
    await page.keyboard.type('Will it rain?');
    await page.keyboard.press('Enter');
    await waitFor(page, shows('PLACE FINGERS'), 'the finger box');
    const shown = Date.now();
    const other = await site.browser.newPage();
    await other.bringToFront();
    assert(await page.evaluate(() => document.visibilityState) === 'hidden', 'the tab is not hidden');
    await sleep(17400 - (Date.now() - shown));
    await page.bringToFront();
    await waitFor(page, shows('Do you want to ask another question?'), 'the verdict', 800);
    const seconds = (Date.now() - shown) / 1000;
    console.log(`a turn in a hidden tab: the verdict shows ${seconds.toFixed(2)} s after the finger box`);
    await other.close();
  },

  // The goals: the site's size, the time to the title, and no processor time
  // to speak of while a program waits for a key, in the whole browser.
  async goals(site) {
    const size = siteSize();
    console.log(`site: ${size.files} files, ${(size.bytes / 1000).toFixed(1)} kB gzip-compressed`);
    assert(size.bytes <= 250000, 'the site exceeds 250 kB');
    // The browser's own start (its caches, its first page) is no part of the page's.
    await timeToScreen(site, 'velmor');
    const times = [];
    for (let i = 0; i < 5; ++i) times.push(await timeToScreen(site, 'velmor'));
    // Reported, not checked: on a machine busy with other work it varies several-fold.
    console.log(`navigation to velmor's title: ${times.map((t) => t.toFixed(0)).join(', ')} ms`);

    // Each wait against a reference page in the same browser, over 10 s, from
    // 3 s after its key (past the input field's caret's rest): about:blank.
    // A whole browser's use over 10 s varies by a point or more from one
    // window to the next (its own housekeeping; Firefox's most), and that
    // noise only ever adds: so the wait and its reference are measured in
    // turn, up to twelve times each, and the least of each is compared, which
    // keeps any cost the page has in every window; a wait within the limit
    // is measured again while its reference has read no lower than 1 %.
    // Reported, not checked: notice's blinking word, which the program blinks
    // itself, two updates a second, beside the least a page can do that
    // changes what it shows twice a second (a 4x4 pixel square, on and off);
    // headless browsers without a GPU make each frame in software.
    const percent = (share) => `${(100 * share).toFixed(2)} %`;
    const REFERENCES = {
      'about:blank': 'about:blank',
      'a square blinking': 'data:text/html,<div id=s style="width:4px;height:4px"></div><script>' +
        'setInterval(() => s.style.background = s.style.background ? "" : "white", 500)</script>',
    };
    const measure = async (program, keys, text) => {
      const page = program ? await site.open(program) : await site.browser.newPage();
      if (program) {
        await waitFor(page, shows(program === 'velmor' ? 'PRESS ANY KEY' : 'Press Any Key'), text);
        for (const key of keys) await page.keyboard.press(key);
        await waitFor(page, shows(text), text);
      } else {
        await page.goto(REFERENCES[text]);
      }
      await sleep(3000);
      const idle = await idleShares(site, page, 10000);
      await page.close();
      return idle;
    };
    await sleep(3000);  // the browser's own work after its start, done
    const waits = [
      ['velmor\'s title', 'velmor', [], 'PRESS ANY KEY TO BEGIN', 'about:blank'],
      ['velmor\'s question (the cursor shown)', 'velmor', ['x'], 'ENTER YOUR QUESTION', 'about:blank'],
      ['notice\'s page 1', 'notice', [], 'Press Any Key To Continue', 'about:blank'],
    ];
    const reported = ['notice\'s page 2 (a word blinking)', 'notice', ['x'], 'REFER TO OURSELVES AS',
                      'a square blinking'];
    // A wait measured beside its reference, and its readings said.
    const measureBeside = async (label, program, keys, text, reference, note = '') => {
      const base = (await measure(null, [], reference)).browser;
      const idle = await measure(program, keys, text);
      console.log(`waiting at ${label}, 10 s: the whole browser ${percent(idle.browser)}` +
                  (idle.tasks === undefined ? '' : `, the page's main thread ${percent(idle.tasks)}`) +
                  `; ${reference} ${percent(base)}${note}`);
      return { base, idle };
    };
    const faults = [];
    for (const [label, program, keys, text, reference] of waits) {
      // The least of the wait's windows, and of its reference's.
      const best = { base: Infinity, browser: Infinity };
      let over = null;
      for (let attempt = 1; attempt <= 12; ++attempt) {
        const { base, idle } = await measureBeside(label, program, keys, text, reference);
        // Where nothing changes on the screen the page's own thread is all
        // but idle; that reading varies little, so it is not measured again.
        if (idle.tasks !== undefined && idle.tasks > 0.001) {
          over = `${label}: the page's main thread at ${percent(idle.tasks)}`;
          break;
        }
        best.base = Math.min(best.base, base);
        best.browser = Math.min(best.browser, idle.browser);
        over = best.browser > best.base + 0.005
          ? `${label}: ${percent(best.browser)}, ${reference} ${percent(best.base)} (the least of ${attempt})`
          : null;
        // A pass beside a reference that itself read high says little.
        if (!over && best.base <= 0.01) break;
      }
      if (over) faults.push(over);
    }
    await measureBeside(...reported, ' (reported, not checked)');
    assert(faults.length === 0, `over the limit (0.5 points above the reference, or 0.1 % on the main thread): ${faults.join('; ')}`);
  },
};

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

if (!cases[which] || !['chromium', 'firefox'].includes(browserName)) {
  console.error(`usage: node web_test.mjs {${Object.keys(cases).join(',')}} {chromium,firefox} ` +
                'VELMOR_FIXTURES NOTICE_FIXTURES');
  process.exit(2);
}
const site = await openSite(browserName);
try {
  await cases[which](site);
  console.log('passed');
} finally {
  await site.close();
}
