// The page's side of the device. Each import passes its work to the `page`
// object that the site hands to the program's module (site/device.js).
mergeInto(LibraryManager.library, {
  // A copy of the cells: the program goes on changing its own.
  quillon_show: function (cells, row, column, flags) {
    Module['page'].show(HEAPU8.slice(cells, cells + 4000), row, column, flags);
  },

  // Settles at once when input is waiting; otherwise the program is suspended
  // (Asyncify) until the page calls back, and nothing runs meanwhile.
  quillon_wait: function (timeout, buffer, capacity) {
    return Asyncify.handleSleep(function (wakeUp) {
      Module['page'].wait(timeout, capacity, function (event) {
        if (event === 'break') return wakeUp(-2);
        if (event === null) return wakeUp(-1);
        HEAPU8.set(event, buffer);
        wakeUp(event.length);
      });
    });
  },

  quillon_now_ms: function () {
    return Module['page'].now();
  },

  quillon_local_time: function (out) {
    var now = Module['page'].localTime();
    HEAP32[(out >> 2) + 0] = now.getHours();
    HEAP32[(out >> 2) + 1] = now.getMinutes();
    HEAP32[(out >> 2) + 2] = now.getSeconds();
    HEAP32[(out >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },

  quillon_end: function (status) {
    Module['page'].end(status);
  },

  // The place of a call in the WebAssembly, for the fault message's code
  // location: the byte offset that Chromium's and Firefox's stack traces give
  // ("wasm-function[12]:0x3f2a"), 0 where none is given. It stands in for
  // emscripten's own, which needs a parser of the whole binary at start.
  emscripten_return_address__deps: [],
  emscripten_return_address: function (level) {
    var frames = new Error().stack.split('\n');
    if (frames[0] === 'Error') frames.shift();
    // Past this function and its caller, the caller's return address.
    var match = /\bwasm-function\[\d+\]:(0x[0-9a-f]+)/.exec(frames[level + 2] || '');
    return match ? +match[1] : 0;
  },
});
