// The page: one program of the two on a terminal emulator of 80x25 cells,
// scaled to the window, with a Break button, and at the end the exit status
// and a way to play again. `?program=notice` picks notice; velmor otherwise.
import { Terminal } from './xterm.js';
import { WebglAddon } from './addon-webgl.js';
import { PageDevice } from './device.js';
import { THEME } from './palette.js';
import { COLUMNS, ROWS, readScreen } from './screen.js';

const program = new URLSearchParams(location.search).get('program') === 'notice' ? 'notice'
                                                                                  : 'velmor';
// The program's code is fetched while the terminal starts, once for every game.
const factory = import(`./${program}.js`).then((module) => module.default);
const binary = fetch(`./${program}.wasm`).then((response) => response.arrayBuffer());

document.title = program;
document.querySelector(`nav a[data-program="${program}"]`).setAttribute('aria-current', 'page');

const host = document.getElementById('terminal');
// A first guess at the font size that fits (monospace cells are about 0.6 em
// wide and 1.2 em high); fit() corrects it once the terminal has measured.
const room = host.getBoundingClientRect();
const guess = Math.floor(Math.min(room.width / (COLUMNS * 0.6), room.height / (ROWS * 1.2)));
const terminal = new Terminal({
  cols: COLUMNS, rows: ROWS, scrollback: 0, theme: THEME,
  fontFamily: "'DejaVu Sans Mono', 'Liberation Mono', Menlo, Consolas, monospace",
  fontSize: Math.max(6, guess), lineHeight: 1, letterSpacing: 0,
  cursorStyle: 'underline', cursorBlink: false, cursorInactiveStyle: 'underline',
  minimumContrastRatio: 1, allowTransparency: false,
});
// Whether the program shows the cursor, as the terminal was last told (DECTCEM).
let cursorVisible = true;
const cursorMode = (visible) => (params) => {
  if (params.includes(25)) cursorVisible = visible;
  return false;  // the terminal acts on it as well
};
terminal.parser.registerCsiHandler({ prefix: '?', final: 'h' }, cursorMode(true));
terminal.parser.registerCsiHandler({ prefix: '?', final: 'l' }, cursorMode(false));

// The largest font size at which 80x25 cells fit the room left for them.
function fit() {
  const screen = host.querySelector('.xterm-screen');
  const size = terminal.options.fontSize;
  const room = host.getBoundingClientRect();
  const scale = Math.min(room.width / screen.offsetWidth, room.height / screen.offsetHeight);
  const fitting = Math.max(6, Math.floor(size * scale));
  if (fitting !== size) terminal.options.fontSize = fitting;
}

const encoder = new TextEncoder();
const statusLine = document.getElementById('status');
const end = document.getElementById('end');
const breakButton = document.getElementById('break');
let device = null;
let status = null;

function showEnd(text) {
  statusLine.textContent = text;
  end.hidden = false;
  breakButton.disabled = true;
}

terminal.onData((data) => device && device.input(encoder.encode(data)));
terminal.onBinary((data) => device && device.input(Uint8Array.from(data, (c) => c.charCodeAt(0))));
breakButton.addEventListener('click', () => device && device.break());
// A click anywhere gives the keys back to the terminal.
document.addEventListener('click', () => terminal.focus());

// Starts the program afresh; settles once the terminal has taken its first output.
function start() {
  status = null;
  end.hidden = true;
  breakButton.disabled = false;
  terminal.reset();
  cursorVisible = true;
  device = new PageDevice(terminal, (exitStatus) => {
    status = exitStatus;
    showEnd(`${program} ended with exit status ${exitStatus}.`);
  });
  terminal.focus();
  const shown = new Promise((done) => {
    const once = terminal.onWriteParsed(() => {
      once.dispose();
      done();
    });
  });
  Promise.all([factory, binary]).then(([create, wasmBinary]) => create({
    page: device,
    wasmBinary,
    onAbort: (reason) => showEnd(`${program} stopped: ${reason}`),
  })).catch((error) => showEnd(`${program} could not start: ${error.message}`));
  return shown;
}

document.getElementById('again').addEventListener('click', start);

// For tests: a read-only view of what the terminal in the page holds.
window.consoleScreen = () => readScreen(terminal, cursorVisible, status);

// The terminal opens on the program's first screen, so that its first picture
// is that screen; a program slow to start gets an empty terminal meanwhile.
await Promise.race([start(), new Promise((done) => setTimeout(done, 1000))]);
terminal.open(host);
try {
  // Draws box and block glyphs itself, joined; without WebGL the font draws them.
  const webgl = new WebglAddon();
  webgl.onContextLoss(() => webgl.dispose());
  terminal.loadAddon(webgl);
} catch (error) {
  console.info('drawing without WebGL:', error.message);
}

fit();
// Refitted whenever the room changes, once per frame at most.
let refit = null;
new ResizeObserver(() => {
  if (refit === null) refit = requestAnimationFrame(() => { refit = null; fit(); });
}).observe(host);
terminal.focus();
