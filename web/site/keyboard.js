// The keyboard: the page's hidden input field turns keys into the bytes a
// terminal sends for them, which the program's console decodes. Keys that
// make no text (Enter, the arrows, the function keys, Ctrl and Alt with a
// key) are read from their keydown; typed text comes from the field's own
// input events, and composed text (dead keys, input methods, phone keyboards
// that compose words) once, when its composition ends. The rules are pure
// functions, `keyAction` and `inputBytes`; `Keyboard` applies them.

// The escape sequences of the keys without a character, as xterm sends them:
// ESC [ final, or with modifiers ESC [ 1 ; 1+modifiers final.
const CURSOR_KEYS = { ArrowUp: 'A', ArrowDown: 'B', ArrowRight: 'C', ArrowLeft: 'D', Home: 'H', End: 'F' };
// ESC O final (SS3), with modifiers ESC [ 1 ; 1+modifiers final.
const SS3_KEYS = { F1: 'P', F2: 'Q', F3: 'R', F4: 'S' };
// ESC [ number ~, with modifiers ESC [ number ; 1+modifiers ~.
const TILDE_KEYS = { Insert: 2, Delete: 3, PageUp: 5, PageDown: 6, F5: 15, F6: 17, F7: 18, F8: 19,
                     F9: 20, F10: 21, F11: 23, F12: 24 };
// Ctrl with a key that is no letter: its control character.
const CTRL_KEYS = { ' ': '\x00', '@': '\x00', '[': '\x1b', '\\': '\x1c', ']': '\x1d', '^': '\x1e',
                    '_': '\x1f', 3: '\x1b', 4: '\x1c', 5: '\x1d', 6: '\x1e', 7: '\x1f', 8: '\x7f' };
const CTRL_CODES = { Space: ' ', BracketLeft: '[', Backslash: '\\', BracketRight: ']' };

const oneCharacter = (text) => typeof text === 'string' && [...text].length === 1;

// What a key's press does, from its keydown's {key, code, ctrlKey, altKey,
// shiftKey, metaKey}, while `selected` (text is selected on the screen),
// `ended` (the program has ended) and on a Mac (`mac`, where Option makes
// characters). One of:
//   {bytes}: the bytes that go to the program (the key's own action is stopped);
//   {act: 'break'}: Break (Ctrl+Pause, which PC keyboards label Ctrl+Break);
//   {act: 'copy' | 'paste' | 'leave'}: the browser's own (copy, paste, or focus
//     moves on), nothing to the program;
//   null: nothing here; any text the key makes comes by the field's input events.
export function keyAction(event, { selected = false, ended = false, mac = false } = {}) {
  const { key, code, shiftKey: shift, altKey: alt, metaKey: meta } = event;
  const ctrl = event.ctrlKey;
  const command = mac ? meta : ctrl;
  if (ctrl && (code === 'Pause' || key === 'Cancel' || key === 'Pause')) return { act: 'break' };
  if (key === 'Tab' && (shift || ended)) return { act: 'leave' };
  if (ended) return null;
  const lower = oneCharacter(key) ? key.toLowerCase() : key;
  if (command && !alt && lower === 'c' && selected) return { act: 'copy' };
  if ((command && !alt && lower === 'v') || (shift && !ctrl && !alt && key === 'Insert')) return { act: 'paste' };
  if (meta) return null;  // the system's and the browser's own
  // xterm's modifier parameter: 1 + Shift 1 + Alt 2 + Ctrl 4.
  const modifiers = (shift ? 1 : 0) | (alt ? 2 : 0) | (ctrl ? 4 : 0);
  const escape = alt ? '\x1b' : '';
  if (key in CURSOR_KEYS) {
    return { bytes: modifiers ? `\x1b[1;${modifiers + 1}${CURSOR_KEYS[key]}` : `\x1b[${CURSOR_KEYS[key]}` };
  }
  if (key in SS3_KEYS) {
    return { bytes: modifiers ? `\x1b[1;${modifiers + 1}${SS3_KEYS[key]}` : `\x1bO${SS3_KEYS[key]}` };
  }
  if (key in TILDE_KEYS) {
    return { bytes: modifiers ? `\x1b[${TILDE_KEYS[key]};${modifiers + 1}~` : `\x1b[${TILDE_KEYS[key]}~` };
  }
  switch (key) {
    case 'Enter': return { bytes: `${escape}\r` };
    case 'Backspace': return { bytes: escape + (ctrl ? '\x08' : '\x7f') };
    case 'Escape': return { bytes: `${escape}\x1b` };
    case 'Tab': return ctrl ? null : { bytes: `${escape}\t` };  // Ctrl+Tab is the browser's
    default: break;
  }
  if (!oneCharacter(key)) return null;  // Shift alone, Dead, an input method's Process...
  if (ctrl && alt) return null;  // AltGr on Windows: a character of the layout
  if (ctrl) {
    // A letter by the key's character, or by its place where the layout writes no Latin letter.
    const letter = /^[a-z]$/.test(lower) ? lower : /^Key[A-Z]$/.test(code) ? code[3].toLowerCase() : null;
    if (letter && !shift) return { bytes: String.fromCharCode(letter.charCodeAt(0) - 96) };
    const other = CTRL_KEYS[key] ?? CTRL_KEYS[CTRL_CODES[code]];
    return other && (!shift || key === '_' || key === '@') ? { bytes: other } : null;
  }
  if (alt && !mac) return { bytes: escape + key };
  return null;  // a character: it comes by the input events
}

// The bytes of text that comes by the field's input events (`inputType`
// and `data` of a beforeinput event), or null for an input left to the field
// (a composition's updates, which its end delivers whole).
export function inputBytes(inputType, data) {
  switch (inputType) {
    case 'insertText':
    case 'insertReplacementText':
      return data ? lineEnds(data) : null;
    case 'insertLineBreak':
    case 'insertParagraph':
      return '\r';
    case 'deleteContentBackward':
      return '\x7f';
    case 'deleteContentForward':
      return '\x1b[3~';
    default:
      return null;
  }
}

// Text typed as keys: each line end an Enter.
export const lineEnds = (text) => text.replace(/\r\n?|\n/g, '\r');

const CARET_REST_MS = 2000;  // no key for this long: the field's caret rests

// The hidden field: `send(text)` gives a program what the keys make,
// `onBreak()` is Break, `state()` tells {selected, ended}, `copyText()` the
// selection's text, and `onKey()` is told of each key and composition first.
export class Keyboard {
  constructor(field, { send, onBreak, state, copyText, onKey }) {
    this.field = field;
    this.onBreak = onBreak;
    this.send = send;
    this.state = state;
    this.onKey = onKey;
    this.touch = false;  // in the page's touch layout (setTouch)
    field.addEventListener('keydown', onKey, true);
    field.addEventListener('compositionstart', onKey, true);
    const mac = /Mac|iPhone|iPad/.test(navigator.platform);
    let composing = false;
    field.addEventListener('keydown', (event) => {
      if (event.isComposing || event.keyCode === 229) return;  // the input method's
      if (this.apply(keyAction(event, { ...state(), mac }))) event.preventDefault();
    });
    field.addEventListener('beforeinput', (event) => {
      if (event.isComposing || composing) return;
      const bytes = inputBytes(event.inputType, event.data);
      if (bytes === null) return;
      if (event.cancelable) {
        event.preventDefault();  // the field stays empty
        send(bytes);
      } else if (!event.inputType.startsWith('insert')) {
        send(bytes);  // a deletion in the empty field changes nothing there
      }
    });
    field.addEventListener('compositionstart', () => {
      composing = true;
      field.classList.add('composing');
    });
    field.addEventListener('compositionend', (event) => {
      composing = false;
      field.classList.remove('composing');
      if (event.data) send(lineEnds(event.data));
      field.value = '';
    });
    // Text that reached the field all the same (an insertion the browser
    // would not let be stopped, an editing command) goes now; and no
    // character stays in the field to be taken for the start of a later word.
    field.addEventListener('input', (event) => {
      if (event.isComposing || composing) return;
      if (field.value) send(lineEnds(field.value));
      field.value = '';
    });
    field.addEventListener('paste', (event) => {
      event.preventDefault();
      const text = event.clipboardData?.getData('text/plain') ?? '';
      if (text && !state().ended) send(lineEnds(text));
    });
    // A copy while the screen has the keys copies its selection.
    document.addEventListener('copy', (event) => {
      if (document.activeElement !== field) return;
      const text = copyText();
      if (text === null) return;
      event.clipboardData.setData('text/plain', text);
      event.preventDefault();
    });
    this.quietCaret();
  }

  focus() {
    this.field.focus({ preventScroll: true });
  }

  // A key pressed on the page rather than the keyboard (a touch screen's row
  // of keys), named as a keydown names it: the same bytes as that key's, or
  // 'Break'.
  press(key) {
    this.onKey();
    const event = { key, code: key, ctrlKey: false, altKey: false, shiftKey: false, metaKey: false };
    this.apply(key === 'Break' ? { act: 'break' } : keyAction(event, this.state()));
  }

  // Does a key's action (keyAction) here: its bytes to the program, or
  // Break. Whether it did either, for the key's own action is then stopped.
  apply(action) {
    if (action?.bytes !== undefined) this.send(action.bytes);
    else if (action?.act === 'break') this.onBreak();
    else return false;
    return true;
  }

  // A focused text field's caret blinks, and every blink costs the browser a
  // frame. The field keeps none while no key comes: it is read-only when idle
  // and writable again from a key's press, before the key does anything. In
  // the page's touch layout it stays writable, for only a writable field
  // brings up the keyboard.
  quietCaret() {
    const field = this.field;
    let timer = null;
    this.rest = () => { field.readOnly = !this.touch; };
    field.addEventListener('keydown', () => {
      field.readOnly = false;
      clearTimeout(timer);
      timer = setTimeout(this.rest, CARET_REST_MS);
    }, true);
    this.rest();
  }

  // Whether the page is in its touch layout (touch.js), as it turns.
  setTouch(touch) {
    this.touch = touch;
    this.rest();
  }
}
