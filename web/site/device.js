// The page's side of a program's device: each update of the screen comes to
// `show`; the program's waits are callbacks that a key, the Break button or
// a timer settle. Nothing polls: between events no code runs.

// The programs' clock: the browser's own, or, in a page opened for tests,
// one that runs `speed` times as fast (its waits as much shorter).
export function programClock(speed = 1) {
  const start = performance.now();
  const startDate = Date.now();
  const elapsed = () => (performance.now() - start) * speed;
  return {
    speed,
    now: () => (speed === 1 ? performance.now() : start + elapsed()),
    date: () => (speed === 1 ? new Date() : new Date(startDate + elapsed())),
  };
}

// The worker's whole program: {id, ms} starts a timer, {id} alone cancels
// it; each that runs out is posted back as its id. A hidden page's own
// timers are held back to whole seconds, a worker's are not, so the
// programs' pauses keep their length in a background tab.
function timerWorker() {
  const running = new Map();
  onmessage = ({ data: { id, ms } }) => {
    clearTimeout(running.get(id));
    running.delete(id);
    if (ms !== undefined) {
      running.set(id, setTimeout(() => {
        running.delete(id);
        postMessage(id);
      }, ms));
    }
  };
}

// Timers that run in a worker made from the code above; the page's own
// where no worker starts, `fallBack(reason)` told why.
export class Timers {
  constructor(fallBack) {
    this.entries = new Map();  // id -> {callback, due, own}
    this.next = 0;
    this.fallBack = fallBack;
    try {
      const code = new Blob([`(${timerWorker})();`], { type: 'text/javascript' });
      this.worker = new Worker(URL.createObjectURL(code));
      this.worker.onmessage = ({ data: id }) => this.fire(id);
      this.worker.onerror = (event) => this.withoutWorker(event.message || 'it stopped');
    } catch (error) {
      this.worker = null;
      queueMicrotask(() => fallBack(error.message));
    }
  }

  // The worker has failed: the timers running in it go on in the page.
  withoutWorker(reason) {
    if (!this.worker) return;
    this.worker.terminate();
    this.worker = null;
    for (const [id, entry] of this.entries) this.startOwn(id, entry);
    this.fallBack(reason);
  }

  startOwn(id, entry) {
    entry.own = setTimeout(() => this.fire(id), Math.max(0, entry.due - performance.now()));
  }

  start(ms, callback) {
    const id = ++this.next;
    const entry = { callback, due: performance.now() + ms, own: null };
    this.entries.set(id, entry);
    if (this.worker) this.worker.postMessage({ id, ms });
    else this.startOwn(id, entry);
    return id;
  }

  cancel(id) {
    const entry = this.entries.get(id);
    if (!entry) return;
    this.entries.delete(id);
    if (this.worker) this.worker.postMessage({ id });
    else clearTimeout(entry.own);
  }

  fire(id) {
    const entry = this.entries.get(id);
    this.entries.delete(id);
    if (entry) entry.callback();
  }
}

export class PageDevice {
  // `clock` from programClock; `timers` has start(ms, callback) -> id and
  // cancel(id); `show(cells, row, column, flags)` takes each update of the
  // screen; `onEnd(status)` the program's exit status.
  constructor({ clock, timers, show, onEnd }) {
    this.clock = clock;
    this.timers = timers;
    this.show = show;
    this.onEnd = onEnd;
    this.events = [];  // typed-ahead input (Uint8Array) and 'break', oldest first
    this.waiter = null;
    this.timer = null;
    this.ended = false;
    this.onError = null;  // told of an error thrown out of the program once it runs
  }

  // Called by the program (page_library.js).
  now() {
    return this.clock.now();
  }

  localTime() {
    return this.clock.date();
  }

  // Calls `done` with the next event: at once if one is waiting, else when
  // one arrives, or with null after `timeout` ms of the program's clock
  // (negative: no timeout).
  wait(timeout, capacity, done) {
    if (this.events.length > 0) return done(this.take(capacity));
    this.waiter = { capacity, done };
    if (timeout >= 0) this.timer = this.timers.start(timeout / this.clock.speed, () => this.settle(null));
  }

  end(status) {
    this.ended = true;
    this.onEnd(status);
  }

  // Called by the page.
  input(bytes) {
    if (bytes.length > 0 && !this.ended) this.push(bytes);
  }

  break() {
    if (!this.ended) this.push('break');
  }

  push(event) {
    this.events.push(event);
    if (this.waiter) this.settle(this.take(this.waiter.capacity));
  }

  // The oldest event; input longer than the program's buffer comes in parts.
  take(capacity) {
    const event = this.events[0];
    if (event !== 'break' && event.length > capacity) {
      this.events[0] = event.subarray(capacity);
      return event.subarray(0, capacity);
    }
    return this.events.shift();
  }

  settle(event) {
    const { done } = this.waiter;
    this.waiter = null;
    if (this.timer !== null) this.timers.cancel(this.timer);
    this.timer = null;
    try {
      done(event);  // the program runs on from its wait
    } catch (error) {
      if (!this.onError) throw error;
      this.onError(error);
    }
  }
}
