// The processor time of a browser's processes, thread by thread, in nanoseconds, for bench/web
// and bench/web_threads.mjs.
//
// The kernel counts each thread's time on a processor in nanoseconds
// (/proc/PID/task/TID/schedstat, its first field); /proc/PID/stat gives a process's user and
// system time in clock ticks (10 ms), too coarse for a page that costs a tenth of a core. A
// thread's own count goes with it when it ends, so a watch reads every thread of the browser
// every kPollMs and keeps each thread's last reading: a thread that ends loses at most what it
// ran in its last kPollMs (a watch says how many ended). The browser's processes are the
// launched process and its descendants (/proc/PID/task/TID/children), each kind by its --type=.
import fs from 'node:fs';

const kPollMs = 100;

const readText = (file) => {
  try {
    return fs.readFileSync(file, 'utf8');
  } catch {
    return '';  // gone meanwhile
  }
};

// The browser's processes: pid -> type ('browser' for the launched one and any without --type=).
function processes(root) {
  const found = new Map();
  const walk = (pid) => {
    if (found.has(pid)) return;
    const cmd = readText(`/proc/${pid}/cmdline`);
    if (!cmd) return;
    found.set(pid, /--type=([a-z-]+)/.exec(cmd)?.[1] || 'browser');
    let tids = [];
    try {
      tids = fs.readdirSync(`/proc/${pid}/task`);
    } catch {
      return;
    }
    for (const tid of tids) {
      for (const child of readText(`/proc/${pid}/task/${tid}/children`).split(' ')) {
        if (/^[0-9]+$/.test(child)) walk(Number(child));
      }
    }
  };
  walk(root);
  return found;
}

// A process's user and system ticks, its ended threads' included; null once it has gone.
function processTicks(pid) {
  const text = readText(`/proc/${pid}/stat`);
  if (!text) return null;
  const fields = text.slice(text.lastIndexOf(')') + 2).split(' ');
  return Number(fields[11]) + Number(fields[12]);
}

// Watches the browser whose launched process is `root` from start() to stop().
export class CpuWatch {
  constructor(root) {
    this.root = root;
    this.threads = new Map();  // 'pid/tid' -> {pid, tid, type, name, first, last, seen}
    this.timer = null;
  }

  // Each live thread's voluntary context switches (its waits that blocked): 'pid/tid' -> count.
  waits() {
    const counts = new Map();
    for (const t of this.threads.values()) {
      const m = /voluntary_ctxt_switches:\s*([0-9]+)/.exec(
          readText(`/proc/${t.pid}/task/${t.tid}/status`));
      if (m) counts.set(`${t.pid}/${t.tid}`, Number(m[1]));
    }
    return counts;
  }

  poll(initial) {
    const seen = new Set();
    for (const [pid, type] of processes(this.root)) {
      let tids = [];
      try {
        tids = fs.readdirSync(`/proc/${pid}/task`);
      } catch {
        continue;
      }
      for (const tid of tids) {
        const text = readText(`/proc/${pid}/task/${tid}/schedstat`);
        if (!text) continue;
        const [ns, , slices] = text.split(' ').map(Number);
        const key = `${pid}/${tid}`;
        seen.add(key);
        let t = this.threads.get(key);
        if (!t) {
          // A thread that began after the first reading has all its time inside the watch.
          t = {pid, tid: Number(tid), type, name: readText(`/proc/${pid}/task/${tid}/comm`).trim(),
               first: initial ? ns : 0, last: ns, firstSlices: initial ? slices : 0,
               slices, ended: false};
          this.threads.set(key, t);
        }
        t.last = ns;
        t.slices = slices;
      }
    }
    for (const [key, t] of this.threads) {
      if (!seen.has(key)) t.ended = true;
    }
  }

  start() {
    this.ticks = new Map([...processes(this.root).keys()].map((pid) => [pid, processTicks(pid)]));
    this.began = process.hrtime.bigint();
    this.poll(true);
    this.waitsBefore = this.waits();
    this.timer = setInterval(() => this.poll(false), kPollMs);
  }

  // What each thread spent over the watch: {wall (s), threads: [{pid, tid, type, name, main,
  // seconds, slices (the times it ran: its wake-ups and preemptions), waits (the times it blocked,
  // for the threads that lived throughout)}], ended (threads that ended meanwhile), tickSeconds (the same time from the
  // processes' ticks, for the processes that lived throughout)}.
  stop() {
    clearInterval(this.timer);
    this.poll(false);
    const wall = Number(process.hrtime.bigint() - this.began) / 1e9;
    const waitsAfter = this.waits();
    const waits = (t) => {
      const key = `${t.pid}/${t.tid}`;
      return waitsAfter.has(key) ? waitsAfter.get(key) - (this.waitsBefore.get(key) || 0) : 0;
    };
    const threads = [...this.threads.values()].map((t) => ({
      waits: waits(t),
      pid: t.pid, tid: t.tid, type: t.type, name: t.name, main: t.pid === t.tid,
      seconds: (t.last - t.first) / 1e9, slices: t.slices - t.firstSlices, ended: t.ended}));
    let tickSeconds = 0;
    for (const [pid, was] of this.ticks) {
      const now = processTicks(pid);
      if (was !== null && now !== null) tickSeconds += (now - was) / 100;  // USER_HZ
    }
    return {wall, threads, ended: threads.filter((t) => t.ended).length, tickSeconds};
  }
}

// A watch's figures, in percent of a core: the whole browser, the busiest renderer (a headless
// browser keeps a renderer or two of its own besides the page's, which do next to nothing: the
// busiest is the page's) and its main thread, the GPU process.
export function percents({wall, threads}) {
  const byProcess = new Map();
  for (const t of threads) {
    const p = byProcess.get(t.pid) || {type: t.type, seconds: 0, main: 0};
    p.seconds += t.seconds;
    if (t.main) p.main += t.seconds;
    byProcess.set(t.pid, p);
  }
  const r = {whole: 0, renderer: 0, main: 0, gpu: 0, renderers: 0};
  for (const p of byProcess.values()) {
    r.whole += p.seconds;
    if (p.type === 'gpu-process') r.gpu += p.seconds;
    if (p.type === 'renderer') {
      ++r.renderers;
      if (p.seconds > r.renderer) [r.renderer, r.main] = [p.seconds, p.main];
    }
  }
  for (const k of ['whole', 'renderer', 'main', 'gpu']) r[k] = r[k] / wall * 100;
  return r;
}
