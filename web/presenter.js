// The page's presenter: a worker that owns the window's canvas (handed over by page.js with
// transferControlToOffscreen) for the page's whole life. The program's worker blocks while the
// program runs, and a canvas shows what a worker drew only once that worker returns to its event
// loop; this one does after every message, so the program's presents reach the screen without
// the page's main thread.
//
// From the page:
//   {canvas}                    the window's canvas, once
//   {port}                      a new run of the program: its presents come through this port
//   {report}                    say (true) or stop saying each present's area to the page
//   {watch: {id, phase}}        watch the frames for the page's mirror of the menu (a11y.js):
//                               phase 'begin': say when they begin (kBeginCount presents within
//                               kBeginWithin ms), then when they stop; 'end': say when they stop
//                               (no present for kStopAfter ms from now on); null: watch no more
//   {pixels: id, x, y, width, height}   the canvas's pixels there (the page's tests)
//   {keep: {area, wanted}}      count the presents of `area` and send the `wanted` ones' pixels
//   {time: {width, height, marks}}   keep the time of each present of an area of that size from
//                               now on, and say when their count reaches each of `marks` (the
//                               benchmark)
//   {times: id}                 the times kept
// From the program's worker (web_display.js), through the port:
//   {wevo: 'slot', buffer}               the slot (a SharedArrayBuffer) of its next records:
//                                        the window's size, its presents (web_display.js has
//                                        its layout); this worker waits for them with
//                                        Atomics.waitAsync
// or, where the browser has no Atomics.waitAsync, the same as messages:
//   {wevo: 'window', width, height}      the window's size (the canvas starts blank)
//   {wevo: 'present', data, count, area}   a present: `count` rectangles (x, y, width, height,
//                                        32-bit words) and then their pixels, in `data`
// To the page:
//   {first: true}               the run's first present is on the canvas
//   {presented: area}           a present of `area`, when asked to report
//   {frames: 'begun' | 'stopped', id}   what the watch `id` saw, once each
//   {timed: n}                  n presents timed, n one of the marks
//   {timesOf: id, times}        the times kept (performance.now() here), as asked
//   {pixels: id, width, height, data}    as asked
//   {kept: n, data}             frame n of those counted, as asked; {counted: n} for the others
'use strict';

let context = null;
let port = null;
let first = true;
let report = false;
let keep = null;  // {area, wanted: Set, count}
let watch = null;  // {id, phase, recent: [times], last, timer}
let timing = null;  // {width, height, marks: Set, times: []}

// The mirror's watch. Its timer runs only while a scene plays and wakes every kStopAfter ms or
// so, not at every present: a present only notes its time.
const kBeginCount = 3;
const kBeginWithin = 250;
const kStopAfter = 400;

function awaitStop() {
  const w = watch;
  const check = () => {
    if (watch !== w) return;
    const left = w.last + kStopAfter - performance.now();
    if (left > 0) {
      w.timer = setTimeout(check, left);
      return;
    }
    watch = null;
    postMessage({frames: 'stopped', id: w.id});
  };
  w.timer = setTimeout(check, Math.max(0, w.last + kStopAfter - performance.now()));
}

function watched(now) {
  const w = watch;
  w.last = now;
  if (w.phase !== 'begin') return;
  w.recent = w.recent.filter((t) => now - t < kBeginWithin);
  w.recent.push(now);
  if (w.recent.length < kBeginCount) return;
  w.phase = 'end';
  postMessage({frames: 'begun', id: w.id});
  awaitStop();
}

function setWatch(request) {
  if (watch) clearTimeout(watch.timer);
  watch = null;
  if (!request) return;
  watch = {id: request.id, phase: request.phase, recent: [], last: performance.now(), timer: 0};
  if (request.phase === 'end') awaitStop();
}

// What is drawn goes through ImageData of each rectangle's size, kept (up to kSizesKept sizes)
// rather than made at every present.
const kSizesKept = 64;
const images = new Map();

function imageOf(width, height) {
  const key = width * 0x10000 + height;
  let image = images.get(key);
  if (!image) {
    if (images.size >= kSizesKept) images.clear();
    image = new ImageData(width, height);
    images.set(key, image);
  }
  return image;
}

function resize(width, height) {
  context.canvas.width = width;
  context.canvas.height = height;
}

// Puts the `count` rectangles at word `at` of `words`, their pixels following in `bytes`.
function draw(words, bytes, at, count) {
  let offset = (at + count * 4) * 4;
  for (let i = at, end = at + count * 4; i < end; i += 4) {
    const width = words[i + 2];
    const height = words[i + 3];
    const n = width * height * 4;
    const image = imageOf(width, height);
    image.data.set(bytes.subarray(offset, offset + n));
    context.putImageData(image, words[i], words[i + 1]);
    offset += n;
  }
}

// What follows a present of the area (x, y, width, height).
function presented(x, y, width, height) {
  if (first) {
    first = false;
    postMessage({first: true});
  }
  if (report) postMessage({presented: [x, y, width, height]});
  if (watch || timing) {
    const now = performance.now();
    if (watch) watched(now);
    if (timing && width === timing.width && height === timing.height) {
      timing.times.push(now);
      if (timing.marks.has(timing.times.length)) postMessage({timed: timing.times.length});
    }
  }
  if (keep && x === keep.area[0] && y === keep.area[1] && width === keep.area[2] &&
      height === keep.area[3]) {
    const n = keep.count++;
    if (keep.wanted.has(n)) {
      postMessage({kept: n, data: context.getImageData(x, y, width, height).data});
    } else {
      postMessage({counted: n});
    }
  }
}

// The slot of the program's worker (web_display.js): each record is copied out (drawn) and the
// slot emptied before the next is read.
const kHeader = 8;
let slot = null;  // {words, bytes, wake}

function adopt(buffer) {
  const words = new Int32Array(buffer);
  const s = {words, bytes: new Uint8Array(buffer), wake: null};
  s.wake = () => listen(s);
  slot = s;
  listen(s);
}

// Gives up the slot: its wait ends, and so would the program's.
function retire() {
  if (!slot) return;
  Atomics.store(slot.words, 0, 2);
  Atomics.notify(slot.words, 0);
  slot = null;
}

function listen(s) {
  const words = s.words;
  while (slot === s) {
    const wait = Atomics.waitAsync(words, 0, 0);
    if (wait.async) {
      wait.value.then(s.wake);
      return;
    }
    if (Atomics.load(words, 0) !== 1) return;  // retired
    if (words[1] === 1) {
      resize(words[2], words[3]);
      Atomics.store(words, 0, 0);
      Atomics.notify(words, 0);
    } else {
      draw(words, s.bytes, kHeader, words[2]);
      const x = words[4], y = words[5], width = words[6], height = words[7];
      Atomics.store(words, 0, 0);
      Atomics.notify(words, 0);
      presented(x, y, width, height);
    }
  }
}

function fromProgram(event) {
  const message = event.data;
  if (message.wevo === 'slot') {
    retire();
    adopt(message.buffer);
  } else if (message.wevo === 'window') {
    resize(message.width, message.height);
  } else if (message.wevo === 'present') {
    const {data, count, area} = message;
    draw(new Int32Array(data, 0, count * 4), new Uint8Array(data), 0, count);
    presented(...area);
  }
}

onmessage = (event) => {
  const message = event.data;
  if (message.canvas) {
    context = message.canvas.getContext('2d', {alpha: false});
  } else if (message.port) {
    if (port) port.close();  // the last run's, whose worker has ended
    retire();
    port = message.port;
    port.onmessage = fromProgram;
    first = true;
  } else if ('report' in message) {
    report = !!message.report;
  } else if ('watch' in message) {
    setWatch(message.watch);
  } else if (message.time) {
    const {width, height, marks} = message.time;
    timing = {width, height, marks: new Set(marks), times: []};
  } else if ('times' in message) {
    postMessage({timesOf: message.times, times: timing ? timing.times : []});
  } else if ('pixels' in message) {
    const {pixels: id, x, y, width, height} = message;
    const data = context.getImageData(x, y, width, height).data;
    postMessage({pixels: id, width, height, data}, [data.buffer]);
  } else if (message.keep) {
    keep = {area: message.keep.area, wanted: new Set(message.keep.wanted), count: 0};
  }
};
