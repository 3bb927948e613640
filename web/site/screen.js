// Reading the terminal in the page back as a text screen: what it holds,
// cell by cell, as a person sees it.
import { cellColour } from './palette.js';

export const ROWS = 25;
export const COLUMNS = 80;

// Calls `visit(row, column, cell)` (from 0) for every cell of the screen.
export function eachCell(terminal, visit) {
  const buffer = terminal.buffer.active;
  let cell;
  for (let row = 0; row < ROWS; ++row) {
    const line = buffer.getLine(buffer.baseY + row);
    for (let column = 0; column < COLUMNS; ++column) {
      cell = line ? line.getCell(column, cell) : undefined;
      visit(row, column, cell);
    }
  }
}

// The screen as {rows, attrs, cursor, status}: 25 strings of 80 characters,
// 25 rows of 80 {fg, bg, blink}, the cursor counted from 1.
export function readScreen(terminal, cursorVisible, status) {
  const rows = [];
  const attrs = [];
  eachCell(terminal, (row, column, cell) => {
    if (column === 0) {
      rows.push('');
      attrs.push([]);
    }
    rows[row] += cell ? cell.getChars() || ' ' : ' ';
    attrs[row].push(cell ? { fg: cellColour(cell, false), bg: cellColour(cell, true),
                             blink: cell.isBlink() !== 0 }
                         : { fg: 7, bg: 0, blink: false });
  });
  const buffer = terminal.buffer.active;
  const cursor = {
    row: buffer.cursorY + 1,
    column: Math.min(buffer.cursorX + 1, COLUMNS),
    visible: cursorVisible,
  };
  return { rows, attrs, cursor, status };
}

// Box-drawing, block and shade glyphs: the screens' frames and plates, which
// assistive technology would read out glyph by glyph.
const DECORATION = /[\u2500-\u259f]+/g;

// The screen's words for assistive technology: one element per row in a live
// region, each changed only when its row's words do.
export class ScreenText {
  constructor(element, terminal) {
    this.terminal = terminal;
    this.rows = Array.from({ length: ROWS }, () => element.appendChild(document.createElement('div')));
  }

  // Reads rows `rows` (numbers from 0) again.
  update(rows) {
    const buffer = this.terminal.buffer.active;
    for (const row of rows) {
      const line = buffer.getLine(buffer.baseY + row);
      const text = (line ? line.translateToString(true) : '').replace(DECORATION, ' ')
        .replace(/\s+/g, ' ').trim();
      if (this.rows[row].textContent !== text) this.rows[row].textContent = text;
    }
  }
}
