// Selecting the screen's text with the mouse, as on a web page: press and
// drag selects from cell to cell in reading order, a double click selects a
// word, a click clears. The selection is cells, [first, last] counted row by
// row from 0; its text is what Ctrl+C copies.
import { COLUMNS, ROWS } from './screen.js';

// The text of cells `first` to `last` of `rows` (25 strings of 80 glyphs):
// each row's part without its trailing blanks, rows joined by line ends.
export function selectedText(rows, [first, last]) {
  const lines = [];
  for (let row = Math.floor(first / COLUMNS); row <= Math.floor(last / COLUMNS); ++row) {
    const from = Math.max(first - row * COLUMNS, 0);
    const to = Math.min(last - row * COLUMNS, COLUMNS - 1);
    lines.push([...rows[row]].slice(from, to + 1).join('').replace(/[ \u00a0]+$/, '').replaceAll('\u00a0', ' '));
  }
  return lines.join('\n');
}

export class Selection {
  // `rowAt(row)` gives a row's glyphs; `changed()` is told of every change.
  constructor(element, rowAt, changed) {
    this.cells = null;
    this.changed = changed;
    let anchor = null;
    let moved = false;
    const cellAt = (event) => {
      const box = element.getBoundingClientRect();
      const clamp = (n, count) => Math.min(count - 1, Math.max(0, Math.floor(n * count)));
      return clamp((event.clientY - box.top) / box.height, ROWS) * COLUMNS +
             clamp((event.clientX - box.left) / box.width, COLUMNS);
    };
    element.addEventListener('pointerdown', (event) => {
      if (event.pointerType === 'touch' || event.button !== 0) return;
      anchor = cellAt(event);
      moved = false;
      element.setPointerCapture(event.pointerId);
      event.preventDefault();  // no text selection of the page itself
    });
    element.addEventListener('pointermove', (event) => {
      if (anchor === null) return;
      const cell = cellAt(event);
      if (cell !== anchor) moved = true;
      if (moved) this.select(anchor, cell);
    });
    element.addEventListener('pointerup', () => {
      if (anchor !== null && !moved) this.clear();
      anchor = null;
    });
    element.addEventListener('dblclick', (event) => {
      const cell = cellAt(event);
      const text = [...rowAt(Math.floor(cell / COLUMNS))];
      const blank = (index) => /\s/.test(text[index % COLUMNS]);
      if (blank(cell)) return;
      const start = cell - (cell % COLUMNS);
      let first = cell;
      let last = cell;
      while (first > start && !blank(first - 1)) --first;
      while (last < start + COLUMNS - 1 && !blank(last + 1)) ++last;
      this.select(first, last);
    });
  }

  select(from, to) {
    this.cells = from <= to ? [from, to] : [to, from];
    this.changed();
  }

  clear() {
    if (this.cells === null) return;
    this.cells = null;
    this.changed();
  }
}
