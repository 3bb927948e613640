// Pictures of the web edition's page, as a browser shows it, into
// docs/screens/web-*.png: node tests/web/screenshots.mjs (after scripts/web.sh).
import { join } from 'node:path';

import { ROOT, newPage, openSite, shows, toQuestion, waitFor } from './browser.mjs';

const out = (name) => join(ROOT, 'docs', 'screens', `web-${name}.png`);
// A window that holds the screen at twice its classic size.
const size = { width: 1480, height: 900 };
const site = await openSite('chromium', size);
try {
  const velmor = await site.open('velmor', { size, speed: 10 });
  await waitFor(velmor, shows('PRESS ANY KEY TO BEGIN'), 'the title');
  await velmor.screenshot({ path: out('velmor-title') });
  await toQuestion(velmor, 'velmor');
  await velmor.keyboard.type('Will it rain tomorrow?');
  await velmor.keyboard.press('Enter');
  await waitFor(velmor, shows('Do you want to ask'), 'the verdict');
  await velmor.screenshot({ path: out('velmor-verdict') });
  await velmor.keyboard.press('n');
  await waitFor(velmor, (s) => s.status !== null, 'the end');
  await velmor.screenshot({ path: out('velmor-end') });

  const notice = await site.open('notice', { size });
  await waitFor(notice, shows('Press Any Key To Continue'), 'page 1');
  await notice.keyboard.press('x');
  await waitFor(notice, shows('REFER TO OURSELVES AS'), 'page 2');
  // The blinking name in its shown phase.
  await waitFor(notice, (s) => s.phase === 'on', 'page 2 with its name shown');
  await notice.screenshot({ path: out('notice-maker') });

  // A phone upright and on its side (in mobile emulation with touch): the
  // slim bar, the screen, and the row of keys a phone keyboard lacks.
  for (const [name, width, height] of [['phone-portrait', 375, 667], ['phone-landscape', 667, 375]]) {
    const phone = await newPage(site.browser);
    await phone.setViewport({ width, height, deviceScaleFactor: 2, isMobile: true, hasTouch: true });
    await phone.goto(site.url('velmor', { speed: 10 }));
    await waitFor(phone, shows('PRESS ANY KEY TO BEGIN'), `the title on a phone ${name}`);
    await phone.tap('#key-row button[data-key="Enter"]');
    await waitFor(phone, shows('ENTER YOUR QUESTION'), `the question on a phone ${name}`);
    await phone.keyboard.type('Will it rain');
    await waitFor(phone, (s) => s.rows[1].startsWith('Will it rain'), `the question typed on a phone ${name}`);
    await phone.screenshot({ path: out(name) });
    await phone.close();
  }
} finally {
  await site.close();
}
console.log('made docs/screens/web-*.png');
