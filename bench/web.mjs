// The page's figures in headless Chromium, from the local server (bench/web runs this).
//
//   node bench/web.mjs SITE_DIR NPM_DIR [--quick]
//
// Every page is measured in a browser started for it alone, so that the browser's processes
// (found from the launched browser's process through /proc: its descendants, each kind by its
// --type=) are that page's and nothing else's.
// frame period  between successive frames' presents (performance.now() in the page), median
//               and 99th percentile, both scenes pooled (--quick: Free Move only)
// processor     the processor time (user and system, as the kernel counts it) that the page's
//               browser spent during a scene, over the scene's wall time: the whole browser
//               (the page's renderer with its worker and compositor threads, the GPU process,
//               the browser process and its utilities) and the renderer's main thread alone
// the anchor    the same figures for the least page that animates as a scene does
//               (bench/web_anchor.html: a 64 x 64 square on a 320 x 320 canvas, two putImageData
//               a frame, one timer a frame, fifty frames a second), each in a browser of its own
//               just before and just after each scene; Wevo's figures over the anchor's (the
//               mean of its two runs) are the ratios, the higher of the scenes
// first present from navigation to the end of the first present, median of 5 cold loads (each
//               a new browser: no cache, no service worker)
// bytes         what the page transferred on a cold load, served as it is and served compressed
//               (the site's brotli copies)
// Every run's line gives the load average (1, 5, 15 minutes) as it ended.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const [pageDir, npmDir, ...flags] = process.argv.slice(2);
const quick = flags.includes('--quick');
const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(here, '../web/serve.mjs'));
const {kIsolation} = await import(path.join(here, '../web/headers.mjs'));

const plain = await serve(pageDir, 0, {compress: false});
const compressed = await serve(pageDir, 0);
const anchorDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wevo-anchor-'));
fs.copyFileSync(path.join(here, 'web_anchor.html'), path.join(anchorDir, 'index.html'));
// The least page is one inline script: the isolation headers without the page's policy.
const anchorServer = await serve(anchorDir, 0, {compress: false, headers: kIsolation});
const url = (server) => `http://127.0.0.1:${server.address().port}/`;

const launch = () => puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
});

const kTicks = 100;  // the kernel's clock ticks a second (USER_HZ)

// User and system ticks of a process (all its threads, live and ended) or of one thread.
function ticks(pid, tid = null) {
  const stat = fs.readFileSync(tid === null ? `/proc/${pid}/stat` : `/proc/${pid}/task/${tid}/stat`,
                               'utf8');
  const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
  return {ppid: Number(fields[1]), ticks: Number(fields[11]) + Number(fields[12])};
}

// The processes of the browser whose process is `root`: pid -> {type, ticks, main} (main: the
// main thread's ticks).
function browserProcesses(root) {
  const parent = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^[0-9]+$/.test(d))) {
    try {
      parent.set(Number(pid), ticks(pid).ppid);
    } catch {
      // gone meanwhile
    }
  }
  const inside = (pid) => {
    for (let p = pid, hops = 0; p > 1 && hops < 64; p = parent.get(p), ++hops) {
      if (p === root) return true;
    }
    return false;
  };
  const processes = new Map();
  for (const pid of parent.keys()) {
    if (!inside(pid)) continue;
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      const type = /--type=([a-z-]+)/.exec(cmd)?.[1] || 'browser';
      processes.set(pid, {type, ticks: ticks(pid).ticks, main: ticks(pid, pid).ticks});
    } catch {
      // gone meanwhile
    }
  }
  return processes;
}

// What a browser's processes spent between two samples, in seconds: the whole browser, the
// busiest renderer and its main thread, the GPU process. (A headless browser keeps a renderer
// or two of its own besides the page's, which do next to nothing: the busiest is the page's.)
function spent(before, after) {
  const result = {whole: 0, renderer: 0, main: 0, gpu: 0, renderers: 0};
  for (const [pid, p] of after) {
    const was = before.get(pid) || {ticks: 0, main: 0};
    const used = (p.ticks - was.ticks) / kTicks;
    result.whole += used;
    if (p.type === 'gpu-process') result.gpu += used;
    if (p.type === 'renderer') {
      ++result.renderers;
      if (used > result.renderer) [result.renderer, result.main] = [used, (p.main - was.main) / kTicks];
    }
  }
  return result;
}

const loadAverage = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(p / 100 * sorted.length) - 1)];
}

// Loads the page in a new browser; returns the browser, the page, the bytes transferred and the
// first present.
async function load(base) {
  const browser = await launch();
  const [page] = await browser.pages();  // the browser's first tab, and no other
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await page.goto(base, {waitUntil: 'load'});
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                             {timeout: 30000});
  const first = await page.evaluate(
      () => performance.getEntriesByName('wevo-first-present')[0].startTime);
  await sleep(300);
  return {browser, page, bytes, first};
}

async function scene(base, downs) {
  const {browser, page} = await load(base);
  await page.evaluate(() => {
    window.wevoTimes = [];
    window.wevoPresented = (x, y, w, h) => {
      if (w === 320 && h === 320) window.wevoTimes.push(performance.now());
    };
  });
  await page.focus('#wevo-canvas');
  await sleep(1000);  // the service worker's first install, which a visit does once
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyG');
  await page.keyboard.up('Alt');
  for (let i = 0; i < downs; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  // From the scene's tenth frame to its 2000th.
  await page.waitForFunction(() => window.wevoTimes.length >= 10, {timeout: 30000, polling: 10});
  const before = browserProcesses(browser.process().pid);
  const from = await page.evaluate(() => window.wevoTimes.length);
  await page.waitForFunction(() => window.wevoTimes.length >= 2000,
                             {timeout: 120000, polling: 500});
  const after = browserProcesses(browser.process().pid);
  const times = await page.evaluate((n) => window.wevoTimes.slice(n - 1, 2000), from);
  await browser.close();
  const wall = (times[times.length - 1] - times[0]) / 1000;
  const periods = [];
  for (let i = 1; i < times.length; ++i) periods.push(times[i] - times[i - 1]);
  return {periods, wall, ...percents(spent(before, after), wall)};
}

const percents = (s, wall) => ({whole: s.whole / wall * 100, main: s.main / wall * 100,
                                renderer: s.renderer / wall * 100, gpu: s.gpu / wall * 100,
                                renderers: s.renderers});

// The anchor for `frames` frames, measured as a scene is.
async function anchor(frames) {
  const browser = await launch();
  const [page] = await browser.pages();
  await page.goto(url(anchorServer), {waitUntil: 'load'});
  await sleep(500);
  const from = await page.evaluate(() => window.anchorTimes.length);
  const before = browserProcesses(browser.process().pid);
  await page.waitForFunction((n) => window.anchorTimes.length >= n,
                             {timeout: frames * 100, polling: 500}, from + frames);
  const after = browserProcesses(browser.process().pid);
  const times = await page.evaluate((a, n) => window.anchorTimes.slice(a - 1, a + n), from, frames);
  await browser.close();
  const wall = (times[times.length - 1] - times[0]) / 1000;
  const periods = [];
  for (let i = 1; i < times.length; ++i) periods.push(times[i] - times[i - 1]);
  periods.sort((a, b) => a - b);
  return {...percents(spent(before, after), wall), period: percentile(periods, 50),
          p99: percentile(periods, 99)};
}

const processLine = (r) => `whole browser ${r.whole.toFixed(2)} % of a core (renderer ` +
    `${r.renderer.toFixed(2)} %, its main thread ${r.main.toFixed(2)} %, GPU process ` +
    `${r.gpu.toFixed(2)} %; ${r.renderers} renderer${r.renderers === 1 ? '' : 's'})`;

function anchorLine(a) {
  return `anchor: ${processLine(a)}, period median ${a.period.toFixed(2)} ms, p99 ` +
         `${a.p99.toFixed(2)} ms (load ${loadAverage()})`;
}

const firsts = [];
let bytes = 0;
let compressedBytes = 0;
for (let i = 0; i < 5; ++i) {
  const cold = await load(url(plain));
  firsts.push(cold.first);
  bytes = cold.bytes;
  await cold.browser.close();
}
{
  const cold = await load(url(compressed));
  compressedBytes = cold.bytes;
  await cold.browser.close();
}
console.log(`first present (ms): ${firsts.map((f) => f.toFixed(1)).join(' ')} (load ${loadAverage()})`);
console.log(`bytes: ${bytes} as they are, ${compressedBytes} compressed`);

// Each scene between two runs of the anchor, so that the machine's load weighs on both alike.
const kAnchorFrames = 500;
const scenes = quick ? [['Free Move', 0]] : [['Free Move', 0], ['Against Move', 1]];
let periods = [];
let whole = 0, anchorWhole = 0, ratio = 0, main = 0, anchorMain = 0, mainRatio = 0;
for (const [name, downs] of scenes) {
  const first = await anchor(kAnchorFrames);
  console.log(anchorLine(first));
  const r = await scene(url(compressed), downs);
  const sorted = [...r.periods].sort((a, b) => a - b);
  console.log(`${name}: ${r.periods.length + 1} frames in ${r.wall.toFixed(2)} s, period median ` +
              `${percentile(sorted, 50).toFixed(2)} ms, p99 ${percentile(sorted, 99).toFixed(2)} ms, ` +
              `max ${sorted[sorted.length - 1].toFixed(2)} ms, ${processLine(r)} ` +
              `(load ${loadAverage()})`);
  const second = await anchor(kAnchorFrames);
  console.log(anchorLine(second));
  const a = {whole: (first.whole + second.whole) / 2, main: (first.main + second.main) / 2};
  console.log(`${name} over the anchor: ${(r.whole / a.whole).toFixed(2)} the whole browser, ` +
              `${(r.main / a.main).toFixed(2)} the renderer's main thread`);
  periods = periods.concat(r.periods);
  if (r.whole / a.whole > ratio) [whole, anchorWhole, ratio] = [r.whole, a.whole, r.whole / a.whole];
  if (r.main / a.main > mainRatio) [main, anchorMain, mainRatio] = [r.main, a.main, r.main / a.main];
}
plain.close();
compressed.close();
anchorServer.close();
fs.rmSync(anchorDir, {recursive: true, force: true});

periods.sort((a, b) => a - b);
firsts.sort((a, b) => a - b);
const period = percentile(periods, 50);
const p99 = percentile(periods, 99);
const first = percentile(firsts, 50);
const targets = [
  ['period median 20.0-21.0 ms', period >= 20 && period <= 21],
  ['p99 <= 22 ms', p99 <= 22],
  ['whole browser <= 1.0 x the anchor\'s', ratio <= 1.0],
  ['renderer\'s main thread <= 0.5 x the anchor\'s', mainRatio <= 0.5],
  ['first present <= 150 ms', first <= 150],
  ['bytes <= 450 KB', bytes <= 450e3],
  ['compressed bytes <= 180 KB', compressedBytes <= 180e3],
];
for (const [what, met] of targets) console.log(`${met ? 'met   ' : 'MISSED'} ${what}`);
// The last line: each figure with its target in brackets.
console.log(`web_period_ms=${period.toFixed(2)} [20.0-21.0] web_p99_ms=${p99.toFixed(2)} [<=22] ` +
            `web_cpu_pct=${whole.toFixed(2)} web_anchor_cpu_pct=${anchorWhole.toFixed(2)} ` +
            `web_cpu_ratio=${ratio.toFixed(2)} [<=1.0] ` +
            `web_main_pct=${main.toFixed(2)} web_anchor_main_pct=${anchorMain.toFixed(2)} ` +
            `web_main_ratio=${mainRatio.toFixed(2)} [<=0.5] ` +
            `web_first_ms=${first.toFixed(1)} [<=150] web_bytes=${bytes} [<=450000] ` +
            `web_compressed_bytes=${compressedBytes} [<=180000]`);
