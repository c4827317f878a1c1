// The page in a real browser: Debian's Chromium, headless, driven by puppeteer-core.
//
//   node tests/web/web_test.mjs PAGE_DIR FRAMES_TOOL OUT_DIR NPM_DIR
//
// PAGE_DIR is the built page (build/web); FRAMES_TOOL is web-native-frames, which gives the
// same frames from native headless runs; OUT_DIR gets them and, for a failure, the page's
// screenshot and the frame that differed; NPM_DIR holds node_modules with puppeteer-core.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const [pageDir, framesTool, outDir, npmDir] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(root, 'web/serve.mjs'));

// The frames compared: early, middle and late ones of Against Move, the start of Free Move.
const kAgainstFrames = [0, 1, 2, 100, 1000, 1998, 1999];
const kFreeFrames = [0, 1, 2, 50, 150];
const kSeed = 1700000000;

const nativeDir = path.join(outDir, 'native');
fs.rmSync(nativeDir, {recursive: true, force: true});
fs.mkdirSync(nativeDir, {recursive: true});
execFileSync(framesTool, ['--scene', 'against', '--frames', kAgainstFrames.join(','), nativeDir],
             {stdio: 'inherit'});
execFileSync(framesTool, ['--scene', 'free', '--time', String(kSeed), '--frames',
                          kFreeFrames.join(','), nativeDir], {stdio: 'inherit'});

const layout = JSON.parse(fs.readFileSync(path.join(nativeDir, 'layout.json'), 'utf8'));
const [cl, ct, cr, cb] = layout.client;
const cw = cr - cl;
const ch = cb - ct;

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The client area as RGB bytes, read from the canvas.
async function clientPixels(page) {
  const data = await page.evaluate(([x, y, w, h]) => {
    const c = document.getElementById('wevo-canvas').getContext('2d');
    return Array.from(c.getImageData(x, y, w, h).data);
  }, [cl, ct, cw, ch]);
  const rgb = Buffer.alloc(cw * ch * 3);
  for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
    rgb[j] = data[i];
    rgb[j + 1] = data[i + 1];
    rgb[j + 2] = data[i + 2];
  }
  return rgb;
}

// Names the first differing pixel and keeps the page's frame for a look.
function sameImage(actual, expected, what) {
  check(actual.length === expected.length, `${what}: ${actual.length} bytes, expected ${expected.length}`);
  for (let i = 0; i < actual.length; i += 3) {
    if (actual[i] !== expected[i] || actual[i + 1] !== expected[i + 1] ||
        actual[i + 2] !== expected[i + 2]) {
      const p = i / 3;
      const hex = (b, k) => [b[k], b[k + 1], b[k + 2]].map((v) => v.toString(16).padStart(2, '0')).join('');
      const file = path.join(outDir, what.replace(/[^a-z0-9-]+/gi, '_') + '.actual.rgb');
      fs.writeFileSync(file, actual);
      throw new Error(`${what}: pixel (${p % cw}, ${Math.floor(p / cw)}) is #${hex(actual, i)}, ` +
                      `expected #${hex(expected, i)} (the page's frame: ${file})`);
    }
  }
}

// res/background.bmp: 8 bits a pixel with its colour table, rows bottom-up.
function backgroundBmp() {
  const b = fs.readFileSync(path.join(root, 'res/background.bmp'));
  const offset = b.readUInt32LE(10);
  const header = b.readUInt32LE(14);
  const width = b.readInt32LE(18);
  const height = b.readInt32LE(22);
  check(b.readUInt16LE(28) === 8, 'background.bmp is not 8 bits a pixel');
  const table = 14 + header;
  const stride = (width + 3) & ~3;
  const rgb = Buffer.alloc(width * Math.abs(height) * 3);
  for (let y = 0; y < Math.abs(height); ++y) {
    const row = offset + (height > 0 ? Math.abs(height) - 1 - y : y) * stride;
    for (let x = 0; x < width; ++x) {
      const q = table + b[row + x] * 4;
      const o = (y * width + x) * 3;
      rgb[o] = b[q + 2];
      rgb[o + 1] = b[q + 1];
      rgb[o + 2] = b[q];
    }
  }
  return rgb;
}

// Counts the scene's frames (presents of the whole client area once asked to) and keeps the
// chosen ones.
async function captureFrames(page, wanted) {
  await page.evaluate(([x, y, w, h, wanted]) => {
    window.wevoFrames = {count: 0, kept: {}};
    const want = new Set(wanted);
    window.wevoPresented = (px, py, pw, ph) => {
      if (px !== x || py !== y || pw !== w || ph !== h) return;
      const n = window.wevoFrames.count++;
      if (!want.has(n)) return;
      const c = document.getElementById('wevo-canvas').getContext('2d');
      window.wevoFrames.kept[n] = Array.from(c.getImageData(x, y, w, h).data);
    };
  }, [cl, ct, cw, ch, wanted]);
}

async function waitFrames(page, count, timeout) {
  await page.waitForFunction((n) => window.wevoFrames.count >= n, {timeout, polling: 100}, count);
}

async function compareFrames(page, scene, wanted) {
  for (const n of wanted) {
    const data = await page.evaluate((k) => window.wevoFrames.kept[k], n);
    check(data, `${scene} frame ${n} was not shown`);
    const rgb = Buffer.alloc(cw * ch * 3);
    for (let i = 0, j = 0; i < data.length; i += 4, j += 3) {
      rgb[j] = data[i];
      rgb[j + 1] = data[i + 1];
      rgb[j + 2] = data[i + 2];
    }
    sameImage(rgb, fs.readFileSync(path.join(nativeDir, `${scene}-${n}.rgb`)), `${scene} frame ${n}`);
  }
}

async function waitEnded(page) {
  await page.waitForSelector('#wevo-ended:not([hidden])', {timeout: 10000});
  check(await page.$eval('#wevo-window', (e) => e.hidden), 'the window is still shown');
  const text = await page.$eval('#wevo-ended', (e) => e.textContent);
  check(/Wevo has ended/.test(text), `the page says "${text.trim()}"`);
  check(await page.title() === 'Wevo has ended', `the document's title is "${await page.title()}"`);
  await new Promise((r) => setTimeout(r, 200));
  const timers = await page.evaluate(() => window.wevoLiveTimers());
  check(timers === 0, `${timers} timers left running after the end`);
}

// The drop-down: what differs from the sky when it is open, as a box in client coordinates.
function dropDownBox(open, sky) {
  let left = cw, top = ch, right = 0, bottom = 0;
  for (let p = 0; p < cw * ch; ++p) {
    const i = p * 3;
    if (open[i] === sky[i] && open[i + 1] === sky[i + 1] && open[i + 2] === sky[i + 2]) continue;
    const x = p % cw, y = Math.floor(p / cw);
    left = Math.min(left, x); top = Math.min(top, y);
    right = Math.max(right, x + 1); bottom = Math.max(bottom, y + 1);
  }
  return {left, top, right, bottom};
}

// Rows inside the drop-down (less its frame) that hold dark text.
function darkRows(image, box) {
  const rows = [];
  for (let y = box.top + 3; y < box.bottom - 3; ++y) {
    for (let x = box.left + 3; x < box.right - 3; ++x) {
      const i = (y * cw + x) * 3;
      if (image[i] < 0x30 && image[i + 1] < 0x30 && image[i + 2] < 0x30) {
        rows.push(y);
        break;
      }
    }
  }
  return rows;
}

const server = await serve(pageDir, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
});

let failures = 0;
async function test(name, body) {
  const page = await browser.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const started = Date.now();
  try {
    await body(page, errors);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    ++failures;
    const shot = path.join(outDir, name.replace(/[^a-z0-9]+/gi, '-') + '.png');
    await page.screenshot({path: shot}).catch(() => {});
    console.log(`FAIL ${name}: ${error.message}\n     screenshot: ${shot}`);
  } finally {
    await page.close();
  }
}

async function open(page, query = '') {
  // Counts the page's timers that have neither fired nor been cleared.
  await page.evaluateOnNewDocument(() => {
    const live = new Set();
    const set = window.setTimeout;
    const clear = window.clearTimeout;
    window.setTimeout = (f, ms, ...rest) => {
      const id = set(() => { live.delete(id); f(...rest); }, ms);
      live.add(id);
      return id;
    };
    window.clearTimeout = (id) => { live.delete(id); clear(id); };
    window.wevoLiveTimers = () => live.size;
  });
  await page.goto(base + query, {waitUntil: 'load'});
  await page.waitForSelector('#wevo-window:not([hidden])', {timeout: 15000});
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                             {timeout: 15000});
  await page.focus('#wevo-canvas');
}

async function pressMenu(page, ...keys) {
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyG');
  await page.keyboard.up('Alt');
  for (const key of keys) await page.keyboard.press(key);
}

await test('the page shows the window with the sky, its title and icon', async (page) => {
  await open(page);
  check(await page.title() === 'Wevo', `the document's title is "${await page.title()}"`);
  check(await page.$eval('#wevo-title', (e) => e.textContent) === 'Wevo', 'the caption is not "Wevo"');
  check(await page.$eval('#wevo-icon', (e) => e.src.startsWith('data:image/png')), 'no icon');
  const size = await page.$eval('#wevo-canvas', (c) => [c.width, c.height]);
  check(size[0] === layout.width && size[1] === layout.height,
        `the canvas is ${size}, the native content ${layout.width},${layout.height}`);
  sameImage(await clientPixels(page), backgroundBmp(), 'client area');
});

await test('a click on Go opens the drop-down, at 2.5 device pixels a pixel; Esc closes it', async (page) => {
  // Each content pixel is 2 × 2 device pixels: the largest whole number that fits.
  await page.setViewport({width: 800, height: 600, deviceScaleFactor: 2.5});
  await open(page);
  // (Layout keeps CSS sizes in 1/64 px.)
  const shown = await page.$eval('#wevo-canvas',
                                 (c) => c.getBoundingClientRect().width * devicePixelRatio / c.width);
  check(Math.abs(shown - 2) < 0.01, `a content pixel is ${shown} device pixels wide`);
  const sky = await clientPixels(page);
  const canvas = await page.$('#wevo-canvas');
  const box = await canvas.boundingBox();
  const scale = box.width / layout.width;
  // "Go" is the bar's first item, at its left end.
  await page.mouse.click(box.x + 12 * scale, box.y + (ct / 2) * scale);
  await new Promise((r) => setTimeout(r, 300));
  const drop = dropDownBox(await clientPixels(page), sky);
  check(drop.right - drop.left > 40 && drop.bottom - drop.top > 30,
        `no drop-down under "Go" (changed: ${JSON.stringify(drop)})`);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await new Promise((r) => setTimeout(r, 300));
  sameImage(await clientPixels(page), sky, 'client area after Esc');
});

await test('Alt+G, Down, Enter plays Against Move as the desktop does; Exit ends it', async (page) => {
  await open(page);
  await captureFrames(page, kAgainstFrames);
  await pressMenu(page, 'ArrowDown', 'Enter');
  await waitFrames(page, 2000, 90000);
  await compareFrames(page, 'against', kAgainstFrames);
  await new Promise((r) => setTimeout(r, 200));
  await pressMenu(page, 'KeyX');
  await waitEnded(page);
  // Started again, it is the program from its beginning.
  await page.click('#wevo-restart');
  await page.waitForSelector('#wevo-window:not([hidden])', {timeout: 15000});
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 1,
                             {timeout: 15000});
  sameImage(await clientPixels(page), backgroundBmp(), 'client area after a new start');
});

await test('?time= gives the desktop\'s Free Move; Go is greyed; the close button ends it', async (page) => {
  await open(page, `?time=${kSeed}`);
  const sky = await clientPixels(page);
  await pressMenu(page);
  await new Promise((r) => setTimeout(r, 300));
  const idleMenu = await clientPixels(page);
  const box = dropDownBox(idleMenu, sky);
  const idleRows = darkRows(idleMenu, box);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  await captureFrames(page, kFreeFrames);
  await pressMenu(page, 'Enter');
  await waitFrames(page, kFreeFrames[kFreeFrames.length - 1] + 1, 30000);
  await compareFrames(page, 'free', kFreeFrames);

  // During the scene the Go items are grey: dark text is left only on Exit, the last item.
  await pressMenu(page);
  await new Promise((r) => setTimeout(r, 300));
  const busyRows = darkRows(await clientPixels(page), box);
  check(idleRows.length > 0 && idleRows[0] < box.top + (box.bottom - box.top) / 2,
        'the drop-down shows no dark item text when idle');
  check(busyRows.length > 0, 'Exit is not enabled during the scene');
  check(busyRows[0] > box.top + (box.bottom - box.top) / 2,
        `dark text on the upper items during the scene (rows ${busyRows.slice(0, 5)})`);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');

  await page.click('#wevo-close');
  await waitEnded(page);
});

await browser.close();
server.close();
if (failures) {
  console.log(`${failures} failed`);
  process.exit(1);
}
console.log('all passed');
