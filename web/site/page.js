// The page: one program of the two on an 80x25 terminal, drawn in the VGA
// font at the largest whole multiple of its 720x400 pixels that fits the
// window, with a Break button, and at the end what ended it and a way to
// play again. The terminal (invisible over the drawing) keeps the cells,
// reads the keyboard and holds the selection; the drawing and the words for
// screen readers are made from its cells.
import { Terminal } from './xterm.js';
import { ScreenCanvas, fitSize, readFont } from './canvas.js';
import { PageDevice, WorkerTimers } from './device.js';
import { firstLoad, load, program } from './load.js';
import { THEME } from './palette.js';
import { COLUMNS, ROWS, ScreenText, readScreen } from './screen.js';
import { selectWithMouse } from './selection.js';
import { Sound } from './sound.js';

const CARET_REST_MS = 2000;  // no key for this long: the input field's caret rests
const OPEN_LATEST_MS = 1000;  // the terminal opens by then even if nothing was drawn
const NAMES = { velmor: 'the yes-or-no talking board', notice: 'three stored pages' };
document.title = `${program}: ${NAMES[program]}`;
document.querySelector(`nav a[data-program="${program}"]`).setAttribute('aria-current', 'page');

const room = document.getElementById('terminal');
const box = document.getElementById('screen');
const canvas = box.querySelector('canvas');
const loadingNote = document.getElementById('loading');
const statusLine = document.getElementById('status');
const end = document.getElementById('end');
const again = document.getElementById('again');
const breakButton = document.getElementById('break');
const fillBox = document.getElementById('fill');

const terminal = new Terminal({
  cols: COLUMNS, rows: ROWS, scrollback: 0, theme: THEME,
  fontFamily: 'monospace', fontSize: 16, lineHeight: 1, cursorBlink: false,
});
// Whether the program shows the cursor, as the terminal was last told (DECTCEM).
let cursorVisible = true;
const cursorMode = (visible) => (params) => {
  if (params.includes(25)) cursorVisible = visible;
  return false;  // the terminal acts on it as well
};
terminal.parser.registerCsiHandler({ prefix: '?', final: 'h' }, cursorMode(true));
terminal.parser.registerCsiHandler({ prefix: '?', final: 'l' }, cursorMode(false));

const timers = new WorkerTimers('./timer.js');
const encoder = new TextEncoder();
let device = null;
let status = null;
let screen = null;  // the drawing, once the font has come

// ---- What ended the program, said plainly.
function ending(exitStatus) {
  if (exitStatus === 0) return `${program} has ended (status 0).`;
  if (exitStatus === 255) return `${program} was broken off (status 255).`;
  if (exitStatus === 1) return `${program} stopped on a fault (status 1).`;
  return `${program} ended with status ${exitStatus}.`;
}

// However the program ended (its exit, an abort, a failed load), its device
// takes no more keys.
function showEnd(text, buttonText = 'Play again') {
  if (device) device.ended = true;
  statusLine.textContent = text;
  again.textContent = buttonText;
  end.hidden = false;
  breakButton.disabled = true;
  again.focus();
}

// ---- Keys: the terminal's, but for the page's own few.
terminal.attachCustomKeyEventHandler((event) => {
  if (event.type !== 'keydown') return true;
  const command = event.ctrlKey || event.metaKey;
  const key = event.key.toLowerCase();
  // With a selection, Ctrl+C copies it (the terminal answers the copy event).
  if (command && !event.shiftKey && key === 'c' && terminal.hasSelection()) return false;
  // Ctrl+V pastes: the browser's paste event brings the text as typed keys.
  if (command && !event.shiftKey && key === 'v') return false;
  // Ctrl+Pause (a PC keyboard's Ctrl+Break) is Break.
  if (event.ctrlKey && (event.code === 'Pause' || event.key === 'Cancel')) {
    event.preventDefault();
    if (device) device.break();
    return false;
  }
  // Shift+Tab always leaves the screen; Tab too once the program has ended.
  if (key === 'tab' && (event.shiftKey || !device || device.ended)) return false;
  return true;
});
terminal.onData((data) => device && device.input(encoder.encode(data)));
terminal.onBinary((data) => device && device.input(Uint8Array.from(data, (c) => c.charCodeAt(0))));
// Break, and the keys back to the screen for the key that follows it.
breakButton.addEventListener('click', () => {
  terminal.focus();
  if (device) device.break();
});

// A refused key rings the bell: the screen flashes once, and beeps.
const sound = new Sound(document.getElementById('sound'), () => terminal.focus());
terminal.onBell(() => {
  sound.beep();
  box.classList.remove('bell');
  void box.offsetWidth;  // starts the flash afresh when bells come close together
  box.classList.add('bell');
});
box.addEventListener('animationend', () => box.classList.remove('bell'));

// ---- Size: the largest whole multiple of 720x400 device pixels that fits,
// centred on whole device pixels; or, by choice, as large as fits.
// The choice is remembered where the browser lets the page store it; where it
// refuses (storage blocked), it holds for the visit.
const FILL_KEY = 'quillon-fill';
const stored = (use) => {
  try {
    return use(localStorage);
  } catch {
    return null;
  }
};
let fill = stored((storage) => storage.getItem(FILL_KEY)) === 'yes';
fillBox.checked = fill;
fillBox.addEventListener('change', () => {
  fill = fillBox.checked;
  stored((storage) => storage.setItem(FILL_KEY, fill ? 'yes' : 'no'));
  fit();
  terminal.focus();
});

function fit() {
  const ratio = devicePixelRatio;
  const r = room.getBoundingClientRect();
  // The whole device pixels inside the room.
  const left = Math.ceil(r.left * ratio);
  const top = Math.ceil(r.top * ratio);
  const width = Math.floor(r.right * ratio) - left;
  const height = Math.floor(r.bottom * ratio) - top;
  const size = fitSize(width, height, fill);
  const x = left + Math.floor((width - size.width) / 2);
  const y = top + Math.floor((height - size.height) / 2);
  Object.assign(box.style, {
    left: `${x / ratio - r.left}px`, top: `${y / ratio - r.top}px`,
    width: `${size.width / ratio}px`, height: `${size.height / ratio}px`,
  });
  canvas.classList.toggle('crisp', size.crisp);
}

// Refitted when the room changes (once per frame at most) and when the
// device pixel ratio does (a move to another screen, the browser's zoom).
let refit = null;
new ResizeObserver(() => {
  if (refit === null) refit = requestAnimationFrame(() => { refit = null; fit(); });
}).observe(room);
(function watchRatio() {
  matchMedia(`(resolution: ${devicePixelRatio}dppx)`).addEventListener('change', () => {
    fit();
    watchRatio();
  }, { once: true });
})();

// ---- Starting, loading and failing.

// Starts the program afresh, fetching again whatever failed to load before.
let firstTry = firstLoad;
async function start() {
  status = null;
  end.hidden = true;
  breakButton.disabled = false;
  terminal.reset();
  cursorVisible = true;
  const own = new PageDevice(terminal, timers, (exitStatus) => {
    status = exitStatus;
    showEnd(ending(exitStatus));
  });
  device = own;
  terminal.focus();
  if (canvas.hidden) loadingNote.hidden = false;
  try {
    const loaded = firstTry ?? load();
    firstTry = null;
    const [fontBytes, create, wasm] = await loaded;
    screen ??= new ScreenCanvas(canvas, terminal, readFont(fontBytes), () => cursorVisible);
    scheduleUpdate();
    await create({
      page: own,
      // The module was compiled while it arrived; here it only gets its imports.
      instantiateWasm: (imports, done) => {
        WebAssembly.instantiate(wasm, imports).then((instance) => done(instance, wasm));
        return {};
      },
      onAbort: (reason) => showEnd(`${program} stopped: ${reason}`),
    });
  } catch (error) {
    loadingNote.hidden = true;
    showEnd(`${program} could not be loaded: ${error.message}.`, 'Try again');
  }
}

again.addEventListener('click', start);
// Enter on the button starts afresh on its own: no key of it reaches the new run.
again.addEventListener('keydown', (event) => {
  if (event.key !== 'Enter') return;
  event.preventDefault();
  start();
});

// A focused text field's caret blinks, and every blink costs the browser a
// frame. The terminal's hidden input field keeps none while no key comes: it
// is read-only when idle and writable again from a key's press, before the
// key does anything. On a touch screen it stays writable, for only a
// writable field brings up the keyboard.
function quietCaret(field) {
  if (matchMedia('(any-pointer: coarse)').matches) return;
  let timer = null;
  const rest = () => { field.readOnly = true; };
  field.addEventListener('keydown', () => {
    field.readOnly = false;
    clearTimeout(timer);
    timer = setTimeout(rest, CARET_REST_MS);
  }, true);
  rest();
}

// ---- The screen. The program starts at once and the drawing shows its
// first screen; only then does the terminal open (its input, its selection),
// so that nothing delays that picture. The terminal's own renderer stays
// idle (page.css): the drawing and the text for screen readers are made
// from its cells, once a frame at most, for the rows that changed.
const screenText = new ScreenText(document.getElementById('screen-text'), terminal);
let opened = false;
function openTerminal() {
  if (opened) return;
  opened = true;
  terminal.open(box);
  quietCaret(terminal.textarea);
  if (end.hidden) terminal.focus();
}

let wrote = false;  // whether the program has drawn anything yet
let update = null;
function scheduleUpdate() {
  update ??= requestAnimationFrame(() => {
    update = null;
    if (!screen) return;
    screenText.update(screen.update());
    // The first picture is the program's first screen, not an empty one.
    if (canvas.hidden && wrote) {
      loadingNote.hidden = true;
      canvas.hidden = false;
      requestAnimationFrame(() => {
        performance.mark('first-screen');
        import('./offline.js').then((offline) => offline.keepSite(), () => {});
        setTimeout(openTerminal);
      });
    }
  });
}
terminal.onWriteParsed(() => {
  wrote = true;
  scheduleUpdate();
});
setTimeout(openTerminal, OPEN_LATEST_MS);  // a program slow to draw gets its keys meanwhile

fit();
selectWithMouse(box, terminal, (cells) => {
  if (!screen) return;
  screen.select(cells);
  scheduleUpdate();
});
// A click anywhere gives the keys back to the terminal (a tap brings up the keyboard).
document.addEventListener('click', (event) => {
  if (!event.target.closest('button, a, input, label')) terminal.focus();
});

// For tests: a read-only view of what the terminal holds, and the characters
// drawn that the font lacks.
window.consoleScreen = () => readScreen(terminal, cursorVisible, status);
window.consoleMissingGlyphs = () => (screen ? [...screen.missing] : []);

start();
