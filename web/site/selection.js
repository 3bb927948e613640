// Selecting the screen's text with the mouse, as on a web page: press and
// drag selects from cell to cell in reading order, a double click selects a
// word, a click clears. The terminal holds the selection (and copies it);
// `show` gets the selected cells as [first, last], counted row by row, or null.
import { COLUMNS, ROWS } from './screen.js';

export function selectWithMouse(element, terminal, show) {
  let anchor = null;
  let moved = false;
  const cellAt = (event) => {
    const box = element.getBoundingClientRect();
    const clamp = (n, count) => Math.min(count - 1, Math.max(0, Math.floor(n * count)));
    return clamp((event.clientY - box.top) / box.height, ROWS) * COLUMNS +
           clamp((event.clientX - box.left) / box.width, COLUMNS);
  };
  const selectCells = (first, last) => {
    const [from, to] = first <= last ? [first, last] : [last, first];
    terminal.select(from % COLUMNS, Math.floor(from / COLUMNS), to - from + 1);
    show([from, to]);
  };
  const clear = () => {
    terminal.clearSelection();
    show(null);
  };
  // A selection the terminal drops (a reset, for one) is no longer shown.
  terminal.onSelectionChange(() => terminal.hasSelection() || show(null));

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
    if (moved) selectCells(anchor, cell);
  });
  element.addEventListener('pointerup', () => {
    if (anchor !== null && !moved) clear();
    anchor = null;
  });
  element.addEventListener('dblclick', (event) => {
    const cell = cellAt(event);
    const line = terminal.buffer.active.getLine(Math.floor(cell / COLUMNS));
    const text = line ? line.translateToString(false).padEnd(COLUMNS) : '';
    const blank = (index) => /\s/.test(text[index % COLUMNS] ?? ' ');
    if (blank(cell)) return;
    const start = cell - (cell % COLUMNS);
    let first = cell;
    let last = cell;
    while (first > start && !blank(first - 1)) --first;
    while (last < start + COLUMNS - 1 && !blank(last + 1)) ++last;
    selectCells(first, last);
  });
}
