// The web display's JavaScript half. It runs in the program's worker (web/worker.js), which is
// given the buffer that it shares with the page (Module.shared, a SharedArrayBuffer):
//   word 0           records written by the page, a count that wraps (the page alone writes it)
//   word 1           records read by the program, likewise (the program alone writes it)
//   words 2-7        unused
//   from word 8      kSlots records of kWords words, record n at slot n % kSlots
// The page's event handlers write input records (web/page.js) and wake the program with
// Atomics.notify on word 0; the program's wait blocks in Atomics.wait on it. What the program
// tells the page (its window, title, icon, focus, its menu, its end) goes as messages to the page; its
// window's size and its presents go to the presenter (web/presenter.js, the worker that owns
// the canvas) through the port Module.presenter.
mergeInto(LibraryManager.library, {
  $WevoRing: {
    kHeader: 8,
    kSlots: 256,
    kWords: 16,
    words: null,  // an Int32Array over the shared buffer
  },

  wevo_web_has_page__deps: ['$WevoRing'],
  wevo_web_has_page: function() {
    var shared = Module['shared'];
    if (typeof SharedArrayBuffer === 'undefined' || !(shared instanceof SharedArrayBuffer) ||
        shared.byteLength < (WevoRing.kHeader + WevoRing.kSlots * WevoRing.kWords) * 4) {
      return 0;
    }
    WevoRing.words = new Int32Array(shared);
    return 1;
  },

  // Blocks until the page writes a record or `timeout` ms pass (-1: until a record) and returns
  // the clock (emscripten_get_now) as the wait ended.
  wevo_web_wait__deps: ['$WevoRing'],
  wevo_web_wait: function(timeout) {
    var words = WevoRing.words;
    var read = Atomics.load(words, 1);
    if (Atomics.load(words, 0) === read) {
      Atomics.wait(words, 0, read, timeout < 0 ? Infinity : timeout);
    }
    return performance.now();
  },

  // Copies the next record into `out` (kWords words) and returns 1, or returns 0 for none.
  wevo_web_next__deps: ['$WevoRing'],
  wevo_web_next: function(out) {
    var words = WevoRing.words;
    var read = Atomics.load(words, 1);
    if (Atomics.load(words, 0) === read) return 0;
    var at = WevoRing.kHeader + (read >>> 0) % WevoRing.kSlots * WevoRing.kWords;
    HEAP32.set(words.subarray(at, at + WevoRing.kWords), out >> 2);
    Atomics.store(words, 1, (read + 1) | 0);
    return 1;
  },

  wevo_web_window: function(width, height) {
    postMessage({wevo: 'window', width: width, height: height});
    Module['presenter'].postMessage({wevo: 'window', width: width, height: height});
  },
  wevo_web_show: function(visible) {
    postMessage({wevo: 'show', visible: !!visible});
  },
  wevo_web_title: function(text) {
    postMessage({wevo: 'title', text: UTF8ToString(text)});
  },
  wevo_web_icon: function(rgba, width, height, last) {
    var pixels = HEAPU8.slice(rgba, rgba + width * height * 4);
    postMessage({wevo: 'icon', rgba: pixels, width: width, height: height, last: !!last},
                [pixels.buffer]);
  },
  // One present, to the presenter: `count` damage rectangles (x, y, width, height each, at
  // `rects`), their RGBA rows one after another at `rgba`, and the area presented. The pixels
  // are copied once out of the program's memory and their buffer handed over.
  wevo_web_present: function(rgba, bytes, rects, count, x, y, width, height) {
    var pixels = HEAPU8.slice(rgba, rgba + bytes);
    var parts = HEAP32.slice(rects >> 2, (rects >> 2) + count * 4);
    Module['presenter'].postMessage({wevo: 'present', pixels: pixels.buffer, parts: parts.buffer,
                                     area: [x, y, width, height]}, [pixels.buffer, parts.buffer]);
  },
  wevo_web_focus: function() {
    postMessage({wevo: 'focus'});
  },
  // What the window's menu shows, for the page's mirror of it (web/a11y.js).
  wevo_web_menu: function(json) {
    postMessage({wevo: 'menu', description: JSON.parse(UTF8ToString(json))});
  },
});
