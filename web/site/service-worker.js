// The site's service worker: it keeps one version of the whole site, so that
// once the site has been visited both programs load and play with no
// network, and it gives each page the files of one version alone.
//
// A version is the set of the site's files, each named with its own hash.
// The build (web/tools/offline.py) writes the version this worker keeps into
// SITE, so a new version of any file makes a new worker, which the browser
// fetches and installs as a page of the site opens.
//
// - Installing, it fetches every file of its version, checks each against
//   its hash, and keeps them in a cache of that version's own: the browser's
//   copy first, so that what a page has fetched costs nothing again, and
//   the server's where that copy is of another version. It waits to do so
//   until a page's first screen is up (offline.js says so), so that the
//   other program's files never come before it.
// - For each page it opens, it asks the server which version it has now, by
//   fetching this worker's own script: a version kept whole is given from
//   its cache, any other from the server; with no answer (no network), its
//   own from the cache. Every later request of that page is answered from
//   the same version, so that a page never mixes files of two. Which version
//   a page has is recorded in a cache too, so that it holds when the browser
//   has stopped and restarted the worker, or a newer one has taken over.
// - The cache of a version is deleted once no open page uses it.
const SITE = null;  // the version this worker keeps: written by web/tools/offline.py
if (!SITE) throw new Error('service-worker.js: the site was built without web/tools/offline.py');

const GATE_MS = 10000;  // the longest an install waits for a page's first screen
const ASK_MS = 3000;  // the longest a page waits for the server to say its version
const RECORD_MS = 10000;  // a page's record is kept this long at least, open or not

const scope = self.registration.scope;
const PREFIX = `quillon ${scope} `;  // this site's caches, wherever else its origin serves
const PAGES = `${PREFIX}pages`;  // the version of each page: one record per page
const INDEX = `${scope}.index`;  // the last entry a complete version's cache receives
const cacheName = (version) => PREFIX + version;
const recordKey = (id) => `${scope}.pages/${encodeURIComponent(id)}`;

// The address in the cache of a request for a file of the site, without its
// query ('index.html' for the site's folder), or null for what is not the
// site's: another origin, outside the scope, a name that begins with a dot.
function siteKey(address) {
  const url = new URL(address);
  const base = new URL(scope);
  if (url.origin !== base.origin || !url.pathname.startsWith(base.pathname)) return null;
  const path = url.pathname.slice(base.pathname.length);
  if (path.split('/').some((name) => name.startsWith('.'))) return null;
  return base.href + (path === '' || path.endsWith('/') ? `${path}index.html` : path);
}

// The hash of a file as offline.py writes it: the first 128 bits of its
// SHA-256, in hexadecimal.
async function hashOf(bytes) {
  const digest = new Uint8Array(await crypto.subtle.digest('SHA-256', bytes));
  return [...digest.slice(0, 16)].map((b) => b.toString(16).padStart(2, '0')).join('');
}

// The file at `address` fetched in the cache mode `mode`, if it is the one
// of `hash`: its bytes and type alone, as the server would send it afresh.
async function verified(address, hash, mode) {
  const response = await fetch(address, { cache: mode });
  if (!response.ok) return null;
  const bytes = await response.arrayBuffer();
  if ((await hashOf(bytes)) !== hash) return null;
  const type = response.headers.get('Content-Type');
  return new Response(bytes, { headers: type ? { 'Content-Type': type } : {} });
}

// Fetches every file of this worker's version into its cache, which is
// complete once its index is in: when it was completed. A cache left
// incomplete before (an install broken off) is completed; its files were
// checked when they were put.
async function keepSite() {
  const name = cacheName(SITE.version);
  const cache = await caches.open(name);
  if (await cache.match(INDEX)) return;
  await Promise.all(Object.entries(SITE.files).map(async ([file, hash]) => {
    const key = scope + file;
    if (await cache.match(key)) return;
    // A folder's page by the folder's address, as pages ask for it.
    const address = key.replace(/(^|\/)index\.html$/, '$1');
    const response = await verified(address, hash, 'force-cache') ?? await verified(address, hash, 'reload');
    if (!response) throw new Error(`${file}: the server has another version of it`);
    await cache.put(key, response);
  }));
  await cache.put(INDEX, new Response(JSON.stringify({ at: Date.now() })));
  // Deleted meanwhile by an older worker's tidying: the next install tries again.
  if (!(await caches.has(name))) throw new Error('the cache was deleted while it was filled');
}

// The version the server has now: undefined when it does not answer (no
// network, no answer in time, a server error), null when it has no worker.
async function serverVersion() {
  const abort = new AbortController();
  const timer = setTimeout(() => abort.abort(), ASK_MS);
  try {
    const response = await fetch(self.location.href, { cache: 'no-cache', signal: abort.signal });
    if (response.status >= 500) return undefined;
    if (!response.ok) return null;
    return /"version": "([0-9a-f]+)"/.exec(await response.text())?.[1] ?? null;
  } catch {
    return undefined;
  } finally {
    clearTimeout(timer);
  }
}

// When a version's cache was completed (ms since the epoch), or null.
async function keptAt(version) {
  const index = version === null ? undefined : await caches.match(INDEX, { cacheName: cacheName(version) });
  return index ? (await index.json()).at : null;
}
const complete = async (version) => (await keptAt(version)) !== null;
const cached = (version, key) =>
  caches.match(key, { cacheName: cacheName(version), ignoreSearch: true });

// Which version each page was given (null: the server's files, whatever
// they are), as recorded, by the page's client id.
const pages = new Map();
async function record(id, version) {
  pages.set(id, version);
  const store = await caches.open(PAGES);
  await store.put(recordKey(id), new Response(JSON.stringify({ version, at: Date.now() })));
}
async function versionOf(id) {
  if (!id) return null;
  if (!pages.has(id)) {
    const found = await caches.match(recordKey(id), { cacheName: PAGES });
    if (!found) return null;  // a page this site's workers never opened
    pages.set(id, (await found.json()).version);
  }
  return pages.get(id);
}

// A page opens: the version the server has, or with no answer this worker's own.
async function openPage(event, key) {
  const answer = await serverVersion();
  const version = answer === undefined ? SITE.version : answer;
  if (event.resultingClientId) await record(event.resultingClientId, version);
  event.waitUntil(tidy());
  if (await complete(version)) {
    const kept = await cached(version, key);
    if (kept) return kept;
  }
  return fetch(event.request);
}

// A page's request: from its version's cache where the file is in it, else
// from the server.
async function answer(event, key) {
  const version = await versionOf(event.clientId);
  const kept = version === null ? undefined : await cached(version, key);
  return kept ?? fetch(event.request);
}

// Deletes what no open page needs: the records of pages closed a while ago,
// and the caches of the versions none of the rest uses that were kept
// before this worker's own, so that an older worker still at work never
// deletes a newer one's. A cache never completed (an install that failed)
// goes as a worker activates: it is then the newest. Nothing is deleted
// while a newer worker is being installed, whose cache is being filled.
async function tidy(activating = false) {
  const { registration } = self;
  if (registration.installing || registration.waiting) return;
  const own = await keptAt(SITE.version);
  if (own === null) return;
  const clients = await self.clients.matchAll({ includeUncontrolled: true, type: 'all' });
  const live = new Set(clients.map((client) => recordKey(client.id)));
  const store = await caches.open(PAGES);
  const used = new Set([SITE.version]);
  for (const request of await store.keys()) {
    const { version, at } = await (await store.match(request)).json();
    if (live.has(request.url) || Date.now() - at < RECORD_MS) {
      used.add(version);
    } else {
      await store.delete(request);
      pages.clear();  // read again from the records as they now stand
    }
  }
  for (const name of await caches.keys()) {
    const version = name.slice(PREFIX.length);
    if (!name.startsWith(PREFIX) || name === PAGES || used.has(version)) continue;
    const at = await keptAt(version);
    if (at === null ? activating : at < own) await caches.delete(name);
  }
}

// A page's first screen is up: the install may fetch the rest.
let shown;
const firstScreen = new Promise((done) => { shown = done; });
self.addEventListener('message', (event) => {
  if (event.data === 'first screen') shown();
});
const sleep = (ms) => new Promise((done) => setTimeout(done, ms));

self.addEventListener('install', (event) => {
  event.waitUntil(Promise.race([firstScreen, sleep(GATE_MS)])
    .then(keepSite)
    .then(() => self.skipWaiting()));
});
self.addEventListener('activate', (event) => event.waitUntil(tidy(true)));
self.addEventListener('fetch', (event) => {
  const { request } = event;
  const key = request.method === 'GET' ? siteKey(request.url) : null;
  if (key === null) return;  // not the site's: the browser fetches it as ever
  event.respondWith(request.mode === 'navigate' ? openPage(event, key) : answer(event, key));
});
