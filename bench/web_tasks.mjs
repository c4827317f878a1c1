// What wakes the page's threads during a scene: Chromium's own trace (its "toplevel" tasks, each
// with the place in Chromium's source that posted it) over a stretch of Free Move, counted for
// each thread of the page's renderer and the GPU process, a present at a time.
//
//   node bench/web_tasks.mjs PAGE_DIR NPM_DIR [SECONDS]
//
// A headless Chromium started for the page alone opens it, starts Free Move with a fixed seed,
// lets two seconds pass and then traces for SECONDS (2). For each thread that ran at least one
// task a present: the tasks a present by where they were posted from, the mojo messages a present
// by interface and size, and the presents counted (the presenter's putImageData frames pushed).
// The trace itself costs time: its durations are not the page's; the counts are.
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';
import {startScene} from './web_scene.mjs';

const [pageDir, npmDir, secondsText = '2'] = process.argv.slice(2);
if (!pageDir || !npmDir || !/^[1-9]$/.test(secondsText)) {
  console.error('usage: node bench/web_tasks.mjs PAGE_DIR NPM_DIR [SECONDS (1-9)]');
  process.exit(2);
}
const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(here, '../web/serve.mjs'));
const server = await serve(pageDir, 0);
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
});
let trace;
try {
  const [page] = await browser.pages();
  await page.goto(`http://127.0.0.1:${server.address().port}/?time=1700000000`);
  await startScene(page, 'free');
  await sleep(2000);
  await page.tracing.start({categories: ['toplevel', 'toplevel.flow', 'mojom', 'blink']});
  await sleep(Number(secondsText) * 1000);
  trace = JSON.parse(new TextDecoder().decode(await page.tracing.stop()));
} finally {
  await browser.close();
  server.close();
}

const events = trace.traceEvents;
const threadNames = new Map();
const processNames = new Map();
for (const e of events) {
  if (e.ph !== 'M') continue;
  if (e.name === 'thread_name') threadNames.set(`${e.pid}/${e.tid}`, e.args.name);
  if (e.name === 'process_name') processNames.set(e.pid, e.args.name);
}
const byThread = new Map();
for (const e of events) {
  if (e.ph === 'M') continue;
  const key = `${e.pid}/${e.tid}`;
  if (!byThread.has(key)) byThread.set(key, []);
  byThread.get(key).push(e);
}
const presents = events.filter((e) => e.name === 'OffscreenCanvas::PushFrame').length;
console.log(`${presents} frames pushed by the page's canvas in ${secondsText} s`);
if (!presents) process.exit(1);
const perPresent = (n) => (n / presents).toFixed(2).padStart(6);
for (const [key, list] of byThread) {
  const kind = processNames.get(Number(key.split('/')[0])) || '';
  if (!/Renderer|GPU/.test(kind)) continue;
  const tasks = list.filter((e) => e.ph === 'X' && e.name === 'ThreadControllerImpl::RunTask');
  if (tasks.length < presents) continue;
  const name = threadNames.get(key) || key;
  console.log(`${kind} ${name}: ${perPresent(tasks.length)} tasks a frame`);
  const from = new Map();
  for (const t of tasks) {
    const where = `${t.args?.src_file || '?'} ${t.args?.src_func || ''}`;
    from.set(where, (from.get(where) || 0) + 1);
  }
  for (const [where, n] of [...from].sort((a, b) => b[1] - a[1])) {
    if (n * 20 >= presents) console.log(`  ${perPresent(n)}  posted from ${where}`);
  }
  const messages = new Map();
  for (const e of list) {
    if (e.name !== 'Receive mojo message') continue;
    const info = e.args?.chrome_mojo_event_info || {};
    const what = `${info.mojo_interface_tag || '?'} #${info.ipc_hash || '?'}, ` +
                 `${info.data_num_bytes} bytes`;
    messages.set(what, (messages.get(what) || 0) + 1);
  }
  for (const [what, n] of [...messages].sort((a, b) => b[1] - a[1])) {
    if (n * 20 >= presents) console.log(`  ${perPresent(n)}  mojo message ${what}`);
  }
}
