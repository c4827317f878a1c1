// The page's figures in headless Chromium, from the local server (bench/web runs this).
//
//   node bench/web.mjs PAGE_DIR NPM_DIR [--quick]
//
// frame period  between successive frames' presents (performance.now() in the page), median
//               and 99th percentile, both scenes pooled (--quick: Free Move only)
// processor     the renderer's busy time during a scene (Chromium's TaskDuration metric) over
//               the scene's wall time, the higher of the scenes; beside it, for a loaded
//               machine (where a task's wall time includes time spent waiting for a processor),
//               the processor time that the kernel counted for the renderer processes
// the anchor    the same two figures for the least page that animates as a scene does
//               (bench/web_anchor.html: a 64 x 64 square on a 320 x 320 canvas, two putImageData
//               a frame, one timer a frame, fifty frames a second), run in the same browser just
//               before and just after each scene; Wevo's figures over the anchor's (the mean of
//               its two runs) are the ratios, the higher of the scenes
// first present from navigation to the end of the first present, median of 5 cold loads
// bytes         what the page transferred, served as it is and served gzip-compressed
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

const plain = await serve(pageDir, 0, {gzip: false});
const gzip = await serve(pageDir, 0, {gzip: true});
const anchorDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wevo-anchor-'));
fs.copyFileSync(path.join(here, 'web_anchor.html'), path.join(anchorDir, 'index.html'));
const anchorServer = await serve(anchorDir, 0, {gzip: false});
const url = (server) => `http://127.0.0.1:${server.address().port}/`;

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
});

// User and system time of Chromium's renderer processes, in seconds (/proc).
function rendererSeconds() {
  let ticks = 0;
  for (const pid of fs.readdirSync('/proc').filter((d) => /^[0-9]+$/.test(d))) {
    try {
      const cmd = fs.readFileSync(`/proc/${pid}/cmdline`, 'utf8');
      if (!cmd.includes('--type=renderer')) continue;
      const stat = fs.readFileSync(`/proc/${pid}/stat`, 'utf8');
      const fields = stat.slice(stat.lastIndexOf(')') + 2).split(' ');
      ticks += Number(fields[11]) + Number(fields[12]);
    } catch {
      // gone meanwhile
    }
  }
  return ticks / 100;
}

const loadAverage = () => fs.readFileSync('/proc/loadavg', 'utf8').split(' ').slice(0, 3).join(' ');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

function percentile(sorted, p) {
  return sorted[Math.min(sorted.length - 1, Math.ceil(p / 100 * sorted.length) - 1)];
}

// Loads the page with a cold cache; returns the bytes transferred and the first present.
async function load(base) {
  const page = await browser.newPage();
  const cdp = await page.createCDPSession();
  await cdp.send('Network.enable');
  await cdp.send('Network.setCacheDisabled', {cacheDisabled: true});
  let bytes = 0;
  cdp.on('Network.loadingFinished', (e) => { bytes += e.encodedDataLength; });
  await page.goto(base, {waitUntil: 'load'});
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                             {timeout: 30000});
  const first = await page.evaluate(
      () => performance.getEntriesByName('wevo-first-present')[0].startTime);
  await new Promise((r) => setTimeout(r, 300));
  return {page, bytes, first};
}

async function scene(base, downs) {
  const {page} = await load(base);
  await page.evaluate(() => {
    window.wevoTimes = [];
    window.wevoPresented = (x, y, w, h) => {
      if (w === 320 && h === 320) window.wevoTimes.push(performance.now());
    };
  });
  await page.focus('#wevo-canvas');
  const before = await page.metrics();
  const processBefore = rendererSeconds();
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyG');
  await page.keyboard.up('Alt');
  for (let i = 0; i < downs; ++i) await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
  await page.waitForFunction(() => window.wevoTimes.length >= 2000,
                             {timeout: 120000, polling: 500});
  const after = await page.metrics();
  const processAfter = rendererSeconds();
  const times = await page.evaluate(() => window.wevoTimes.slice(0, 2000));
  await page.close();
  const wall = (times[times.length - 1] - times[0]) / 1000;
  const periods = [];
  for (let i = 1; i < times.length; ++i) periods.push(times[i] - times[i - 1]);
  const cpu = (after.TaskDuration - before.TaskDuration) / wall * 100;
  const processCpu = (processAfter - processBefore) / wall * 100;
  return {periods, cpu, processCpu, wall};
}

// The anchor for `frames` frames, measured as a scene is.
async function anchor(frames) {
  const page = await browser.newPage();
  await page.goto(url(anchorServer), {waitUntil: 'load'});
  await sleep(500);
  await page.evaluate(() => { window.anchorTimes.length = 0; });
  const before = await page.metrics();
  const processBefore = rendererSeconds();
  await page.waitForFunction((n) => window.anchorTimes.length >= n,
                             {timeout: frames * 100, polling: 500}, frames);
  const after = await page.metrics();
  const processAfter = rendererSeconds();
  const times = await page.evaluate((n) => window.anchorTimes.slice(0, n), frames);
  await page.close();
  const wall = (times[times.length - 1] - times[0]) / 1000;
  const periods = [];
  for (let i = 1; i < times.length; ++i) periods.push(times[i] - times[i - 1]);
  periods.sort((a, b) => a - b);
  return {cpu: (after.TaskDuration - before.TaskDuration) / wall * 100,
          processCpu: (processAfter - processBefore) / wall * 100,
          period: percentile(periods, 50), p99: percentile(periods, 99)};
}

function anchorLine(a) {
  return `anchor: ${a.cpu.toFixed(2)} % (renderer processes: ${a.processCpu.toFixed(2)} % by the ` +
         `kernel's count), period median ${a.period.toFixed(2)} ms, p99 ${a.p99.toFixed(2)} ms ` +
         `(load ${loadAverage()})`;
}

const firsts = [];
let bytes = 0;
let gzipBytes = 0;
for (let i = 0; i < 5; ++i) {
  const plainLoad = await load(url(plain));
  firsts.push(plainLoad.first);
  bytes = plainLoad.bytes;
  await plainLoad.page.close();
}
{
  const gzipLoad = await load(url(gzip));
  gzipBytes = gzipLoad.bytes;
  await gzipLoad.page.close();
}
console.log(`first present (ms): ${firsts.map((f) => f.toFixed(1)).join(' ')} (load ${loadAverage()})`);
console.log(`bytes: ${bytes} as they are, ${gzipBytes} with gzip`);

// Each scene between two runs of the anchor, so that the machine's load weighs on both alike.
const kAnchorFrames = 500;
const scenes = quick ? [['Free Move', 0]] : [['Free Move', 0], ['Against Move', 1]];
let periods = [];
let cpu = 0, processCpu = 0, anchorCpu = 0, anchorProcessCpu = 0, ratio = 0, processRatio = 0;
for (const [name, downs] of scenes) {
  const first = await anchor(kAnchorFrames);
  console.log(anchorLine(first));
  const r = await scene(url(gzip), downs);
  const sorted = [...r.periods].sort((a, b) => a - b);
  console.log(`${name}: ${r.periods.length + 1} frames in ${r.wall.toFixed(2)} s, period median ` +
              `${percentile(sorted, 50).toFixed(2)} ms, p99 ${percentile(sorted, 99).toFixed(2)} ms, ` +
              `max ${sorted[sorted.length - 1].toFixed(2)} ms, processor ${r.cpu.toFixed(2)} % ` +
              `(renderer processes: ${r.processCpu.toFixed(2)} % by the kernel's count) ` +
              `(load ${loadAverage()})`);
  const second = await anchor(kAnchorFrames);
  console.log(anchorLine(second));
  const a = {cpu: (first.cpu + second.cpu) / 2, processCpu: (first.processCpu + second.processCpu) / 2};
  console.log(`${name} over the anchor: ${(r.cpu / a.cpu).toFixed(2)} by task durations, ` +
              `${(r.processCpu / a.processCpu).toFixed(2)} by the kernel's count`);
  periods = periods.concat(r.periods);
  if (r.cpu / a.cpu > ratio) [cpu, anchorCpu, ratio] = [r.cpu, a.cpu, r.cpu / a.cpu];
  if (r.processCpu / a.processCpu > processRatio) {
    [processCpu, anchorProcessCpu, processRatio] = [r.processCpu, a.processCpu, r.processCpu / a.processCpu];
  }
}
await browser.close();
plain.close();
gzip.close();
anchorServer.close();
fs.rmSync(anchorDir, {recursive: true, force: true});

periods.sort((a, b) => a - b);
firsts.sort((a, b) => a - b);
const period = percentile(periods, 50);
const p99 = percentile(periods, 99);
const first = percentile(firsts, 50);
const targets = [
  ['period median 20.0-21.0 ms', period >= 20 && period <= 21],
  ['p99 <= 25 ms', p99 <= 25],
  ['processor <= 1.2 x the anchor (task durations)', ratio <= 1.2],
  ['processor <= 1.2 x the anchor (kernel\'s count)', processRatio <= 1.2],
  ['first present <= 200 ms', first <= 200],
  ['bytes <= 600 KB', bytes <= 600e3],
  ['gzip bytes <= 300 KB', gzipBytes <= 300e3],
];
for (const [what, met] of targets) console.log(`${met ? 'met   ' : 'MISSED'} ${what}`);
// The last line: each figure with its target in brackets.
console.log(`web_period_ms=${period.toFixed(2)} [20.0-21.0] web_p99_ms=${p99.toFixed(2)} [<=25] ` +
            `web_cpu_pct=${cpu.toFixed(2)} web_anchor_cpu_pct=${anchorCpu.toFixed(2)} ` +
            `web_cpu_ratio=${ratio.toFixed(2)} [<=1.2] ` +
            `web_kernel_cpu_pct=${processCpu.toFixed(2)} ` +
            `web_anchor_kernel_cpu_pct=${anchorProcessCpu.toFixed(2)} ` +
            `web_kernel_cpu_ratio=${processRatio.toFixed(2)} [<=1.2] ` +
            `web_first_ms=${first.toFixed(1)} [<=200] web_bytes=${bytes} [<=600000] ` +
            `web_gzip_bytes=${gzipBytes} [<=300000]`);
