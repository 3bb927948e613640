// The page's side of a program's terminal device: what the program writes
// goes to the terminal; its waits are callbacks that a key, the Break button
// or a timer settle. Nothing polls: between events no code runs.

export class PageDevice {
  constructor(terminal, onEnd) {
    this.terminal = terminal;
    this.onEnd = onEnd;
    this.events = [];  // typed-ahead input (Uint8Array) and 'break', oldest first
    this.waiter = null;
    this.timer = null;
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
    if (timeout >= 0) this.timer = setTimeout(() => this.settle(null), timeout);
  }

  end(status) {
    this.onEnd(status);
  }

  // Called by the page.
  input(bytes) {
    if (bytes.length > 0) this.push(bytes);
  }

  break() {
    this.push('break');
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
    clearTimeout(this.timer);
    this.timer = null;
    done(event);
  }
}
