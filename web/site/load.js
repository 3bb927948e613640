// The first script the page runs: it picks the program and starts fetching
// the screen's font and the program's code at once, while the terminal's
// larger module is still on its way. `?program=notice` picks notice;
// velmor otherwise.
export const program =
  new URLSearchParams(location.search).get('program') === 'notice' ? 'notice' : 'velmor';

// A fetch that fails on an error status too, naming the file.
async function fetchBytes(file) {
  const response = await fetch(file);
  if (!response.ok) throw new Error(`the server answered ${response.status} for ${file}`);
  return response.arrayBuffer();
}

// Each download is kept once it has succeeded and made afresh after a failure.
const kept = new Map();
let attempt = 0;
function keep(name, download) {
  if (!kept.has(name)) {
    const promise = download();
    kept.set(name, promise);
    promise.catch(() => kept.delete(name));
  }
  return kept.get(name);
}

// The font's bytes, the program's module factory and its WebAssembly,
// compiled as soon as it has come. A failed module import is remembered by
// the browser, so a later try asks for the module under an address of its own.
export function load() {
  const again = attempt++ === 0 ? '' : `?attempt=${attempt}`;
  return Promise.all([
    keep('font', () => fetchBytes('./vga9x16.font')),
    keep('module', () => import(`./${program}.js${again}`).then((module) => module.default)),
    keep('wasm', () => fetchBytes(`./${program}.wasm`).then((bytes) => WebAssembly.compile(bytes))),
  ]);
}

// Started now; a failure is reported where the page awaits it.
export const firstLoad = load();
firstLoad.catch(() => {});
