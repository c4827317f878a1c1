// The page's figures in headless Chromium, from the local server (bench/web runs this).
//
//   node bench/web.mjs SITE_DIR NPM_DIR [--quick]
//
// Every page is measured in a browser started for it alone, so that the browser's processes
// (found from the launched browser's process through /proc: its descendants, each kind by its
// --type=) are that page's and nothing else's.
// frame period  between successive frames' presents, from the scene's tenth frame to its 2000th
//               (performance.now() in the presenter, which keeps them and tells the page nothing
//               until the end, as the anchor keeps its own), median and 99th percentile, both
//               scenes pooled (--quick: Free Move only)
// processor     the processor time that the page's browser spent over kWatchSeconds of a
//               scene from its tenth frame, as the kernel counts it for each thread in
//               nanoseconds (bench/web_cpu.mjs), over that wall time: the whole browser (the
//               page's renderer with its workers and compositor thread, the GPU process, the
//               browser process and its utilities) and the renderer's main thread alone; each
//               line gives the threads that ended meanwhile and the processes' clock ticks as a
//               check
// the anchor    the same figures for the least page that animates as a scene does
//               (bench/web_anchor.html: a 64 x 64 square on a 320 x 320 canvas, two putImageData
//               a frame, one timer a frame, fifty frames a second), each in a browser of its own
//               just before and just after each scene, counted over as long; Wevo's figures over
//               the anchor's (the mean of its two runs) are the ratios, the higher of the scenes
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
import {CpuWatch, percents} from './web_cpu.mjs';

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

// The processor time is counted over kWatchSeconds from a scene's tenth frame, well inside its
// 2000 frames (40 s), and over as long for the anchor; nothing speaks to the page meanwhile.
const kWatchSeconds = 36;

async function scene(base, downs) {
  const {browser, page} = await load(base);
  // The presenter keeps the frames' times itself, as the anchor does, and says only when the
  // tenth and the last have come.
  await page.evaluate(() => window.wevoTimeFrames(320, 320, [10, 2000]));
  await page.focus('#wevo-canvas');
  await sleep(1000);  // the service worker's first install, which a visit does once
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyG');
  await page.keyboard.up('Alt');
  for (let i = 0; i < downs; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.wevoTimed >= 10, {timeout: 30000, polling: 10});
  const watch = new CpuWatch(browser.process().pid);
  watch.start();
  await sleep(kWatchSeconds * 1000);
  const spent = watch.stop();
  const counted = await page.evaluate(async () => (await window.wevoFrameTimes()).length);
  if (counted >= 2000) {
    throw new Error(`the scene ended within the ${kWatchSeconds} s counted (a loaded machine?)`);
  }
  await page.waitForFunction(() => window.wevoTimed >= 2000, {timeout: 60000, polling: 500});
  const times = (await page.evaluate(() => window.wevoFrameTimes())).slice(9, 2000);
  await browser.close();
  const periods = [];
  for (let i = 1; i < times.length; ++i) periods.push(times[i] - times[i - 1]);
  return {periods, frames: times.length, ...figures(spent)};
}

// The anchor, counted as a scene is.
async function anchor() {
  const browser = await launch();
  const [page] = await browser.pages();
  await page.goto(url(anchorServer), {waitUntil: 'load'});
  await sleep(500);
  const from = await page.evaluate(() => window.anchorTimes.length);
  const watch = new CpuWatch(browser.process().pid);
  watch.start();
  await sleep(kWatchSeconds * 1000);
  const spent = watch.stop();
  const times = await page.evaluate((a) => window.anchorTimes.slice(a), from);
  await browser.close();
  const periods = [];
  for (let i = 1; i < times.length; ++i) periods.push(times[i] - times[i - 1]);
  periods.sort((a, b) => a - b);
  return {...figures(spent), period: percentile(periods, 50), p99: percentile(periods, 99)};
}

// A watch's percents of a core, the threads that ended during it, and the whole browser as the
// processes' clock ticks count it (the same time, coarser: a check on the nanoseconds).
const figures = (spent) => ({...percents(spent), wall: spent.wall, ended: spent.ended,
                             ticks: spent.tickSeconds / spent.wall * 100});

const processLine = (r) => `over ${r.wall.toFixed(2)} s the whole browser ` +
    `${r.whole.toFixed(2)} % of a core (renderer ${r.renderer.toFixed(2)} %, its main thread ` +
    `${r.main.toFixed(2)} %, GPU process ${r.gpu.toFixed(2)} %; ${r.renderers} ` +
    `renderer${r.renderers === 1 ? '' : 's'}; ${r.ended} thread${r.ended === 1 ? '' : 's'} ` +
    `ended; clock ticks ${r.ticks.toFixed(2)} %)`;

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
const scenes = quick ? [['Free Move', 0]] : [['Free Move', 0], ['Against Move', 1]];
let periods = [];
let whole = 0, anchorWhole = 0, ratio = 0, main = 0, anchorMain = 0, mainRatio = 0;
for (const [name, downs] of scenes) {
  const first = await anchor();
  console.log(anchorLine(first));
  const r = await scene(url(compressed), downs);
  const sorted = [...r.periods].sort((a, b) => a - b);
  console.log(`${name}: ${r.frames} frames, period median ` +
              `${percentile(sorted, 50).toFixed(2)} ms, p99 ${percentile(sorted, 99).toFixed(2)} ms, ` +
              `max ${sorted[sorted.length - 1].toFixed(2)} ms, ${processLine(r)} ` +
              `(load ${loadAverage()})`);
  const second = await anchor();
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
