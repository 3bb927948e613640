// The page: one program of the two on its 80x25 screen, drawn in the VGA
// font as large as the window allows, sharp at whole multiples (between them
// edges may be up to a device pixel soft), with a Break button, and at the
// end what ended it and a way to play again; on a touch screen a slim bar and
// a row of the keys a phone keyboard lacks. The program's device hands the
// page the console's cells; the page draws them, reads them out for screen
// readers and selects from them.
import { ScreenCanvas, readFont } from './canvas.js';
import { Choices } from './choices.js';
import { PageDevice, Timers, programClock } from './device.js';
import { Keyboard } from './keyboard.js';
import { keepFitted } from './layout.js';
import { Failure, firstLoad, forget, loadProgram, note, program, say, speed, testing,
         unsay } from './load.js';
import { ScreenReaderText } from './reader.js';
import { COLUMNS, Screen } from './screen.js';
import { Selection, selectedText } from './selection.js';
import { Sound } from './sound.js';
import { keepInView, keyRow, watchTouch } from './touch.js';

const NAMES = { velmor: 'the yes-or-no talking board', notice: 'three stored pages' };
document.title = `${program}: ${NAMES[program]}`;
document.querySelector(`nav a[data-program="${program}"]`).setAttribute('aria-current', 'page');

const room = document.getElementById('terminal');
const box = document.getElementById('screen');
const canvasElement = box.querySelector('canvas');
const loadingNote = document.getElementById('loading');
const controls = document.getElementById('controls');
const breakButton = document.getElementById('break');
const fillBox = document.getElementById('fill');
const wholeBox = document.getElementById('whole');
const soundBox = document.getElementById('sound');
const fullscreenButton = document.getElementById('fullscreen');
const menuButton = document.getElementById('menu');
const menu = document.getElementById('choices');
const footer = document.querySelector('footer');
const field = document.getElementById('keys');

const OWN_BLINK_MS = 500;  // each phase of the page's own blink, once the program has ended
const encoder = new TextEncoder();
const clock = programClock(speed);
const timers = new Timers((reason) => note(`The programs' timer could not start in a worker (${reason}): ` +
                                           'their pauses may run long while this tab is hidden.'));
let screen = null;  // the cells, and their drawing, once the font has come
let drawing = null;
let device = null;
let status = null;
let shown = false;  // whether the program's first screen is on the page
const history = [];  // for tests: each screen shown, and when
const inputs = [];  // for tests: what the keys gave the program

// ---- What ended the program, said plainly.
function ending(exitStatus) {
  if (exitStatus === 0) return `${program} has ended (status 0).`;
  if (exitStatus === 255) return `${program} was broken off (status 255).`;
  if (exitStatus === 1) return `${program} stopped on a fault (status 1).`;
  return `${program} ended with status ${exitStatus}.`;
}

// However a run ends (its exit, an abort, an error, a failed load), its
// device takes no more keys.
function finish(own, text, buttonText) {
  if (own.said || own !== device) return;
  own.said = true;
  own.ended = true;
  breakButton.disabled = true;
  say(text, buttonText, start);
}

// ---- The screen: what changed of it drawn as the program shows it, and
// for the selection once a frame at most.
const reader = new ScreenReaderText(document.getElementById('screen-text'));
const selection = new Selection(box, (row) => (screen ? screen.rowText(row) : ' '.repeat(COLUMNS)),
                                () => scheduleDraw());
let typedOn = null;  // the cursor's row when keys were typed since the last drawing
let frame = null;
function scheduleDraw() {
  frame ??= requestAnimationFrame(() => {
    frame = null;
    draw();
  });
}
function draw() {
  if (!screen) return;
  drawing.draw(screen, selection.cells);
  // A change only on the rows of the typing is its echo.
  const row = screen.cursor.row - 1;
  const echo = typedOn === null ? null : new Set([typedOn, row]);
  typedOn = null;
  reader.update(screen.takeChanges(), (r) => screen.rowText(r), echo);
  if (!shown && device) {
    // The first picture is the program's first screen, not an empty one.
    shown = true;
    loadingNote.hidden = true;
    canvasElement.hidden = false;
    controls.hidden = false;
    document.getElementById('key-row').hidden = false;
    // Marked once the frame that shows it is done: at the start of the next.
    requestAnimationFrame(() => requestAnimationFrame(() => {
      performance.mark('first-screen');
      // Only now the site is kept for visits with no network (offline.js).
      import('./offline.js').then((offline) => offline.keepSite(), () => {});
    }));
  }
}

// A refused key rings the bell: the screen flashes once.
function ringBell() {
  sound.beep();
  box.classList.remove('bell');
  void box.offsetWidth;  // starts the flash afresh when bells come close together
  box.classList.add('bell');
}
box.addEventListener('animationend', () => box.classList.remove('bell'));

// Once the program has ended, blinking cells blink on the page's own clock,
// as a terminal leaves them blinking.
let ownBlink = null;
function blinkOnItsOwn(on) {
  if (!on) {
    clearInterval(ownBlink);
    ownBlink = null;
  } else {
    ownBlink ??= setInterval(() => {
      screen.turnPhase();
      draw();
    }, OWN_BLINK_MS);
  }
}

function show(cells, row, column, flags) {
  if (screen.take(cells, row, column, flags)) ringBell();
  blinkOnItsOwn(screen.blinksOnItsOwn());
  if (testing) history.push({ at: clock.now(), rows: screen.read(null).rows, work: hooks.counts() });
  draw();
}

// ---- Keys, Break, and where clicks send the keys. The input field stands
// at the cursor when a key comes, where an input method shows its window.
function placeField() {
  if (!screen) return;
  const { row, column } = screen.cursor;
  Object.assign(field.style, { left: `${(column - 1) * 100 / COLUMNS}%`, top: `${(row - 1) * 4}%` });
}
const keyboard = new Keyboard(field, {
  onKey: placeField,
  send: (text) => {
    if (!device || device.ended) return;
    typedOn ??= screen ? screen.cursor.row - 1 : null;
    if (testing) inputs.push(text);
    device.input(encoder.encode(text));
  },
  onBreak: () => {
    if (testing && device && !device.ended) inputs.push('break');
    device?.break();
  },
  state: () => ({ selected: selection.cells !== null, ended: !device || device.ended }),
  copyText: () => (screen && selection.cells ? selectedText(screen.read(null).rows, selection.cells) : null),
});
breakButton.addEventListener('click', () => {
  keyboard.focus();
  keyboard.onBreak();
});
// A click anywhere gives the keys back to the screen (a tap brings up the
// keyboard), and closes the touch layout's menu.
document.addEventListener('click', (event) => {
  if (!event.target.closest('#controls')) menuButton.setAttribute('aria-expanded', 'false');
  if (!event.target.closest('button, a, input, label')) keyboard.focus();
});

// The keys back to the screen after a press of the page's own controls,
// while a run goes on; an ended run's button to play again keeps them.
const keysBack = () => {
  if (!device?.ended) keyboard.focus();
};

// ---- The visitor's choices, remembered: the screen's size (Fill the window
// and Whole pixels only, one or neither) and the bell's sound.
const choices = new Choices((error) => note(`This browser keeps nothing for this page (${error.message}): ` +
                                              'Fill the window, Whole pixels only and Sound hold for this visit.'));
const sound = new Sound();
sound.on = choices.remember(soundBox, 'quillon-sound', (on) => {
  sound.on = on;
  keysBack();
});
let size = null;
// Turning one of the two on turns the other off, whose change then stores
// it, refits and gives the keys back.
const sizeChoice = (other) => (on) => {
  if (on && other.checked) {
    other.checked = false;
    other.dispatchEvent(new Event('change'));
    return;
  }
  fit();
  keysBack();
};
choices.remember(fillBox, 'quillon-fill', sizeChoice(wholeBox));
choices.remember(wholeBox, 'quillon-whole', sizeChoice(fillBox));
const fit = keepFitted(room, box, () => ({ fill: fillBox.checked, whole: wholeBox.checked }), (fitted) => {
  size = fitted;
  drawing?.resize(fitted);
});

// ---- Fullscreen, the whole page, where the browser can: the keys stay with
// the screen as it enters and leaves, and the screen refits (its room grows
// and shrinks). Esc is the browser's there: it leaves fullscreen; where the
// browser lets a fullscreen page keep Esc (Chromium's keyboard lock), Esc is
// the program's and a long press of it leaves.
fullscreenButton.hidden = !document.fullscreenEnabled;
fullscreenButton.addEventListener('click', async () => {
  try {
    if (document.fullscreenElement) {
      await document.exitFullscreen();
    } else {
      await document.documentElement.requestFullscreen({ navigationUI: 'hide' });
      await navigator.keyboard?.lock?.(['Escape']).catch(() => {});  // refused: Esc stays the browser's
    }
  } catch (error) {
    note(`The browser would not change to or from fullscreen (${error.message}).`);
  }
  keysBack();
});
// The screen refits as its room changes size (layout.js).
document.addEventListener('fullscreenchange', () => {
  fullscreenButton.setAttribute('aria-pressed', String(document.fullscreenElement !== null));
});

// ---- A touch screen: the page's text and controls in one slim bar, its
// other choices and the font's credit behind Menu, and the row of keys.
const follow = keepInView();
watchTouch((touch) => {
  keyboard.setTouch(touch);
  (touch ? menu : document.body).append(footer);
  menuButton.setAttribute('aria-expanded', 'false');
  follow();
});
menuButton.addEventListener('click', () => {
  menuButton.setAttribute('aria-expanded', String(menuButton.getAttribute('aria-expanded') !== 'true'));
});
keyRow(document.getElementById('key-row'), (key) => keyboard.press(key), keysBack);

// ---- Starting, and failing to start. Each run gets a device of its own;
// the program is compiled once, and each run is a new instance of it.
let firstTry = firstLoad;
async function start() {
  status = null;
  unsay();
  breakButton.disabled = false;
  selection.clear();
  blinkOnItsOwn(false);
  const own = new PageDevice({
    clock, timers, show,
    onEnd: (exitStatus) => {
      status = exitStatus;
      finish(own, ending(exitStatus), 'Play again');
    },
  });
  device = own;
  keyboard.focus();
  if (!shown) loadingNote.hidden = false;
  const wasm = `./${program}.wasm`;
  try {
    const loaded = firstTry ?? loadProgram();
    firstTry = null;
    const [fontBytes, create, compiled] = await loaded;
    if (!screen) {
      let font;
      try {
        font = readFont(fontBytes);
      } catch (error) {
        forget('font');
        throw new Failure(`./vga9x16.font could not be read (${error.message})`);
      }
      screen = new Screen(font.chars);
      drawing = new ScreenCanvas(canvasElement, font, size);
    }
    screen.clear();
    // A run that stops on an error or an abort is said, and a try fetches the program afresh.
    const stopped = (text) => {
      forget('module', 'wasm');
      finish(own, `${program} stopped: ${text}.`, 'Try again');
    };
    await new Promise((ready, fail) => {
      create({
        page: own,
        // The module was compiled while it arrived; here it only gets its imports.
        instantiateWasm: (imports, done) => {
          WebAssembly.instantiate(compiled, imports).then((instance) => {
            try {
              done(instance, compiled);
            } catch (error) {
              stopped(error.message);
            }
          }, (error) => {
            forget('module', 'wasm');
            fail(new Failure(`${wasm} could not be instantiated (${error.name}: ${error.message})`, 'started'));
          });
          return {};
        },
        onAbort: (reason) => stopped(`${wasm} aborted (${reason})`),
      }).then(ready, fail);
    });
    own.onError = (error) => stopped(error.message);
  } catch (error) {
    loadingNote.hidden = true;
    finish(own, `${program} could not be ${error.stage ?? 'loaded'}: ${error.message}.`, 'Try again');
  }
}

// The documented view of the screen, read-only, for tests and for anyone
// scripting the page (docs/web.md).
window.consoleScreen = () => (screen ? screen.read(status) : null);
// For tests, and only in a page opened for them: test hooks (testing.js).
const hooks = testing ? await import('./testing.js') : null;
if (hooks) {
  hooks.expose({
    phases: () => screen?.phases ?? 0,
    history: () => history,
    input: () => inputs,
    waiting: () => (device?.waiter ? (device.timer === null ? 'key' : 'timed') : null),
  });
}
start();
