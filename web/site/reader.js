// The screen's words for assistive technology: one element per row in a
// live region, each changed only when its row's words change, so that a
// screen reader reads each new screen once. Blinking cells are read as their
// glyphs, so a blink changes nothing. What a key types into the program's
// entry is heard as the input field echoes it: rows that change only as the
// echo of typing are brought up to date with the next change that is not.
import { ROWS } from './screen.js';

// Box-drawing, block and shade glyphs: the screens' frames and plates, which
// a screen reader would read out glyph by glyph.
const DECORATION = /[\u2500-\u259f]+/g;

// A row's words: decoration left out, blanks run together.
export const rowWords = (text) => text.replace(DECORATION, ' ').replace(/\s+/g, ' ').trim();

export class ScreenReaderText {
  constructor(element) {
    this.rows = Array.from({ length: ROWS }, () => element.appendChild(document.createElement('div')));
    this.held = new Map();  // rows whose new words wait: row -> words
  }

  // Reads rows `rows` (numbers from 0, the rows whose cells changed) again,
  // `rowText(row)` giving a row's glyphs; `echo`, when the change is the echo
  // of typing, holds the rows it may change.
  update(rows, rowText, echo = null) {
    const changed = new Map();
    for (const row of rows) {
      const words = rowWords(rowText(row));
      if (words !== (this.held.get(row) ?? this.rows[row].textContent)) changed.set(row, words);
    }
    if (changed.size === 0) return;
    if (echo && [...changed.keys()].every((row) => echo.has(row))) {
      for (const [row, words] of changed) this.held.set(row, words);
      return;
    }
    for (const [row, words] of [...this.held, ...changed]) {
      if (this.rows[row].textContent !== words) this.rows[row].textContent = words;
    }
    this.held.clear();
  }
}
