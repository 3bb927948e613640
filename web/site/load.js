// The page's first module. It picks the program and starts fetching all it
// needs at once: the screen's font, the program's module and its
// WebAssembly, compiled as it arrives, and the page's own modules. Whatever
// fails to arrive or start is said on the page, naming the file, with the
// server's answer where there is one, and "Try again" fetches again what
// failed. `?program=notice` picks notice, velmor otherwise; `?test` opens
// the page for tests (testing.js), and with it `&speed=N` runs the
// programs' clock N times as fast.
const search = new URLSearchParams(location.search);
export const program = search.get('program') === 'notice' ? 'notice' : 'velmor';
export const testing = search.has('test');
export const speed = testing ? Math.max(1, Number(search.get('speed')) || 1) : 1;

const loading = document.getElementById('loading');
const end = document.getElementById('end');
const statusLine = document.getElementById('status');
const again = document.getElementById('again');
const noteLine = document.getElementById('note');

// Says `text` where the page says how a run ended, with a button that does
// `action`; Enter on it acts on its own, so no key of it reaches what follows.
let action = null;
export function say(text, buttonText, then) {
  loading.hidden = true;
  statusLine.textContent = text;
  again.textContent = buttonText;
  action = then;
  end.hidden = false;
  again.focus();
}
export function unsay() {
  end.hidden = true;
}
// Says what does not stop the program but works less well than it should.
export function note(text) {
  noteLine.textContent = text;
  noteLine.hidden = false;
}
again.addEventListener('click', () => action?.());
again.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  action?.();
});

// A failure to load or start, said as it stands ("the server answered 404
// for ./velmor.wasm"); `stage` tells what could not be done to the program.
export class Failure extends Error {
  constructor(message, stage = 'loaded') {
    super(message);
    this.stage = stage;
  }
}

// The response for `file`, or the Failure that says why there is none.
async function fetchFile(file, options) {
  let response;
  try {
    response = await fetch(file, options);
  } catch {
    throw new Failure(`no answer came for ${file}`);
  }
  if (!response.ok) throw new Failure(`the server answered ${response.status} for ${file}`);
  return response;
}

// What the server says of `file`, asked afresh: null where it gives it.
const answerFor = (file) => fetchFile(file, { cache: 'no-store' }).then(() => null, (error) => error.message);

// A module imported, or the failure that names the file that failed: the
// first of `files` (the module and those it imports) that the server does
// not give, else the module, which came but did not start.
async function importModule(url, files) {
  try {
    return await import(url);
  } catch (error) {
    for (const file of files) {
      const answer = await answerFor(file);
      if (answer) throw new Failure(answer);
    }
    throw new Failure(`${files[0]} could not be started (${error.message})`);
  }
}

// The program's WebAssembly, compiled while it arrives where the server says
// what it is, else once it has come.
async function compileWasm(file) {
  const response = await fetchFile(file);
  try {
    if (response.headers.get('Content-Type')?.startsWith('application/wasm')) {
      return await WebAssembly.compileStreaming(response);
    }
    return await WebAssembly.compile(await response.arrayBuffer());
  } catch (error) {
    throw new Failure(`${file} could not be compiled (${error.name}: ${error.message})`);
  }
}

// Each download is kept once it has succeeded and made afresh after a
// failure. A module import that failed is remembered by the browser, so a
// later try asks for the module under an address of its own.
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

// Downloads fetched afresh at the next try ('font', 'module', 'wasm'): after
// a run that stopped on an error, or a file that came but was no good.
export function forget(...names) {
  for (const name of names) kept.delete(name);
}

// The font's bytes, the program's module factory and its compiled WebAssembly.
export function loadProgram() {
  const fresh = attempt++ === 0 ? '' : `?attempt=${attempt}`;
  const glue = `./${program}.js`;
  return Promise.all([
    keep('font', () => fetchFile('./vga9x16.font').then((response) => response.arrayBuffer())),
    keep('module', () => importModule(glue + fresh, [glue]).then((module) => module.default)),
    keep('wasm', () => compileWasm(`./${program}.wasm`)),
  ]);
}

// Started at once; the page awaits it. The page's modules, named in the
// document's module preloads, are the page's to say when they fail: what
// the browser once failed to load a new page only loads afresh.
export const firstLoad = loadProgram();
firstLoad.catch(() => {});
const pageModules = [...document.querySelectorAll('link[rel=modulepreload]')]
  .map((link) => `./${link.getAttribute('href')}`);
// The page works on without its style sheet, and says so.
const style = document.querySelector('link[rel=stylesheet]');
const unstyled = async () => note(`${await answerFor('./page.css') ?? './page.css could not be read'}: ` +
                                  'the page is shown without its style.');
if ('failed' in style.dataset) unstyled();
else style.addEventListener('error', unstyled);

// Not awaited here: the page's modules import this one.
(testing ? importModule('./testing.js', ['./testing.js']) : Promise.resolve())
  .then(() => importModule('./page.js', pageModules))
  .catch((error) => say(`${program} could not be loaded: ${error.message}.`, 'Try again',
                        () => location.reload()));
