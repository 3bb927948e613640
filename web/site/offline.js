// Makes the site installable and keeps it for a visit with no network. The
// page imports this once its first screen is up, so that none of it costs
// that screen a byte or a moment: it names the web app manifest (and the
// icon a phone's home screen takes) and registers the site's service worker
// (service-worker.js), which fetches the whole site, the other program among
// it, and tells any worker that is installing that it may begin now.
// Where the browser has no service workers (an address that is not secure,
// such as a phone's visit to http://192.168.1.20:8000/, or storage refused),
// the page plays on as it is, online.
export async function keepSite() {
  for (const [rel, href] of [['manifest', 'manifest.webmanifest'], ['apple-touch-icon', 'icon-192.png']]) {
    const link = document.createElement('link');
    Object.assign(link, { rel, href });
    document.head.append(link);
  }
  if (!('serviceWorker' in navigator)) return;
  const told = new Set();
  const tell = (registration) => {
    if (!registration || told.has(registration)) return;
    told.add(registration);
    const begin = () => registration.installing?.postMessage('first screen');
    begin();
    registration.addEventListener('updatefound', begin);
  };
  try {
    // A worker that is installing already is told at once: registering
    // waits for its install to end, which waits for this word.
    tell(await navigator.serviceWorker.getRegistration());
    tell(await navigator.serviceWorker.register('./service-worker.js'));
  } catch (error) {
    console.info(`The site is not kept for offline use: ${error.message}`);
  }
}
