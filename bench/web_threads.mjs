// Where the page's processor time goes, thread by thread, during a scene: a headless Chromium
// started for the page alone, the kernel's nanosecond counts of every thread of every process of
// that browser (bench/web_cpu.mjs) over a stretch of a scene; beside it the same for the least
// page that animates alike (bench/web_anchor.html), in a browser of its own, in the same run.
//
//   node bench/web_threads.mjs PAGE_DIR NPM_DIR [SECONDS [RUNS [free|against]]]
//
// Each run starts a browser afresh for each page, opens it, starts the scene (Free Move with a
// fixed seed, or Against Move), lets two seconds pass, then counts for SECONDS (10); a run gives
// milliseconds of processor time a second for each process kind and thread (the threads of a
// name together: a renderer's two workers are "DedicatedWorker thread"), Wevo's beside the least
// page's and beside the least page drawn from a worker that owns its canvas, as Wevo's presenter
// does (bench/web_anchor.html?worker, whose worker is its "worker 1" where Wevo's presenter is
// "worker 2"), the ratios of Wevo's whole browser to theirs, and the load average as it ended.
import fs from 'node:fs';
import os from 'node:os';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';
import {CpuWatch} from './web_cpu.mjs';
import {startScene} from './web_scene.mjs';

const [pageDir, npmDir, secondsText = '10', runsText = '3', sceneName = 'free'] =
    process.argv.slice(2);
if (!pageDir || !npmDir || !/^[1-9][0-9]?$/.test(secondsText) || !/^[1-9]$/.test(runsText) ||
    !['free', 'against'].includes(sceneName)) {
  console.error('usage: node bench/web_threads.mjs PAGE_DIR NPM_DIR [SECONDS (1-99) [RUNS (1-9) ' +
                '[free|against]]]');
  process.exit(2);
}
const seconds = Number(secondsText);
const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(here, '../web/serve.mjs'));
const {kIsolation} = await import(path.join(here, '../web/headers.mjs'));
const server = await serve(pageDir, 0);
const anchorDir = fs.mkdtempSync(path.join(os.tmpdir(), 'wevo-anchor-'));
fs.copyFileSync(path.join(here, 'web_anchor.html'), path.join(anchorDir, 'index.html'));
const anchorServer = await serve(anchorDir, 0, {compress: false, headers: kIsolation});
const address = (s) => `http://127.0.0.1:${s.address().port}/`;
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

// Milliseconds a second of each process kind and thread over `seconds`, from a browser of its
// own, once `begin` has started the page's animation.
async function measure(url, begin) {
  const browser = await puppeteer.launch({
    executablePath: '/usr/bin/chromium',
    headless: true,
    args: ['--no-sandbox', '--disable-background-timer-throttling',
           '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
  });
  try {
    const [page] = await browser.pages();
    await page.goto(url);
    await begin(page);
    await sleep(2000);
    const watch = new CpuWatch(browser.process().pid);
    watch.start();
    await sleep(seconds * 1000);
    const {wall, threads, ended} = watch.stop();
    const ms = new Map();
    const wakes = new Map();
    // The renderer's workers apart, in the order they began (the program's first).
    const workers = threads.filter((t) => t.type === 'renderer' && t.name.startsWith('DedicatedWorker'))
        .sort((a, b) => a.tid - b.tid);
    for (const t of threads) {
      const w = workers.indexOf(t);
      const key = `${t.type} ${t.main ? '(main thread)' : w >= 0 ? `worker ${w + 1}` : t.name}`;
      ms.set(key, (ms.get(key) || 0) + t.seconds / wall * 1000);
      wakes.set(key, (wakes.get(key) || 0) + t.waits / wall);
    }
    const all = [...ms.values()].reduce((a, b) => a + b, 0);
    return {ms, wakes, all, ended};
  } finally {
    await browser.close();
  }
}

const scene = (page) => startScene(page, sceneName);

const load = () => os.loadavg().map((l) => l.toFixed(2)).join(' ');
try {
  for (let run = 1; run <= Number(runsText); ++run) {
    const wevo = await measure(address(server) + '?time=1700000000', scene);
    const anchor = await measure(address(anchorServer), async () => {});
    const inWorker = await measure(address(anchorServer) + '?worker', async () => {});
    const pages = [wevo, anchor, inWorker];
    const sceneText = sceneName === 'free' ? 'Free' : 'Against';
    console.log(`run ${run}, ms a second (blocking waits a second), Wevo (${sceneText} Move) | ` +
                `least page | least page from a worker (load ${load()}; threads ended: ` +
                `${pages.map((p) => p.ended).join(', ')})`);
    const keys = [...new Set(pages.flatMap((p) => [...p.ms.keys()]))].sort();
    for (const k of keys) {
      const ms = pages.map((p) => p.ms.get(k) || 0);
      if (ms.every((m) => m < 0.05)) continue;
      const cells = pages.map((p, i) =>
          `${ms[i].toFixed(2).padStart(7)} (${(p.wakes.get(k) || 0).toFixed(0).padStart(4)}/s)`);
      console.log(`  ${k.padEnd(36)} ${cells.join(' | ')}`);
    }
    const cells = pages.map((p) => `${p.all.toFixed(2).padStart(7)}       `);
    console.log(`  ${'all'.padEnd(36)} ${cells.join(' | ')}  ` +
                `(${(wevo.all / anchor.all).toFixed(2)}, ${(wevo.all / inWorker.all).toFixed(2)})`);
  }
} finally {
  server.close();
  anchorServer.close();
  fs.rmSync(anchorDir, {recursive: true, force: true});
}
