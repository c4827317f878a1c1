// The page around Wevo: it plays the window manager for the program's one window (caption
// with icon and title, the close button, the canvas with the window's content), runs the
// program in a dedicated worker (worker.js), hands it the page's input through a ring in a
// buffer that both share, and says when it has ended. What the program presents goes from its
// worker to the presenter (presenter.js), a second worker that owns the canvas.
'use strict';

(function () {
  const win = document.getElementById('wevo-window');
  const canvas = document.getElementById('wevo-canvas');
  const title = document.getElementById('wevo-title');
  const icon = document.getElementById('wevo-icon');
  const favicon = document.getElementById('wevo-favicon');
  const ended = document.getElementById('wevo-ended');
  const restart = document.getElementById('wevo-restart');
  const status = document.getElementById('wevo-status');
  // The window's content size (the canvas itself is the presenter's).
  const size = {width: canvas.width, height: canvas.height};
  // Screen readers' view of the menu and the changes a sighted visitor sees (a11y.js). While
  // it waits to see a scene begin or end, the presenter watches the frames for it and says only
  // when they begin or stop (the watch of that number; an older one's word comes too late).
  let watch = null;  // {id, phase}
  let watches = 0;
  const mirror = wevoA11y.createMenuMirror(canvas, document.getElementById('wevo-news'),
                                           (phase) => {
                                             watch = phase ? {id: ++watches, phase} : null;
                                             if (presenter) presenter.postMessage({watch});
                                           });

  // On screens of two or more device pixels per CSS pixel the canvas is enlarged by the
  // largest whole number that fits, so that every content pixel is a crisp square; on a screen
  // too narrow for it, it is made smaller (a11y.js). The caption keeps in proportion.
  function fit() {
    const ratio = window.devicePixelRatio || 1;
    const desktop = getComputedStyle(document.getElementById('wevo-desktop'));
    const room = document.documentElement.clientWidth - parseFloat(desktop.paddingLeft) -
                 parseFloat(desktop.paddingRight) - 2;  // the window's border
    const scale = wevoA11y.canvasScale(ratio, size.width, room);
    canvas.style.width = size.width * scale + 'px';
    canvas.style.height = size.height * scale + 'px';
    win.style.setProperty('--wevo-scale', scale);
  }
  function watchRatio() {
    const query = matchMedia('(resolution: ' + (window.devicePixelRatio || 1) + 'dppx)');
    query.addEventListener('change', () => { fit(); watchRatio(); }, {once: true});
  }
  watchRatio();
  fit();
  addEventListener('resize', fit);

  // The calendar time that seeds Free Move: ?time=SECONDS, whole seconds since 1970.
  function programArguments() {
    const value = new URLSearchParams(location.search).get('time');
    if (value === null) return [];
    if (!/^[0-9]{1,15}$/.test(value)) {
      status.textContent = '?time= wants whole seconds since 1970; using the clock instead.';
      return [];
    }
    return ['--time', value];
  }

  // The ring of input records in the buffer shared with the worker: its layout and the
  // records' numbers are the web display's (platform/display/src/web/web_display.js and
  // web_display.cpp).
  const kHeader = 8;
  const kSlots = 256;
  const kWords = 16;
  const kCodeBytes = 36;
  const kRecord = {mousedown: 1, mouseup: 2, mousemove: 3, keydown: 4, keyup: 5, focus: 6,
                   blur: 7, close: 8};

  let worker = null;
  let ring = null;  // {words: Int32Array, bytes: Uint8Array} over the worker's shared buffer
  let icons = [];
  let firstPresent = true;

  // Writes one record and wakes the program, while its window is shown. The program reads the
  // ring whenever it waits, at least every few milliseconds in a scene; a record that finds the
  // ring full all the same is dropped.
  function send(type, fields = {}) {
    if (!ring || win.hidden) return;
    const {words, bytes} = ring;
    const written = Atomics.load(words, 0);
    if (((written - Atomics.load(words, 1)) | 0) >= kSlots) return;
    const at = kHeader + (written >>> 0) % kSlots * kWords;
    words.fill(0, at, at + kWords);
    words[at] = type;
    words[at + 1] = fields.x || 0;
    words[at + 2] = fields.y || 0;
    words[at + 3] = fields.button || 0;
    words[at + 4] = fields.modifiers || 0;
    words[at + 5] = fields.repeat ? 1 : 0;
    words[at + 6] = fields.key || 0;
    const code = fields.code || '';
    for (let i = 0; i < code.length && i < kCodeBytes; ++i) {
      bytes[(at + 7) * 4 + i] = code.charCodeAt(i) & 0x7F;
    }
    Atomics.store(words, 0, (written + 1) | 0);
    Atomics.notify(words, 0);
  }

  function modifiers(event) {
    return (event.shiftKey ? 1 : 0) | (event.ctrlKey ? 2 : 0) | (event.altKey ? 4 : 0);
  }

  // Content coordinates of a point on the page.
  function point(event) {
    const r = canvas.getBoundingClientRect();
    return {x: Math.floor((event.clientX - r.left) * size.width / r.width),
            y: Math.floor((event.clientY - r.top) * size.height / r.height)};
  }

  function mouse(type, event) {
    send(type, {...point(event), button: event.button, modifiers: modifiers(event)});
  }

  // The keys that the program uses and the browser would otherwise take: Alt alone and every
  // chord with Alt (the browser's menu, history), F1 (help), F10 (the browser's menu), arrows,
  // Home and End (scrolling), Enter and Esc. Anything else stays the browser's too.
  const kKept = new Set(['AltLeft', 'AltRight', 'F1', 'F10', 'ArrowLeft', 'ArrowRight', 'ArrowUp',
                         'ArrowDown', 'Home', 'End', 'Enter', 'NumpadEnter', 'Escape']);
  function key(type, event) {
    send(type, {modifiers: modifiers(event), repeat: event.repeat, code: event.code,
                key: event.key.length === 1 ? event.key.charCodeAt(0) : 0});
    if (event.altKey || kKept.has(event.code)) event.preventDefault();
  }

  // Mouse presses on the canvas; moves and releases anywhere on the page, so that a drag that
  // leaves the canvas is still followed; keys and focus while the canvas has the focus; the
  // caption's close button.
  canvas.addEventListener('mousedown', (event) => mouse(kRecord.mousedown, event));
  document.addEventListener('mouseup', (event) => mouse(kRecord.mouseup, event));
  document.addEventListener('mousemove', (event) => mouse(kRecord.mousemove, event));
  canvas.addEventListener('keydown', (event) => key(kRecord.keydown, event));
  canvas.addEventListener('keyup', (event) => key(kRecord.keyup, event));
  canvas.addEventListener('focus', () => send(kRecord.focus));
  canvas.addEventListener('blur', () => send(kRecord.blur));
  document.getElementById('wevo-close').addEventListener('click', (event) => {
    event.preventDefault();
    send(kRecord.close);
  });

  // What the program's display (its web backend) asks of the window manager.
  const page = {
    // The program makes its window at one size and gives it its own before showing it; each
    // arrives as a message of its own, so the page lays out the size only once it shows, and
    // the room kept for the window does not move in between.
    window({width, height}) {
      size.width = width;
      size.height = height;
      if (!win.hidden) fit();
    },
    show({visible}) {
      if (visible) fit();
      win.hidden = !visible;
    },
    title({text}) {
      title.textContent = text;
      document.title = text;
    },
    // The icon's images arrive one by one; the last completes the set.
    icon({rgba, width, height, last}) {
      icons.push({rgba, width, height});
      if (!last) return;
      const want = 16 * (window.devicePixelRatio || 1);
      const caption = icons.reduce((best, i) =>
        Math.abs(i.width - want) < Math.abs(best.width - want) ? i : best);
      const largest = icons.reduce((best, i) => (i.width > best.width ? i : best));
      icon.src = dataUrl(caption);
      favicon.href = dataUrl(largest);
      icons = [];
    },
    focus() {
      canvas.focus({preventScroll: true});
    },
    // What the program's menu shows, for the mirror.
    menu({description}) {
      mirror.update(description);
    },
    exit({code}) {
      end();
      stop(code);
    },
    failed({error}) {
      end();
      status.textContent = 'Wevo could not start: ' + error;
    },
  };

  // The presenter, made at the first start: the canvas can be handed over only once.
  let presenter = null;
  let asked = 0;
  const answers = new Map();
  let presentedHook = null;
  function presenterOf() {
    if (presenter) return presenter;
    const offscreen = canvas.transferControlToOffscreen();
    presenter = new Worker('presenter.js');
    presenter.postMessage({canvas: offscreen}, [offscreen]);
    presenter.onmessage = (event) => {
      const message = event.data;
      if (message.first) {
        if (status.textContent === 'Loading Wevo\u2026') status.textContent = '';
        if (firstPresent) {
          firstPresent = false;
          performance.mark('wevo-first-present');
        }
      } else if (message.presented) {
        if (presentedHook) presentedHook(...message.presented);
      } else if (message.frames) {
        if (watch && message.id === watch.id) {
          if (message.frames === 'stopped') watch = null;
          mirror.frames(message.frames);
        }
      } else if ('timed' in message) {
        window.wevoTimed = message.timed;
      } else if ('timesOf' in message) {
        const answer = answers.get(message.timesOf);
        answers.delete(message.timesOf);
        if (answer) answer(message.times);
      } else if ('pixels' in message) {
        const answer = answers.get(message.pixels);
        answers.delete(message.pixels);
        if (answer) answer(message);
      } else if ('kept' in message || 'counted' in message) {
        const frames = window.wevoFrames;
        if (!frames) return;
        frames.count = Math.max(frames.count, ('kept' in message ? message.kept : message.counted) + 1);
        if ('kept' in message) frames.kept[message.kept] = Array.from(message.data);
      }
    };
    return presenter;
  }

  // The presenter says each present's area to the page only while someone here listens.
  function askForPresents() {
    if (presenter) presenter.postMessage({report: !!presentedHook});
  }

  // For the page's tests and benchmark. wevoPresented = f: f(x, y, width, height) after each
  // present; wevoPixels(): the canvas's pixels, {width, height, data} (RGBA); wevoKeepFrames(area,
  // wanted): window.wevoFrames counts the presents of area [x, y, width, height] from now on and
  // keeps the pixels of the wanted ones ({count, kept: {n: [RGBA...]}}); wevoTimeFrames(width,
  // height, marks): the presenter keeps the time of each present of an area of that size from
  // now on, without a word to the page but when their count reaches one of marks
  // (window.wevoTimed, the latest); wevoFrameTimes(): those times (ms on the presenter's clock).
  Object.defineProperty(window, 'wevoPresented', {
    get: () => presentedHook,
    set: (f) => {
      presentedHook = f;
      askForPresents();
    },
  });
  window.wevoPixels = () => new Promise((resolve) => {
    const id = ++asked;
    answers.set(id, resolve);
    presenterOf().postMessage({pixels: id, x: 0, y: 0, width: size.width, height: size.height});
  });
  window.wevoTimeFrames = (width, height, marks) => {
    window.wevoTimed = 0;
    presenterOf().postMessage({time: {width, height, marks}});
  };
  window.wevoFrameTimes = () => new Promise((resolve) => {
    const id = ++asked;
    answers.set(id, resolve);
    presenterOf().postMessage({times: id});
  });
  window.wevoKeepFrames = (area, wanted) => {
    window.wevoFrames = {count: 0, kept: {}};
    presenterOf().postMessage({keep: {area, wanted}});
  };

  function dataUrl(image) {
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const pixels = new Uint8ClampedArray(image.rgba.buffer, image.rgba.byteOffset,
                                         image.rgba.length);
    c.getContext('2d').putImageData(new ImageData(pixels, image.width, image.height), 0, 0);
    return c.toDataURL('image/png');
  }

  // The program's worker goes with its program.
  function end() {
    if (worker) worker.terminate();
    worker = null;
    ring = null;
  }

  function stop(code) {
    win.hidden = true;
    ended.hidden = false;
    status.textContent = code ? 'Wevo ended with status ' + code + '.' : '';
    document.title = 'Wevo has ended';
    restart.focus();
    mirror.update(null);
    mirror.announce('Wevo has ended. The button "Start Wevo again" starts it anew.');
  }

  // Why the program cannot run on this page, in one line; null when it can. Its waits block in
  // a worker on memory shared with the page, which a browser gives only to a page that is
  // cross-origin isolated (served with COOP and COEP over HTTP).
  function unsupported() {
    if (location.protocol === 'file:') {
      return 'Wevo cannot run from a file: serve its folder over HTTP (scripts/web) and open ' +
             'that address.';
    }
    if (!canvas.transferControlToOffscreen) {
      return 'Wevo cannot run in this browser: it cannot draw a canvas from a worker.';
    }
    if (typeof Worker === 'undefined' || typeof SharedArrayBuffer === 'undefined' ||
        typeof Atomics === 'undefined' || !window.crossOriginIsolated) {
      return 'Wevo cannot run here: this browser gives this page no memory shared with a ' +
             'worker (it needs cross-origin isolation).';
    }
    return null;
  }

  async function start() {
    ended.hidden = true;
    firstPresent = true;
    const why = typeof WebAssembly !== 'object' ?
        'This browser cannot run Wevo, for it has no WebAssembly.' : unsupported();
    if (why) {
      status.textContent = why;
      return;
    }
    status.textContent = 'Loading Wevo\u2026';
    end();
    const shared = new SharedArrayBuffer((kHeader + kSlots * kWords) * 4);
    const run = new Worker('worker.js');
    worker = run;
    ring = {words: new Int32Array(shared), bytes: new Uint8Array(shared)};
    run.onmessage = (event) => {
      if (worker !== run) return;
      const message = event.data;
      if (Object.hasOwn(page, message.wevo)) page[message.wevo](message);
    };
    // A worker that cannot be had, or a program that fails in it (a trap), ends the run with
    // one line.
    run.onerror = (event) => {
      event.preventDefault();
      if (worker !== run) return;
      end();
      win.hidden = true;
      const what = String(event.message || 'its worker failed').replace(/^Uncaught /, '');
      status.textContent = (firstPresent ? 'Wevo could not start: ' : 'Wevo stopped: ') +
                           what.split('\n', 1)[0];
    };
    try {
      // The module that index.html began to compile, where it did.
      const module = window.wevoModule ? await window.wevoModule : null;
      if (worker !== run) return;
      // The program's presents go straight to the presenter.
      const channel = new MessageChannel();
      presenterOf().postMessage({port: channel.port2}, [channel.port2]);
      askForPresents();
      // Where the browser can wait for shared memory without blocking, the presents go through
      // a slot of it (web_display.js), else as messages.
      run.postMessage({shared, args: programArguments(), module, presenter: channel.port1,
                       slot: typeof Atomics.waitAsync === 'function'}, [channel.port1]);
    } catch (error) {
      if (worker !== run) return;
      end();
      status.textContent = 'Wevo could not start: ' + String((error && error.message) || error)
        .split('\n', 1)[0];
    }
  }

  canvas.addEventListener('contextmenu', (event) => event.preventDefault());
  restart.addEventListener('click', start);
  wevoA11y.sendStrayKeys(canvas, () => !win.hidden);
  start();
})();
