// Where the page's processor time goes, thread by thread, during a scene: a headless Chromium
// started for the page alone, the kernel's counts (/proc) of its renderer's threads (the main
// thread, the program's worker, the compositor, the rest) and of its GPU process, over a stretch
// of Free Move; beside it the same for the least page that animates alike
// (bench/web_anchor.html), in a browser of its own, in the same run.
//
//   node bench/web_threads.mjs PAGE_DIR NPM_DIR [SECONDS [RUNS]]
//
// Each run starts a browser afresh for each page, opens it, starts Free Move (a fixed seed), lets
// two seconds pass, then counts for SECONDS (10); a run's lines give milliseconds of processor
// time per second for each group, and the load average as they ended.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const [pageDir, npmDir, secondsText = '10', runsText = '3'] = process.argv.slice(2);
if (!pageDir || !npmDir || !/^[1-9][0-9]?$/.test(secondsText) || !/^[1-9]$/.test(runsText)) {
  console.error('usage: node bench/web_threads.mjs PAGE_DIR NPM_DIR [SECONDS (1-99) [RUNS (1-9)]]');
  process.exit(2);
}
const seconds = Number(secondsText);
const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(here, '../web/serve.mjs'));
const server = await serve(pageDir, 0);
const anchorDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wevo-anchor-'));
fs.copyFileSync(path.join(here, 'web_anchor.html'), path.join(anchorDir, 'index.html'));
const anchorServer = await serve(anchorDir, 0);
const address = (s) => `http://127.0.0.1:${s.address().port}/`;

const readText = (file) => { try { return fs.readFileSync(file, 'utf8'); } catch { return ''; } };
// A /proc stat line's fields after the command's name: [state, ppid, ...].
const statFields = (text) => text.slice(text.lastIndexOf(')') + 2).split(' ');

// The processes under `root` (the browser) and their threads' processor ticks by group.
function sample(root) {
  const children = new Map();
  for (const pid of fs.readdirSync('/proc').filter((d) => /^[0-9]+$/.test(d))) {
    const fields = statFields(readText(`/proc/${pid}/stat`));
    if (fields.length < 2) continue;
    if (!children.has(fields[1])) children.set(fields[1], []);
    children.get(fields[1]).push(pid);
  }
  const ticks = {main: 0, worker: 0, compositor: 0, 'renderer other': 0, gpu: 0};
  const walk = (pid) => {
    const cmd = readText(`/proc/${pid}/cmdline`);
    const renderer = cmd.includes('--type=renderer');
    const gpu = cmd.includes('--type=gpu-process');
    if (renderer || gpu) {
      for (const tid of fs.readdirSync(`/proc/${pid}/task`, {throwIfNoEntry: false}) || []) {
        const text = readText(`/proc/${pid}/task/${tid}/stat`);
        if (!text) continue;
        const name = text.slice(text.indexOf('(') + 1, text.lastIndexOf(')'));
        const fields = statFields(text);
        const t = Number(fields[11]) + Number(fields[12]);
        if (gpu) ticks.gpu += t;
        else if (tid === String(pid)) ticks.main += t;  // the main thread, named as the program
        else if (name.startsWith('DedicatedWorker')) ticks.worker += t;
        else if (name === 'Compositor') ticks.compositor += t;
        else ticks['renderer other'] += t;
      }
    }
    for (const child of children.get(String(pid)) || []) walk(child);
  };
  walk(root);
  return ticks;
}

// Milliseconds a second of each group over `seconds`, from a browser of its own, once `begin`
// has started the page's animation.
async function measure(url, begin) {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-background-timer-throttling',
           '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  });
  try {
    const page = await browser.newPage();
    await page.goto(url);
    await begin(page);
    await new Promise((r) => setTimeout(r, 2000));
    const root = browser.process().pid;
    const before = sample(root);
    const started = process.hrtime.bigint();
    await new Promise((r) => setTimeout(r, seconds * 1000));
    const after = sample(root);
    const wall = Number(process.hrtime.bigint() - started) / 1e9;
    const hz = 100;  // the kernel's clock ticks a second (USER_HZ)
    const ms = {};
    for (const k of Object.keys(before)) ms[k] = (after[k] - before[k]) / hz / wall * 1000;
    ms.all = Object.values(ms).reduce((a, b) => a + b, 0);
    return ms;
  } finally {
    await browser.close();
  }
}

async function freeMove(page) {
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                             {timeout: 15000});
  await page.focus('#wevo-canvas');
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyG');
  await page.keyboard.up('Alt');
  await page.keyboard.press('Enter');
}

const line = (ms) => Object.entries(ms).map(([k, v]) => `${k} ${v.toFixed(0)}`).join(', ');
const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
try {
  for (let run = 1; run <= Number(runsText); ++run) {
    const wevo = await measure(address(server) + '?time=1700000000', freeMove);
    console.log(`run ${run} Wevo, ms a second: ${line(wevo)}  (load ${load()})`);
    const anchor = await measure(address(anchorServer), async () => {});
    console.log(`run ${run} least page:        ${line(anchor)}  (load ${load()})`);
    console.log(`run ${run} over the least page: all ${(wevo.all / anchor.all).toFixed(2)}, ` +
                `main thread ${(wevo.main / anchor.main).toFixed(2)}`);
  }
} finally {
  server.close();
  anchorServer.close();
  fs.rmSync(anchorDir, {recursive: true, force: true});
}
