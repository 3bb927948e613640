// The screen as the program's console holds it: 2000 cells of a glyph code
// and an attribute byte, the cursor, how blinking cells show, and the bell.
// The page draws it, reads it out and selects from it; `read` is the view
// that consoleScreen() gives.

export const ROWS = 25;
export const COLUMNS = 80;
export const CELLS = ROWS * COLUMNS;

// Glyph codes that show nothing but the background.
export const blankGlyph = (code) => code === 0 || code === 32 || code === 255;

// How the program hands over blinking cells (the device's flags, bits 1-2):
// while it runs it blinks them itself, at its end it leaves them to the page.
const BLINK_GLYPH = 0;
const BLINK_BLANK = 1;

export class Screen {
  // `chars`: the 256 glyphs' characters, by code.
  constructor(chars) {
    this.chars = chars;
    this.clear();
  }

  // The screen before a program's first update: blank, light grey on black.
  clear() {
    this.cells = new Uint8Array(2 * CELLS);
    for (let i = 0; i < CELLS; ++i) this.cells.set([32, 0x07], 2 * i);
    this.cursor = { row: 1, column: 1, visible: false };
    this.blink = BLINK_GLYPH;
    this.ownPhaseOff = false;  // the page's own blink, once the program has ended
    this.phases = 0;  // how often blinking cells have changed phase
    this.changedRows = new Set(Array.from({ length: ROWS }, (_, row) => row));  // since `takeChanges`
  }

  // The rows (from 0) whose cells changed since the last call.
  takeChanges() {
    const rows = this.changedRows;
    this.changedRows = new Set();
    return rows;
  }

  // Takes an update from the program; returns whether it rings the bell.
  take(cells, row, column, flags) {
    const wasOff = this.phaseOff();
    for (let row = 0; row < ROWS; ++row) {
      if (this.changedRows.has(row)) continue;
      for (let i = 2 * row * COLUMNS; i < 2 * (row + 1) * COLUMNS; ++i) {
        if (cells[i] !== this.cells[i]) {
          this.changedRows.add(row);
          break;
        }
      }
    }
    this.cells = cells;
    this.cursor = { row, column, visible: (flags & 1) !== 0 };
    this.blink = (flags >> 1) & 3;
    this.ownPhaseOff = false;
    if (this.phaseOff() !== wasOff) ++this.phases;
    return (flags & 8) !== 0;
  }

  // Whether blinking cells show blank now.
  phaseOff() {
    return this.blink === BLINK_BLANK || (this.blink > BLINK_BLANK && this.ownPhaseOff);
  }

  // Whether the page blinks the cells itself (the program has ended) and any shows.
  blinksOnItsOwn() {
    return this.blink > BLINK_BLANK && this.hasBlinking();
  }

  // The page's own blink: the other phase.
  turnPhase() {
    this.ownPhaseOff = !this.ownPhaseOff;
    ++this.phases;
  }

  code(index) {
    return this.cells[2 * index];
  }

  attr(index) {
    return this.cells[2 * index + 1];
  }

  // A cell that blinks: the blink bit on a glyph that shows (a blank looks
  // the same in either phase).
  blinks(index) {
    return (this.attr(index) & 0x80) !== 0 && !blankGlyph(this.code(index));
  }

  hasBlinking() {
    for (let i = 0; i < CELLS; ++i) if (this.blinks(i)) return true;
    return false;
  }

  // Row `row` (from 0) as the characters of its glyphs, whatever the phase.
  rowText(row) {
    let text = '';
    for (let i = row * COLUMNS; i < (row + 1) * COLUMNS; ++i) text += this.chars[this.code(i)];
    return text;
  }

  // The screen as {rows, attrs, cursor, status, phase}: 25 strings of 80
  // glyphs, 25 rows of 80 {fg, bg, blink}, the cursor counted from 1, the
  // program's exit status (null while it runs), and whether blinking cells
  // show ('on') or are blank ('off') now.
  read(status) {
    const rows = [];
    const attrs = [];
    for (let row = 0; row < ROWS; ++row) {
      rows.push(this.rowText(row));
      const line = [];
      for (let i = row * COLUMNS; i < (row + 1) * COLUMNS; ++i) {
        const attr = this.attr(i);
        line.push({ fg: attr & 15, bg: (attr >> 4) & 7, blink: this.blinks(i) });
      }
      attrs.push(line);
    }
    return { rows, attrs, cursor: { ...this.cursor }, status, phase: this.phaseOff() ? 'off' : 'on' };
  }
}
