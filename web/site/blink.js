// Blinking cells. The terminal keeps the blink attribute but draws such cells
// steady, so a layer over the screen covers them with their background
// colour every other half second. It is rebuilt only when the terminal has
// taken new output, and its timer runs only while some cell blinks.
import { cellColour, css } from './palette.js';
import { COLUMNS, ROWS, eachCell } from './screen.js';

const HALF_PERIOD_MS = 500;

export class BlinkLayer {
  constructor(terminal) {
    this.terminal = terminal;
    this.layer = document.createElement('div');
    this.layer.className = 'blink-layer';
    this.layer.classList.add('steady');
    terminal.element.querySelector('.xterm-screen').append(this.layer);
    this.shape = '';
    this.timer = null;
    terminal.onWriteParsed(() => this.update());
  }

  // The runs of blinking glyph cells, as one cover per run.
  update() {
    const runs = [];
    let run = null;
    eachCell(this.terminal, (row, column, cell) => {
      const blinks = cell && cell.isBlink() !== 0 && cell.getChars().trim() !== '';
      const background = blinks ? cellColour(cell, true) ?? 0 : -1;
      if (run && blinks && run.row === row && run.end === column && run.background === background) {
        run.end = column + 1;
      } else if (blinks) {
        run = { row, start: column, end: column + 1, background };
        runs.push(run);
      }
    });
    const shape = JSON.stringify(runs);
    if (shape === this.shape) return;
    this.shape = shape;
    this.layer.replaceChildren(...runs.map((r) => this.cover(r)));
    if (runs.length > 0 && this.timer === null) {
      this.timer = setTimeout(() => this.toggle(), HALF_PERIOD_MS);
    } else if (runs.length === 0) {
      clearTimeout(this.timer);
      this.timer = null;
      this.layer.classList.add('steady');
    }
  }

  cover(run) {
    const box = document.createElement('div');
    box.style.left = (100 * run.start) / COLUMNS + '%';
    box.style.width = (100 * (run.end - run.start)) / COLUMNS + '%';
    box.style.top = (100 * run.row) / ROWS + '%';
    box.style.height = 100 / ROWS + '%';
    box.style.background = css(run.background);
    return box;
  }

  toggle() {
    this.layer.classList.toggle('steady');
    this.timer = setTimeout(() => this.toggle(), HALF_PERIOD_MS);
  }
}
