// The page's side of the terminal device. Each import passes its work to the
// `page` object that the site hands to the program's module (site/page.js).
mergeInto(LibraryManager.library, {
  quillon_write: function (bytes, length) {
    Module['page'].write(HEAPU8.slice(bytes, bytes + length));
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
    return performance.now();
  },

  quillon_local_time: function (out) {
    var now = new Date();
    HEAP32[(out >> 2) + 0] = now.getHours();
    HEAP32[(out >> 2) + 1] = now.getMinutes();
    HEAP32[(out >> 2) + 2] = now.getSeconds();
    HEAP32[(out >> 2) + 3] = Math.floor(now.getMilliseconds() / 10);
  },

  quillon_end: function (status) {
    Module['page'].end(status);
  },
});
