// Where the page's processor time goes, thread by thread, during a scene: a headless Chromium
// started for the page alone, the kernel's counts (/proc) of its renderer's threads (the main
// thread, the program's worker, the compositor, the rest) and of its GPU process, over a stretch
// of Free Move.
//
//   node bench/web_threads.mjs PAGE_DIR NPM_DIR [SECONDS [RUNS]]
//
// Each run starts the browser afresh, opens the page, starts Free Move (a fixed seed), lets two
// seconds pass, then counts for SECONDS (10); a run's line gives milliseconds of processor time
// per second of the scene for each group, and the load average as it ended.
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

try {
  for (let run = 1; run <= Number(runsText); ++run) {
    const browser = await puppeteer.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox', '--disable-background-timer-throttling',
             '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
    });
    try {
      const page = await browser.newPage();
      await page.goto(`http://127.0.0.1:${server.address().port}/?time=1700000000`);
      await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                                 {timeout: 15000});
      await page.focus('#wevo-canvas');
      await page.keyboard.down('Alt');
      await page.keyboard.press('KeyG');
      await page.keyboard.up('Alt');
      await page.keyboard.press('Enter');
      await new Promise((r) => setTimeout(r, 2000));
      const root = browser.process().pid;
      const before = sample(root);
      const started = process.hrtime.bigint();
      await new Promise((r) => setTimeout(r, seconds * 1000));
      const after = sample(root);
      const wall = Number(process.hrtime.bigint() - started) / 1e9;
      const hz = 100;  // the kernel's clock ticks a second (USER_HZ)
      const parts = Object.keys(before).map((k) =>
        `${k} ${((after[k] - before[k]) / hz / wall * 1000).toFixed(0)}`);
      const total = Object.keys(before).reduce((sum, k) => sum + after[k] - before[k], 0);
      console.log(`run ${run}: ms a second: ${parts.join(', ')}; all ${(total / hz / wall * 1000).toFixed(0)}` +
                  `  (load ${os.loadavg().map((l) => l.toFixed(2)).join(' ')})`);
    } finally {
      await browser.close();
    }
  }
} finally {
  server.close();
}
