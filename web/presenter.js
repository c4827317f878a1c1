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
//   {wevo: 'window', width, height}      the window's size (the canvas starts blank)
//   {wevo: 'present', pixels, parts, area}   a present's changed parts and their pixels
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

function present({pixels, parts, area}) {
  const rects = new Int32Array(parts);
  for (let i = 0, offset = 0; i < rects.length; i += 4) {
    const [x, y, width, height] = rects.subarray(i, i + 4);
    const n = width * height * 4;
    const data = new Uint8ClampedArray(pixels, offset, n);
    context.putImageData(new ImageData(data, width, height), x, y);
    offset += n;
  }
  if (first) {
    first = false;
    postMessage({first: true});
  }
  if (report) postMessage({presented: area});
  if (watch || timing) {
    const now = performance.now();
    if (watch) watched(now);
    if (timing && area[2] === timing.width && area[3] === timing.height) {
      timing.times.push(now);
      if (timing.marks.has(timing.times.length)) postMessage({timed: timing.times.length});
    }
  }
  if (keep && area.every((v, i) => v === keep.area[i])) {
    const n = keep.count++;
    if (keep.wanted.has(n)) {
      const [x, y, width, height] = area;
      postMessage({kept: n, data: context.getImageData(x, y, width, height).data});
    } else {
      postMessage({counted: n});
    }
  }
}

function fromProgram(event) {
  const message = event.data;
  if (message.wevo === 'window') {
    context.canvas.width = message.width;
    context.canvas.height = message.height;
  } else if (message.wevo === 'present') {
    present(message);
  }
}

onmessage = (event) => {
  const message = event.data;
  if (message.canvas) {
    context = message.canvas.getContext('2d', {alpha: false});
  } else if (message.port) {
    if (port) port.close();  // the last run's, whose worker has ended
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
