// Pictures of the web edition's page, as a browser shows it, into
// docs/screens/web-*.png: node tests/web/screenshots.mjs (after scripts/web.sh).
import { join } from 'node:path';

import { ROOT, openSite, shows, waitFor } from './browser.mjs';

const out = (name) => join(ROOT, 'docs', 'screens', `web-${name}.png`);
// A window that holds the screen at twice its classic size.
const size = { width: 1480, height: 900 };
const site = await openSite('chromium', size);
try {
  const velmor = await site.open('velmor', { size, speed: 10 });
  await waitFor(velmor, shows('PRESS ANY KEY TO BEGIN'), 'the title');
  await velmor.screenshot({ path: out('velmor-title') });
  await velmor.keyboard.press('x');
  await waitFor(velmor, shows('ENTER YOUR QUESTION'), 'the question');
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
} finally {
  await site.close();
}
console.log('made docs/screens/web-*.png');
