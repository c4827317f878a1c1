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
// the canvas) through a slot of their own, below, or where the browser cannot wait for one
// (no Atomics.waitAsync: the page says so, Module.slot false) as messages through the port
// Module.presenter.
//
// The slot: a SharedArrayBuffer that this worker makes and sends through the port
// ({wevo: 'slot', buffer}), holding one record at a time:
//   word 0           0 empty, 1 a record for the presenter, 2 retired (no more records here)
//   word 1           the record: 1 the window's size, 2 a present
//   words 2-3        the window's width and height (a size record)
//   word 2           the present's rectangle count (a present)
//   words 4-7        the area presented: x, y, width, height (a present)
//   from word 8      the present's rectangles (x, y, width, height each), then their RGBA rows
// This worker writes a record only into an empty slot, then sets word 0 to 1 and wakes the
// presenter (Atomics.notify); the presenter, which waits with Atomics.waitAsync, copies the
// record out, sets word 0 back to 0 and wakes this worker if it waits. A record that does not
// fit takes a new, larger slot, sent once the old one is empty, which is then retired.
mergeInto(LibraryManager.library, {
  $WevoRing: {
    kHeader: 8,
    kSlots: 256,
    kWords: 16,
    words: null,  // an Int32Array over the shared buffer
  },

  $WevoSlot: {
    kHeader: 8,
    words: null,  // an Int32Array over the slot, once made
    bytes: null,  // and a Uint8Array
    // Waits for the slot to be empty and returns its words, in a new slot of at least `size`
    // bytes where the last one is smaller.
    take: function(size) {
      var words = WevoSlot.words;
      if (words) {
        while (Atomics.load(words, 0) === 1) Atomics.wait(words, 0, 1);
        if (words.byteLength >= size) return words;
        Atomics.store(words, 0, 2);
        Atomics.notify(words, 0);
      }
      var length = Math.max(size, words ? words.byteLength * 2 : 0, 1 << 16);
      var buffer = new SharedArrayBuffer(length);
      WevoSlot.words = new Int32Array(buffer);
      WevoSlot.bytes = new Uint8Array(buffer);
      Module['presenter'].postMessage({wevo: 'slot', buffer: buffer});
      return WevoSlot.words;
    },
    give: function(words) {
      Atomics.store(words, 0, 1);
      Atomics.notify(words, 0);
    },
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

  wevo_web_window__deps: ['$WevoSlot'],
  wevo_web_window: function(width, height) {
    postMessage({wevo: 'window', width: width, height: height});
    if (!Module['slot']) {
      Module['presenter'].postMessage({wevo: 'window', width: width, height: height});
      return;
    }
    var words = WevoSlot.take(WevoSlot.kHeader * 4);
    words[1] = 1;
    words[2] = width;
    words[3] = height;
    WevoSlot.give(words);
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
  // One present, to the presenter: `count` damage rectangles (x, y, width, height each) and then
  // their RGBA rows one after another, `bytes` in all at `data`, and the area presented. They
  // are copied once out of the program's memory: into the slot, or into a buffer handed over
  // with the message.
  wevo_web_present__deps: ['$WevoSlot'],
  wevo_web_present: function(data, bytes, count, x, y, width, height) {
    if (!Module['slot']) {
      var copy = HEAPU8.slice(data, data + bytes);
      Module['presenter'].postMessage({wevo: 'present', data: copy.buffer, count: count,
                                       area: [x, y, width, height]}, [copy.buffer]);
      return;
    }
    var words = WevoSlot.take(WevoSlot.kHeader * 4 + bytes);
    words[1] = 2;
    words[2] = count;
    words[4] = x;
    words[5] = y;
    words[6] = width;
    words[7] = height;
    WevoSlot.bytes.set(HEAPU8.subarray(data, data + bytes), WevoSlot.kHeader * 4);
    WevoSlot.give(words);
  },
  wevo_web_focus: function() {
    postMessage({wevo: 'focus'});
  },
  // What the window's menu shows, for the page's mirror of it (web/a11y.js).
  wevo_web_menu: function(json) {
    postMessage({wevo: 'menu', description: JSON.parse(UTF8ToString(json))});
  },
});
