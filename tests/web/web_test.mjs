// The page in real browsers: Debian's Chromium and Firefox ESR, headless, driven by
// puppeteer-core (Chromium over its DevTools protocol, Firefox over WebDriver BiDi). Every test
// runs in both; what needs Chromium's own protocol (the heap, the list of workers) is checked
// in Chromium alone.
//
//   node tests/web/web_test.mjs PAGE_DIR FRAMES_TOOL OUT_DIR NPM_DIR
//
// PAGE_DIR is the folder to deploy (build/web/site); FRAMES_TOOL is web-native-frames, which
// gives the same frames from native headless runs; OUT_DIR gets them and, for a failure, the
// page's screenshot and the frame that differed; NPM_DIR holds node_modules with puppeteer-core.
import {execFileSync} from 'node:child_process';
import fs from 'node:fs';
import path from 'node:path';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';
import {fileURLToPath, pathToFileURL} from 'node:url';
import {readSky} from './sky.mjs';

const [pageDir, framesTool, outDir, npmDir] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(root, 'web/serve.mjs'));

// The frames compared: early, middle and late ones of Against Move, the start of Free Move.
const kAgainstFrames = [0, 1, 2, 100, 1000, 1998, 1999];
const kFreeFrames = [0, 1, 2, 50, 150];
const kSeed = 1700000000;
// The whole font that the page's cut-down one comes from (Debian's fonts-dejavu-core).
const kWholeFont = '/usr/share/fonts/truetype/dejavu/DejaVuSans.ttf';
// Twenty starts may leave the page's heap this much larger than the second did: the page's
// timeline keeps its entries (marks, resource timings). A program kept alive lives in a worker of
// its own, which the count of workers catches; anything that a start leaves behind in the page
// the margin catches from about 17 KB a start.
const kRestartMargin = 512 * 1024;

const nativeDir = path.join(outDir, 'native');
fs.rmSync(nativeDir, {recursive: true, force: true});
fs.mkdirSync(nativeDir, {recursive: true});
execFileSync(framesTool, ['--scene', 'against', '--frames', kAgainstFrames.join(','), nativeDir],
             {stdio: 'inherit'});
execFileSync(framesTool, ['--scene', 'free', '--time', String(kSeed), '--frames',
                          kFreeFrames.join(','), nativeDir], {stdio: 'inherit'});

// The idle client area: the sky.
const kSky = readSky(path.join(root, 'res/background.bmp')).rgb;
const layout = JSON.parse(fs.readFileSync(path.join(nativeDir, 'layout.json'), 'utf8'));
const [cl, ct, cr, cb] = layout.client;
const cw = cr - cl;
const ch = cb - ct;

function check(condition, message) {
  if (!condition) throw new Error(message);
}

// The canvas's pixels as RGBA, from the page's presenter (its worker owns the canvas):
// {width, height, pixels}.
function canvasPixels(page) {
  return page.evaluate(async () => {
    const {width, height, data} = await window.wevoPixels();
    return {width, height, pixels: Array.from(data)};
  });
}

// The site's name for a page file: DejaVuSans.woff2 is DejaVuSans.HASH.woff2.
function siteName(name) {
  const ext = path.extname(name);
  const pattern = new RegExp(`^${name.slice(0, -ext.length)}\\.[0-9a-f]{12}\\${ext}$`);
  const found = fs.readdirSync(pageDir).filter((file) => pattern.test(file));
  check(found.length === 1, `the site holds ${found.length} files for ${name}`);
  return found[0];
}

// The client area as RGB bytes, read from the canvas.
async function clientPixels(page) {
  const {width, pixels} = await canvasPixels(page);
  const data = [];
  for (let y = ct; y < cb; ++y) data.push(...pixels.slice((y * width + cl) * 4, (y * width + cr) * 4));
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

// Counts the scene's frames (presents of the whole client area once asked to) and keeps the
// chosen ones.
async function captureFrames(page, wanted) {
  await page.evaluate((area, wanted) => window.wevoKeepFrames(area, wanted), [cl, ct, cw, ch], wanted);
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

// The page's end: the window gone, the exit status said (nothing for 0), no timer left running
// and no worker but the presenter, which the page keeps for its canvas.
async function waitEnded(page, status = 0) {
  await page.waitForSelector('#wevo-ended:not([hidden])', {timeout: 10000});
  check(await page.$eval('#wevo-window', (e) => e.hidden), 'the window is still shown');
  const said = (await page.$eval('#wevo-status', (e) => e.textContent)).trim();
  const expected = status ? `Wevo ended with status ${status}.` : '';
  check(said === expected, `the page says "${said}", expected "${expected}"`);
  check(await page.title() === 'Wevo has ended', `the document's title is "${await page.title()}"`);
  await new Promise((r) => setTimeout(r, 200));
  const [timers, workers] = await page.evaluate(() => [window.wevoLiveTimers(), window.wevoLiveWorkers()]);
  check(timers === 0, `${timers} timers left running after the end`);
  check(workers === 1, `${workers} workers left running after the end (the presenter alone should be)`);
}

// A PNG screenshot as RGBA (Chromium writes 8 bits a channel, RGB or RGBA, not interlaced).
function decodePng(png) {
  let width = 0, height = 0, channels = 0;
  const data = [];
  for (let p = 8; p < png.length;) {
    const length = png.readUInt32BE(p);
    const kind = png.toString('latin1', p + 4, p + 8);
    const body = png.subarray(p + 8, p + 8 + length);
    if (kind === 'IHDR') {
      width = body.readUInt32BE(0);
      height = body.readUInt32BE(4);
      channels = {2: 3, 6: 4}[body[9]];
      check(body[8] === 8 && channels && body[12] === 0, 'a PNG that this decoder does not read');
    } else if (kind === 'IDAT') {
      data.push(body);
    }
    p += 12 + length;
  }
  const raw = zlib.inflateSync(Buffer.concat(data));
  const stride = width * channels;
  const rgba = Buffer.alloc(width * height * 4, 0xFF);
  let previous = Buffer.alloc(stride);
  for (let y = 0; y < height; ++y) {
    const filter = raw[y * (stride + 1)];
    const row = Buffer.from(raw.subarray(y * (stride + 1) + 1, (y + 1) * (stride + 1)));
    for (let i = 0; i < stride; ++i) {
      const a = i >= channels ? row[i - channels] : 0;
      const b = previous[i];
      const c = i >= channels ? previous[i - channels] : 0;
      const pa = Math.abs(b - c), pb = Math.abs(a - c), pc = Math.abs(a + b - 2 * c);
      const predicted = [0, a, b, (a + b) >> 1, pa <= pb && pa <= pc ? a : pb <= pc ? b : c][filter];
      row[i] = (row[i] + predicted) & 0xFF;
    }
    for (let x = 0; x < width; ++x) row.copy(rgba, (y * width + x) * 4, x * channels, x * channels + 3);
    previous = row;
  }
  return {width, height, rgba};
}

// On the screen every content pixel is one uniform block of `scale` × `scale` device pixels of
// its colour: the canvas enlarged by a whole number, never smoothed. Returns the canvas's origin
// in device pixels.
async function checkBlocks(page, scale) {
  const read = () => page.evaluate(async () => {
    const r = document.getElementById('wevo-canvas').getBoundingClientRect();
    const {width, height, data} = await window.wevoPixels();
    return {left: r.left * devicePixelRatio, top: r.top * devicePixelRatio, width, height,
            pixels: Array.from(data)};
  });
  // The canvas as it was before the screenshot and after it (a present in between would make
  // them differ).
  const {left, top, width, height, pixels} = await read();
  const shot = decodePng(await page.screenshot({type: 'png'}));
  const after = (await read()).pixels;
  const changed = pixels.findIndex((v, i) => v !== after[i]);
  check(changed < 0, `the canvas changed during the screenshot (at pixel ${changed >> 2})`);
  const blocksAt = (ox, oy) => {
    for (let y = 0; y < height; ++y) {
      for (let x = 0; x < width; ++x) {
        const c = (y * width + x) * 4;
        for (let j = 0; j < scale; ++j) {
          for (let i = 0; i < scale; ++i) {
            const s = ((oy + y * scale + j) * shot.width + ox + x * scale + i) * 4;
            if (shot.rgba[s] !== pixels[c] || shot.rgba[s + 1] !== pixels[c + 1] ||
                shot.rgba[s + 2] !== pixels[c + 2]) {
              return {x, y, i, j};
            }
          }
        }
      }
    }
    return null;
  };
  // Layout places the canvas in 1/64 CSS pixels; painting snaps it to a device pixel near that
  // (its box and its parents' each snapped).
  let best = null;  // of the places tried, the one that holds longest
  for (let oy = Math.floor(top) - 2; oy <= Math.ceil(top) + 2; ++oy) {
    for (let ox = Math.floor(left) - 2; ox <= Math.ceil(left) + 2; ++ox) {
      const wrong = blocksAt(ox, oy);
      if (!wrong) return [ox, oy];
      if (!best || wrong.y * width + wrong.x > best.y * width + best.x) best = wrong;
    }
  }
  throw new Error(`content pixel (${best.x}, ${best.y}) is not a uniform ${scale} × ${scale} ` +
                  `block of its colour on the screen (device pixel ${best.i}, ${best.j} of it differs)`);
}

// The renderer's memory after a garbage collection: V8's heap and Blink's, in bytes, and how
// many programs (WebAssembly instances and memories) are alive.
async function memoryAfterCollection(page) {
  const cdp = await page.createCDPSession();
  try {
    await cdp.send('HeapProfiler.collectGarbage');
    await cdp.send('HeapProfiler.collectGarbage');
    const usage = await cdp.send('Runtime.getHeapUsage');
    const chunks = [];
    cdp.on('HeapProfiler.addHeapSnapshotChunk', (e) => chunks.push(e.chunk));
    await cdp.send('HeapProfiler.takeHeapSnapshot', {reportProgress: false});
    const snapshot = JSON.parse(chunks.join(''));
    const fields = snapshot.snapshot.meta.node_fields;
    const types = snapshot.snapshot.meta.node_types[fields.indexOf('type')];
    const live = {Instance: 0, Memory: 0};
    for (let i = 0; i < snapshot.nodes.length; i += fields.length) {
      const name = snapshot.strings[snapshot.nodes[i + fields.indexOf('name')]];
      if (types[snapshot.nodes[i + fields.indexOf('type')]] === 'object' && name in live) ++live[name];
    }
    return {bytes: usage.usedSize + usage.embedderHeapUsedSize, ...live};
  } finally {
    await cdp.detach();
  }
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
const launch = (options = {}, ...args) => puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows', ...args],
  ...options,
});
const chromium = await launch();
// A screen of 2.5 device pixels a CSS pixel, which the browser lays out in device pixels
// (emulating the ratio through the protocol instead lays out and snaps in CSS pixels).
const hidpi = await launch({defaultViewport: null}, '--force-device-scale-factor=2.5',
                           '--window-size=800,600');
const launchFirefox = (prefs = {}) => puppeteer.launch({
  browser: 'firefox',
  executablePath: '/usr/bin/firefox-esr',
  headless: true,
  extraPrefsFirefox: prefs,
});
const firefox = await launchFirefox();
const firefoxHidpi = await launchFirefox({'layout.css.devPixelsPerPx': '2.5'});
const isChromium = (page) => page.browser() === chromium || page.browser() === hidpi;

// The tests, run below: each in Chromium (`on`, or the plain one), then in Firefox (`firefoxOn`,
// or its plain one).
const tests = [];
function test(name, body, {on = chromium, firefoxOn = firefox} = {}) {
  tests.push({name, body, on, firefoxOn});
}

let failures = 0;
async function run(name, body, on) {
  const page = await on.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  // A trap names the function it happened in: the first frames of the page's stack.
  page.on('pageerror', (e) => errors.push([String(e), ...(e.stack || '').split('\n').slice(1, 4)]
                                            .map((l) => l.trim()).join(' ')));
  const started = Date.now();
  try {
    await body(page, errors);
    check(errors.length === 0, 'console errors: ' + errors.join(' | '));
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    ++failures;
    const shot = path.join(outDir, name.replace(/[^a-z0-9]+/gi, '-') + '.png');
    await page.screenshot({path: shot}).catch(() => {});
    const said = errors.length && !error.message.startsWith('console errors') ?
        `\n     console errors: ${errors.join(' | ')}` : '';
    console.log(`FAIL ${name}: ${error.message}${said}\n     screenshot: ${shot}`);
  } finally {
    await page.close();
  }
}

// Opens the page at `address` (relative to the server's root) and waits for its first picture.
// Counts the page's timers and workers from its start (wevoLiveTimers, wevoLiveWorkers).
async function open(page, address = '', {started = true} = {}) {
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
    // And its workers that have not been ended.
    const workers = new Set();
    const terminate = Worker.prototype.terminate;
    Worker.prototype.terminate = function () { workers.delete(this); return terminate.call(this); };
    window.Worker = new Proxy(Worker, {
      construct(target, args) {
        const worker = Reflect.construct(target, args);
        workers.add(worker);
        return worker;
      },
    });
    window.wevoLiveWorkers = () => workers.size;
  });
  await page.goto(/^[a-z]+:/.test(address) ? address : base + address, {waitUntil: 'load'});
  if (!started) return;
  await page.waitForSelector('#wevo-window:not([hidden])', {timeout: 30000});
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                             {timeout: 30000});
  await page.focus('#wevo-canvas');
}

// A page that no service worker serves, for the tests that stand in for the server (their
// interception does not see what a service worker answers from its cache) or that load fonts
// by script (Firefox fails those under a service worker): in a browser context of its own, where
// none has been registered, and with none registered by it. Its errors go to `errors`.
async function unservedPage(page, errors) {
  const fresh = await (await page.browser().createBrowserContext()).newPage();
  fresh.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  fresh.on('pageerror', (e) => errors.push(String(e)));
  await fresh.evaluateOnNewDocument(() => { delete Navigator.prototype.serviceWorker; });
  return fresh;
}

async function pressMenu(page, ...keys) {
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyG');
  await page.keyboard.up('Alt');
  for (const key of keys) await page.keyboard.press(key);
}

test('the page shows the window with the sky, its title and icon', async (page) => {
  await open(page);
  check(await page.title() === 'Wevo', `the document's title is "${await page.title()}"`);
  check(await page.$eval('#wevo-title', (e) => e.textContent) === 'Wevo', 'the caption is not "Wevo"');
  check(await page.$eval('#wevo-icon', (e) => e.src.startsWith('data:image/png')), 'no icon');
  const {width, height} = await canvasPixels(page);
  const size = [width, height];
  check(size[0] === layout.width && size[1] === layout.height,
        `the canvas is ${size}, the native content ${layout.width},${layout.height}`);
  sameImage(await clientPixels(page), kSky, 'client area');
});

test('a click on Go opens the drop-down, at 2.5 device pixels a pixel; Esc closes it', async (page) => {
  // Each content pixel is 2 × 2 device pixels: the largest whole number that fits.
  await open(page);
  // (Layout keeps CSS sizes in 1/64 px.)
  const shown = await page.$eval('#wevo-canvas',
                                 (c) => c.getBoundingClientRect().width * devicePixelRatio / c.width);
  check(Math.abs(shown - 2) < 0.01, `a content pixel is ${shown} device pixels wide`);
  await checkBlocks(page, 2);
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
}, {on: hidpi, firefoxOn: firefoxHidpi});

test('Alt+G, Down, Enter plays Against Move as the desktop does; Exit ends it', async (page) => {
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
  sameImage(await clientPixels(page), kSky, 'client area after a new start');
});

test('?time= gives the desktop\'s Free Move; Go is greyed; the close button ends it', async (page) => {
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

// Free Move frame for frame while the presenter is held up (a burst of requests for the canvas's
// pixels, which it answers before it takes the next present), through the slot and, where the
// browser has no Atomics.waitAsync, as messages: no present is lost or drawn twice.
for (const slot of [true, false]) {
  const how = slot ? 'through the slot' : 'as messages, without Atomics.waitAsync';
  test(`presents ${how} while the presenter is held up: Free Move as the desktop's`, async (page) => {
    if (!slot) await page.evaluateOnNewDocument(() => { delete Atomics.waitAsync; });
    await open(page, `?time=${kSeed}`);
    check(await page.evaluate(() => 'waitAsync' in Atomics) === slot,
          `Atomics.waitAsync is ${slot ? 'missing' : 'still there'}`);
    await captureFrames(page, kFreeFrames);
    await pressMenu(page, 'Enter');
    await page.evaluate(async () => {
      await Promise.all(Array.from({length: 300}, () => window.wevoPixels()));
    });
    await waitFrames(page, kFreeFrames[kFreeFrames.length - 1] + 1, 30000);
    await compareFrames(page, 'free', kFreeFrames);
    await page.click('#wevo-close');
    await waitEnded(page);
  });
}

test('the cut-down font draws every character as the whole font does, and the menu as before', async (shared, errors) => {
  check(fs.existsSync(kWholeFont), `no ${kWholeFont} to compare with (scripts/deps web)`);
  const whole = fs.readFileSync(kWholeFont);
  const page = await unservedPage(shared, errors);
  await open(page);
  const fetched = await page.evaluate(
      () => performance.getEntriesByType('resource').map((e) => e.name.replace(/^.*\//, '')));
  const woff2 = siteName('DejaVuSans.woff2');
  const trueType = siteName('DejaVuSans.ttf');
  check(fetched.includes(woff2) && !fetched.includes(trueType),
        `the page fetched ${fetched.join(', ')}`);
  // Printable ASCII, Latin-1 and the page's own "…", from small to large (the menu's 12 px, the
  // page's 13 px), with the WOFF2 and the TrueType fallback against the whole font. A glyph that
  // the cut lost would fall back to the monospace font; one hinted otherwise would differ too.
  const codes = [];
  for (let c = 0x20; c < 0x7F; ++c) codes.push(c);
  for (let c = 0xA0; c <= 0xFF; ++c) codes.push(c);
  codes.push(0x2026);
  const differing = await page.evaluate(async (wholeBase64, codes, woff2, trueType) => {
    const bytes = Uint8Array.from(atob(wholeBase64), (c) => c.charCodeAt(0));
    const faces = [new FontFace('WevoWhole', bytes.buffer), new FontFace('WevoWoff2', `url(${woff2})`),
                   new FontFace('WevoTrueType', `url(${trueType})`)];
    for (const face of faces) document.fonts.add(await face.load());
    const canvas = document.createElement('canvas');
    canvas.width = canvas.height = 64;
    const g = canvas.getContext('2d', {willReadFrequently: true});
    const draw = (family, text, size) => {
      g.fillStyle = '#fff';
      g.fillRect(0, 0, 64, 64);
      g.fillStyle = '#000';
      g.font = `${size}px ${family}, monospace`;
      g.fillText(text, 8, 48);
      return g.getImageData(0, 0, 64, 64).data.join();
    };
    const wrong = [];
    for (const code of codes) {
      for (const size of [9, 10, 11, 12, 13, 14, 15, 16, 24, 40]) {
        const expected = draw('WevoWhole', String.fromCodePoint(code), size);
        for (const family of ['WevoWoff2', 'WevoTrueType']) {
          if (draw(family, String.fromCodePoint(code), size) !== expected) {
            wrong.push(`U+${code.toString(16).padStart(4, '0')} at ${size} px (${family})`);
          }
        }
      }
    }
    return wrong;
  }, whole.toString('base64'), codes, woff2, trueType);
  check(differing.length === 0, `drawn otherwise than by the whole font: ${differing.slice(0, 8).join(', ')}`);

  // The menu bar with Go open, as the program draws it: the same with the whole font served.
  await pressMenu(page);
  await new Promise((r) => setTimeout(r, 300));
  const cut = (await canvasPixels(page)).pixels;
  const other = await unservedPage(page, errors);
  try {
    await other.setRequestInterception(true);
    other.on('request', (request) => {
      if (request.url().endsWith(`/${woff2}`)) {
        request.respond({status: 200, contentType: 'font/ttf', body: whole});
      } else {
        request.continue();
      }
    });
    await open(other);
    await pressMenu(other);
    await new Promise((r) => setTimeout(r, 300));
    const reference = (await canvasPixels(other)).pixels;
    const at = cut.findIndex((v, i) => v !== reference[i]);
    check(at < 0 && cut.length === reference.length,
          `the menu differs from the whole font's at pixel ${at >> 2} (${layout.width} wide)`);
  } finally {
    await other.browserContext().close();
    await page.browserContext().close();
  }
});

test('a reload in the middle of a scene starts a fresh program', async (page) => {
  await open(page, `?time=${kSeed}`);
  await captureFrames(page, []);
  await pressMenu(page, 'Enter');
  await waitFrames(page, 20, 30000);
  // The page hears of each present (as the benchmark does), so that silence below means idle.
  const counting = () => page.evaluate(() => {
    window.wevoPresents = 0;
    window.wevoPresented = () => ++window.wevoPresents;
  });
  await counting();
  await new Promise((r) => setTimeout(r, 300));
  const during = await page.evaluate(() => window.wevoPresents);
  check(during >= 5, `${during} presents heard of in 300 ms of the scene`);
  await page.reload({waitUntil: 'load'});
  await page.waitForSelector('#wevo-window:not([hidden])', {timeout: 15000});
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                             {timeout: 15000});
  sameImage(await clientPixels(page), kSky, 'client area after the reload');
  // Idle, nothing presents and no timer is pending: nothing of the old program runs on.
  await counting();
  await new Promise((r) => setTimeout(r, 500));
  const [presents, timers] = await page.evaluate(() => [window.wevoPresents, window.wevoLiveTimers()]);
  check(presents === 0 && timers === 0, `idle after the reload: ${presents} presents, ${timers} timers`);
  // The old page's worker went with it (Chromium lists a page's workers).
  // The program's and the presenter.
  if (isChromium(page)) check(page.workers().length === 2, `${page.workers().length} workers after the reload`);
});

test('without shared memory the page says why in one line; a host that sets no headers gets it on the second load', async (page, errors) => {
  // Opened as a file, the page shows no window and says why.
  const file = pathToFileURL(path.join(pageDir, 'index.html')).href;
  await open(page, file, {started: false});
  await page.waitForFunction(() => !document.getElementById('wevo-status').textContent
                               .startsWith('Loading'), {timeout: 15000});
  const said = await page.$eval('#wevo-status', (e) => e.textContent);
  check(said === 'Wevo cannot run from a file: serve its folder over HTTP (scripts/web) and ' +
        'open that address.', `a file: the page says "${said}"`);
  check(await page.$eval('#wevo-window', (e) => e.hidden), 'a file: the window is shown');
  check(await page.evaluate(() => window.wevoLiveWorkers()) === 0, 'a file: a worker was started');

  // Served as a plain host serves it (no isolation, no policy), the first load says why and
  // starts nothing; the service worker then serves the page with the headers, and the page
  // reloads itself once, isolated, and starts the program. Each load's state is kept across
  // the reload.
  await page.evaluateOnNewDocument(() => addEventListener('load', () => {
    const loads = JSON.parse(sessionStorage.getItem('wevoLoads') || '[]');
    loads.push({isolated: crossOriginIsolated, workers: window.wevoLiveWorkers(),
                said: document.getElementById('wevo-status').textContent});
    sessionStorage.setItem('wevoLoads', JSON.stringify(loads));
  }));
  const plain = await serve(pageDir, 0, {headers: {}});
  try {
    await open(page, `http://127.0.0.1:${plain.address().port}/`);
    await new Promise((r) => setTimeout(r, 500));
    const loads = await page.evaluate(() => JSON.parse(sessionStorage.getItem('wevoLoads')));
    check(loads.length === 2, `the page loaded ${loads.length} times: ${JSON.stringify(loads)}`);
    const [first, second] = loads;
    check(!first.isolated && first.workers === 0 &&
          first.said === 'Wevo cannot run here: this browser gives this page no memory shared ' +
                         'with a worker (it needs cross-origin isolation).',
          `the first load: ${JSON.stringify(first)}`);
    check(second.isolated && await page.evaluate(() => crossOriginIsolated),
          `the second load: ${JSON.stringify(second)}`);
    sameImage(await clientPixels(page), kSky, 'client area on the second load');
  } finally {
    plain.close();
    plain.closeAllConnections();
  }
  // A file: page cannot preload the module or the font; the browser says so, and nothing else.
  const others = errors.filter((e) => !/wevo\.[0-9a-f]+\.wasm|DejaVuSans|file:|CORS|Cross-Origin|ERR_FAILED/i.test(e));
  errors.length = 0;
  check(others.length === 0, 'console errors: ' + others.join(' | '));
});

test('a program that cannot be fetched or compiled is reported, not waited for', async (page, errors) => {
  // The server answers 404 for the module, then (a second load) sends bytes that are not one.
  for (const [what, answer] of [['missing', {status: 404, body: 'not found'}],
                                ['corrupt', {status: 200, contentType: 'application/wasm',
                                             body: 'not a module'}]]) {
    const fresh = await unservedPage(page, errors);
    try {
      await fresh.setRequestInterception(true);
      fresh.on('request', (request) => (request.url().endsWith(`/${siteName('wevo.wasm')}`) ?
                                        request.respond(answer) : request.continue()));
      await fresh.goto(base, {waitUntil: 'load'});
      await fresh.waitForFunction(() => document.getElementById('wevo-status').textContent
                                    .startsWith('Wevo could not start: '), {timeout: 15000});
      check(await fresh.$eval('#wevo-window', (e) => e.hidden), `${what}: the window is shown`);
    } finally {
      await fresh.browserContext().close();
    }
  }
  // The browser's own line for the 404 is expected; nothing else.
  const others = errors.filter((e) => !/404/.test(e));
  errors.length = 0;
  check(others.length === 0, 'console errors: ' + others.join(' | '));
});

test('twenty starts in a row leave no program and no memory behind', async (page) => {
  // The heap is read through Chromium's protocol; the workers are counted in both engines.
  const chromium = isChromium(page);
  await open(page);
  let second = null;
  for (let start = 2; start <= 20; ++start) {
    await page.click('#wevo-close');
    await waitEnded(page);
    await page.click('#wevo-restart');
    await page.waitForFunction(
        (n) => performance.getEntriesByName('wevo-first-present').length >= n, {timeout: 15000}, start);
    if (start === 2 && chromium) second = await memoryAfterCollection(page);
  }
  // The program lives in its worker, and only the last start's worker is alive, beside the
  // presenter.
  const live = await page.evaluate(() => window.wevoLiveWorkers());
  check(live === 2, `${live} workers not ended after twenty starts (the program's and the presenter should be)`);
  if (!chromium) return;
  check(page.workers().length === 2, `${page.workers().length} workers alive after twenty starts`);
  const last = await memoryAfterCollection(page);
  check(last.Instance === 0 && last.Memory === 0,
        `the page holds ${last.Instance} WebAssembly instances and ${last.Memory} memories`);
  check(last.bytes <= second.bytes + kRestartMargin,
        `the heap is ${last.bytes} bytes after twenty starts, ${second.bytes} after two`);
  console.log(`     heap after a garbage collection: ${(second.bytes / 1024).toFixed(0)} KB after ` +
              `the second start, ${(last.bytes / 1024).toFixed(0)} KB after the twentieth`);
});

// WEVO_WEB_TESTS=TEXT runs only the tests whose names hold TEXT (while working on one).
const only = (t) => !process.env.WEVO_WEB_TESTS || t.name.includes(process.env.WEVO_WEB_TESTS);
for (const t of tests.filter(only)) await run(t.name, t.body, t.on);
for (const t of tests.filter(only)) {
  await run(`firefox: ${t.name}`, t.body, t.firefoxOn);
}

for (const b of [chromium, hidpi, firefox, firefoxHidpi]) await b.close();
server.close();
if (failures) {
  console.log(`${failures} failed`);
  process.exit(1);
}
console.log('all passed');
