// What a page opened for tests (`?test`) shows of itself, loaded before the
// page's other modules and only then: the work the page asks of the browser,
// counted as it is asked, for tests that check that a waiting page does
// none; and, from the page, what went to the program and came from it.
//   consoleWork(): {frames, timers, draws, layouts, phases}: animation
//     frames and timers that ran (and timers started in the programs' timer
//     worker), canvas drawings, layout reads, and blink phases shown;
//   consoleHistory(): [{at, rows, work}]: each screen the program showed,
//     `at` on the programs' clock in milliseconds, `work` as it stood then;
//   consoleInput(): what the keys gave the program, each a string of the
//     bytes sent (as code units) or 'break';
//   consoleWaiting(): how the program waits: 'key' (for input alone),
//     'timed' (for input or its timeout), or null (it runs, or has ended).
const work = { frames: 0, timers: 0, draws: 0, layouts: 0 };
let page = { phases: () => 0, history: () => [], input: () => [], waiting: () => null };

// Each call of a method counted.
function count(object, name, field) {
  const original = object[name];
  object[name] = function counted(...args) {
    ++work[field];
    return original.apply(this, args);
  };
}
// Each run of a callback counted, whenever it was asked for.
function countRuns(name, field) {
  const original = window[name];
  window[name] = function asked(callback, ...rest) {
    if (typeof callback !== 'function') return original.call(this, callback, ...rest);
    return original.call(this, function ran(...args) {
      ++work[field];
      return callback.apply(this, args);
    }, ...rest);
  };
}
countRuns('requestAnimationFrame', 'frames');
countRuns('setTimeout', 'timers');
countRuns('setInterval', 'timers');
count(CanvasRenderingContext2D.prototype, 'putImageData', 'draws');
count(CanvasRenderingContext2D.prototype, 'drawImage', 'draws');
count(CanvasRenderingContext2D.prototype, 'fillRect', 'draws');
count(Element.prototype, 'getBoundingClientRect', 'layouts');
const offsetWidth = Object.getOwnPropertyDescriptor(HTMLElement.prototype, 'offsetWidth');
Object.defineProperty(HTMLElement.prototype, 'offsetWidth', {
  ...offsetWidth,
  get() {
    ++work.layouts;
    return offsetWidth.get.call(this);
  },
});
// A timer started in the worker: a message {id, ms}.
const post = Worker.prototype.postMessage;
Worker.prototype.postMessage = function counted(message, ...rest) {
  if (message?.ms !== undefined) ++work.timers;
  return post.call(this, message, ...rest);
};

// The counts as they stand.
export const counts = () => ({ ...work, phases: page.phases() });
window.consoleWork = counts;
window.consoleHistory = () => page.history();
window.consoleInput = () => page.input();
window.consoleWaiting = () => page.waiting();

// The page tells what only it knows: `phases()`, `history()`, `input()`, `waiting()`.
export function expose(own) {
  page = own;
}
