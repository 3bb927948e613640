// The page's side of a program's terminal device: what the program writes
// goes to the terminal; its waits are callbacks that a key, the Break button
// or a timer settle. Nothing polls: between events no code runs.

// Timers that run in a worker (timer.js), so that they keep time in a hidden
// tab; the page's own timers where workers cannot be had.
export class WorkerTimers {
  constructor(url) {
    this.callbacks = new Map();
    this.next = 0;
    try {
      this.worker = new Worker(url);
      this.worker.onmessage = ({ data: id }) => this.fire(id);
    } catch {
      this.worker = null;
    }
  }

  start(ms, callback) {
    const id = ++this.next;
    const entry = { callback, own: null };
    this.callbacks.set(id, entry);
    if (this.worker) this.worker.postMessage({ id, ms });
    else entry.own = setTimeout(() => this.fire(id), ms);
    return id;
  }

  cancel(id) {
    const entry = this.callbacks.get(id);
    if (!entry) return;
    this.callbacks.delete(id);
    if (this.worker) this.worker.postMessage({ id });
    else clearTimeout(entry.own);
  }

  fire(id) {
    const entry = this.callbacks.get(id);
    this.callbacks.delete(id);
    if (entry) entry.callback();
  }
}

export class PageDevice {
  // `timers` has start(ms, callback) -> id and cancel(id).
  constructor(terminal, timers, onEnd) {
    this.terminal = terminal;
    this.timers = timers;
    this.onEnd = onEnd;
    this.events = [];  // typed-ahead input (Uint8Array) and 'break', oldest first
    this.waiter = null;
    this.timer = null;
    this.ended = false;
  }

  // Called by the program.
  write(bytes) {
    this.terminal.write(bytes);
  }

  // Calls `done` with the next event: at once if one is waiting, else when
  // one arrives, or with null after `timeout` ms (negative: no timeout).
  wait(timeout, capacity, done) {
    if (this.events.length > 0) return done(this.take(capacity));
    this.waiter = { capacity, done };
    if (timeout >= 0) this.timer = this.timers.start(timeout, () => this.settle(null));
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
    done(event);
  }
}
