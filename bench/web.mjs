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
// first present from navigation to the end of the first present, median of 5 loads
// bytes         what the page transferred, served as it is and served gzip-compressed
import fs from 'node:fs';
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

const scenes = quick ? [['Free Move', 0]] : [['Free Move', 0], ['Against Move', 1]];
let periods = [];
let cpu = 0;
for (const [name, downs] of scenes) {
  const r = await scene(url(gzip), downs);
  const sorted = [...r.periods].sort((a, b) => a - b);
  console.log(`${name}: ${r.periods.length + 1} frames in ${r.wall.toFixed(2)} s, period median ` +
              `${percentile(sorted, 50).toFixed(2)} ms, p99 ${percentile(sorted, 99).toFixed(2)} ms, ` +
              `max ${sorted[sorted.length - 1].toFixed(2)} ms, processor ${r.cpu.toFixed(2)} % ` +
              `(renderer processes: ${r.processCpu.toFixed(2)} % by the kernel's count)`);
  periods = periods.concat(r.periods);
  cpu = Math.max(cpu, r.cpu);
}
await browser.close();
plain.close();
gzip.close();

periods.sort((a, b) => a - b);
firsts.sort((a, b) => a - b);
console.log(`first present (ms): ${firsts.map((f) => f.toFixed(1)).join(' ')}`);
console.log(`bytes: ${bytes} as they are, ${gzipBytes} with gzip`);
const targets = [
  ['period median 20.0-21.0 ms', percentile(periods, 50) >= 20 && percentile(periods, 50) <= 21],
  ['p99 <= 25 ms', percentile(periods, 99) <= 25],
  ['processor <= 5 %', cpu <= 5],
  ['first present <= 400 ms', percentile(firsts, 50) <= 400],
  ['bytes <= 1.5 MB', bytes <= 1.5e6],
  ['gzip bytes <= 600 KB', gzipBytes <= 600e3],
];
for (const [what, met] of targets) console.log(`${met ? 'met   ' : 'MISSED'} ${what}`);
console.log(`web_period_ms=${percentile(periods, 50).toFixed(2)} ` +
            `web_p99_ms=${percentile(periods, 99).toFixed(2)} web_cpu_pct=${cpu.toFixed(2)} ` +
            `web_first_ms=${percentile(firsts, 50).toFixed(1)} web_bytes=${bytes} ` +
            `web_gzip_bytes=${gzipBytes}`);
