// The folder to deploy (build/web/site) as a host and a visitor see it: what it holds, how the
// local server sends it, and in Debian's Chromium and Firefox ESR the content security policy,
// the program in its worker with shared memory, a reload with the server gone, a host that sets
// no headers, and a new version; in Chromium alone the install check (its DevTools protocol's).
//
//   node tests/web/site_test.mjs SITE_DIR NPM_DIR OUT_DIR
//
// SITE_DIR is what scripts/web build writes; its parent is the build folder, where the page's
// built files (the module, the font) are; NPM_DIR holds node_modules with puppeteer-core.
import crypto from 'node:crypto';
import fs from 'node:fs';
import http from 'node:http';
import os from 'node:os';
import path from 'node:path';
import zlib from 'node:zlib';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';
import {readSky} from './sky.mjs';

const [siteDir, npmDir, outDir] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const puppeteer = createRequire(path.resolve(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(root, 'web/serve.mjs'));
const {buildSite, writeSite} = await import(path.join(root, 'web/site.mjs'));
const {kSiteHeaders} = await import(path.join(root, 'web/headers.mjs'));

// The page's files: the entry points and the font's licence under their own names, the rest
// under NAME.HASH.EXT: the page's scripts and style from web/, the program's module, the font,
// the icons.
const kEntries = ['index.html', 'wevo.webmanifest', 'service-worker.js', 'DejaVuSans-LICENSE.txt'];
const kHashed = [
  ...fs.readdirSync(path.join(root, 'web'))
    .filter((name) => /\.(js|css)$/.test(name) && !kEntries.includes(name)),
  'wevo.js', 'wevo.wasm', 'DejaVuSans.woff2', 'DejaVuSans.ttf', 'icon-192.png', 'icon-512.png'];
const kCompressed = /\.(html|js|css|webmanifest|wasm|txt)$/;
const kYear = 'public, max-age=31536000, immutable';

function check(condition, message) {
  if (!condition) throw new Error(message);
}
const sha256 = (bytes) => crypto.createHash('sha256').update(bytes).digest('hex');
const unhashed = (name) => name.replace(/\.[0-9a-f]{12}(\.[^.]+)$/, '$1');
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

let failures = 0;
async function test(name, body) {
  const started = Date.now();
  try {
    await body();
    console.log(`ok   ${name} (${((Date.now() - started) / 1000).toFixed(1)} s)`);
  } catch (error) {
    ++failures;
    console.log(`FAIL ${name}: ${error.message}`);
  }
}

// The service worker's list of what it keeps, as the build filled it in.
function keptFiles(dir) {
  const text = fs.readFileSync(path.join(dir, 'service-worker.js'), 'utf8');
  const site = /^const kSite = (\{.*\});/m.exec(text);
  check(site, 'the service worker has no filled-in kSite line');
  return JSON.parse(site[1]);
}

await test('the folder holds the page\'s files and only them, each hash its content\'s', async () => {
  const listing = fs.readdirSync(siteDir).sort();
  const plain = listing.filter((name) => !/\.(br|gz)$/.test(name));
  const expected = [...kEntries, ...kHashed].sort();
  check(JSON.stringify(plain.map(unhashed).sort()) === JSON.stringify(expected),
        `the folder holds ${plain.join(', ')}`);
  for (const name of plain) {
    const bytes = fs.readFileSync(path.join(siteDir, name));
    if (!kEntries.includes(name)) {
      check(sha256(bytes).startsWith(name.split('.').at(-2)), `${name} is not named by its hash`);
    }
    // The copies beside it, and none beside the font or the icons, which do not shrink.
    for (const [suffix, decode] of [['.br', zlib.brotliDecompressSync], ['.gz', zlib.gunzipSync]]) {
      const copy = path.join(siteDir, name + suffix);
      const there = fs.existsSync(copy);
      check(there === kCompressed.test(name), `${name}${suffix} ${there ? 'is' : 'is not'} there`);
      if (there) check(decode(fs.readFileSync(copy)).equals(bytes), `${name}${suffix} is not ${name}`);
    }
    // What a text file names is in the folder, under its hashed name.
    if (/\.(html|css|js|webmanifest)$/.test(name)) {
      const text = bytes.toString('utf8');
      for (const other of kHashed) {
        const bare = new RegExp(`(?:["'\`]|url\\()(?:\\./)?${other.replace(/\./g, '\\.')}["'\`)?#]`);
        check(!bare.test(text), `${name} uses ${other} without its hash`);
      }
      for (const [, attribute, url] of text.matchAll(/(?:href|src)="([^":]+)"|url\("([^"]+)"\)/g)) {
        const named = attribute || url;
        check(listing.includes(named), `${name} names ${named}, which is not in the folder`);
      }
    }
  }
  const manifest = JSON.parse(fs.readFileSync(path.join(siteDir, 'wevo.webmanifest'), 'utf8'));
  for (const icon of manifest.icons) {
    const png = fs.readFileSync(path.join(siteDir, icon.src));
    check(`${png.readUInt32BE(16)}x${png.readUInt32BE(20)}` === icon.sizes,
          `${icon.src} is ${png.readUInt32BE(16)} x ${png.readUInt32BE(20)}, the manifest says ` +
          icon.sizes);
  }
  // The service worker keeps every file but itself, the copies and the TrueType fallback.
  const kept = plain.filter((n) => n !== 'service-worker.js' && !n.endsWith('.ttf'))
    .map((n) => (n === 'index.html' ? './' : n)).sort();
  check(JSON.stringify(keptFiles(siteDir).files) === JSON.stringify(kept),
        `the service worker keeps ${keptFiles(siteDir).files.join(', ')}`);
});

await test('the build renames what a file uses, not what its comments name, and refuses a cycle', async () => {
  const worker = Buffer.from("'use strict';\nconst kSite = {version: '', files: [], headers: {}};\n");
  const ico = fs.readFileSync(path.join(root, 'res/wevo.ico'));
  const site = buildSite(new Map([
    ['index.html', Buffer.from('<script src="a.js"></script>\n')],
    ['a.js', Buffer.from("// a.js starts b.js.\nnew Worker('./b.js?run=1');\n")],
    ['b.js', Buffer.from("// started by a.js (see a.js)\nfetch(`c.json#x`);\n")],
    ['c.json', Buffer.from('{}\n')],
    ['service-worker.js', worker]]), ico);
  const named = (stem) => [...site.keys()].find((n) => new RegExp(`^${stem}\\.[0-9a-f]{12}\\.`).test(n));
  const a = site.get(named('a')).toString();
  const b = site.get(named('b')).toString();
  check(a === `// a.js starts b.js.\nnew Worker('./${named('b')}?run=1');\n`, `a.js became: ${a}`);
  check(b === `// started by a.js (see a.js)\nfetch(\`${named('c')}#x\`);\n`, `b.js became: ${b}`);
  check(site.get('index.html').toString() === `<script src="${named('a')}"></script>\n`,
        `index.html became: ${site.get('index.html')}`);
  let refused = '';
  try {
    buildSite(new Map([['index.html', Buffer.from('<script src="a.js"></script>')],
                       ['a.js', Buffer.from("importScripts('b.js');")],
                       ['b.js', Buffer.from("importScripts('a.js');")],
                       ['service-worker.js', worker]]), ico);
  } catch (error) {
    refused = error.message;
  }
  check(/name each other/.test(refused), `a cycle: ${refused || 'built'}`);
});

// GET of `target` with `headers`; resolves to {status, headers, body}.
function fetchRaw(port, target, headers = {}) {
  return new Promise((resolve, reject) => {
    http.get({host: '127.0.0.1', port, path: target, headers}, (response) => {
      const chunks = [];
      response.on('data', (d) => chunks.push(d));
      response.on('end', () => resolve({status: response.statusCode, headers: response.headers,
                                        body: Buffer.concat(chunks)}));
    }).on('error', reject);
  });
}

await test('the server sends the folder cached as each file allows, compressed where it can', async () => {
  const server = await serve(siteDir, 0);
  try {
    const port = server.address().port;
    // The build folder around it is not served.
    for (const target of ['/CMakeCache.txt', '/build.ninja', '/compile_commands.json',
                          '/wevo.wasm', '/../CMakeCache.txt']) {
      const a = await fetchRaw(port, target);
      check(a.status === 404 || a.status === 400, `${target} answers ${a.status}`);
    }
    let plainBytes = 0, sentBytes = 0;
    for (const name of fs.readdirSync(siteDir).filter((n) => !/\.(br|gz)$/.test(n))) {
      const a = await fetchRaw(port, `/${name}`, {'Accept-Encoding': 'gzip, deflate, br'});
      const packed = fs.existsSync(path.join(siteDir, `${name}.br`));
      check(a.status === 200 && a.headers['content-encoding'] === (packed ? 'br' : undefined),
            `${name}: ${a.status}, coding ${a.headers['content-encoding']}`);
      check(a.headers['cache-control'] === (kEntries.includes(name) ? 'no-cache' : kYear),
            `${name}: Cache-Control: ${a.headers['cache-control']}`);
      check(a.headers['cross-origin-embedder-policy'] === 'require-corp', `${name}: no COEP`);
      if (kEntries.includes(name)) {
        const again = await fetchRaw(port, `/${name}`, {'Accept-Encoding': 'gzip, deflate, br',
                                                       'If-None-Match': a.headers.etag});
        check(again.status === 304 && again.body.length === 0, `${name} revalidated: ${again.status}`);
      }
      plainBytes += fs.statSync(path.join(siteDir, name)).size;
      sentBytes += a.body.length;
    }
    console.log(`     the folder: ${plainBytes} bytes as they are, ${sentBytes} sent with brotli`);
  } finally {
    server.close();
  }
});

// The engines, headless: Debian's Chromium over its DevTools protocol and Firefox ESR over
// WebDriver BiDi. Every visitor's test below runs in each, in a browser context of its own (no
// service worker, no cache, no storage from another): the first in the browser's own, still
// empty (Chromium's install check refuses an off-the-record one), the others in new ones.
// Offline, nothing may come from the browser's HTTP cache, where the hashed files are kept a
// year, so that what the page gets is what the service worker kept: Firefox runs without one,
// and Chromium has its DevTools' "Disable cache" for the page (Firefox's for a page, BiDi's
// network.setCacheBehavior, sends the font's request past the service worker).
const kEngines = {
  chromium: {
    launch: () => puppeteer.launch({
      executablePath: '/usr/bin/chromium',
      headless: true,
      args: ['--no-sandbox'],
    }),
    noHttpCache: (page) => page.setCacheEnabled(false),
  },
  firefox: {
    launch: () => puppeteer.launch({
      browser: 'firefox',
      executablePath: '/usr/bin/firefox-esr',
      headless: true,
      extraPrefsFirefox: {'browser.cache.disk.enable': false, 'browser.cache.memory.enable': false},
    }),
    noHttpCache: async () => {},
  },
};

// Opens `url` and waits for the program's first picture, the service worker in charge and its
// cache filled. Gathers console errors and policy violations into `seen`.
async function visit(context, url, seen = {errors: [], violations: []}) {
  const page = await context.newPage();
  page.on('console', (m) => { if (m.type() === 'error') seen.errors.push(m.text()); });
  page.on('pageerror', (e) => seen.errors.push(String(e)));
  await page.exposeFunction('wevoViolation', (v) => seen.violations.push(v));
  await page.evaluateOnNewDocument(() => {
    document.addEventListener('securitypolicyviolation',
                              (e) => window.wevoViolation(`${e.violatedDirective} ${e.blockedURI}`));
  });
  await page.goto(url, {waitUntil: 'load'});
  await started(page);
  await until(page, 'the service worker is not in charge, activated', async () => {
    const registration = await navigator.serviceWorker.ready;
    return navigator.serviceWorker.controller && registration.active.state === 'activated';
  });
  return page;
}

// Waits for `condition` to hold in the page; failing that, says `what`.
async function until(page, what, condition, seconds = 15) {
  await page.waitForFunction(condition, {timeout: seconds * 1000, polling: 100}).catch(() => {
    throw new Error(`${what} after ${seconds} s`);
  });
}

// The program has started in its worker, with memory shared with the page: its window shows
// its first picture (which may take long on a loaded machine).
async function started(page) {
  try {
    await until(page, 'the program shows no picture', () => !document.getElementById('wevo-window')
      .hidden && performance.getEntriesByName('wevo-first-present').length > 0, 30);
  } catch (error) {
    const said = await page.$eval('#wevo-status', (s) => s.textContent.trim()).catch(() => '');
    throw new Error(`${error.message}; the page says "${said}"`);
  }
  check(await page.evaluate(() => crossOriginIsolated && typeof SharedArrayBuffer === 'function'),
        'the program started without shared memory');
}

// The idle program's client area shows the sky, res/background.bmp, pixel for pixel (its place
// in the canvas, under the window's frame and menu bar, is sought).
const kSky = readSky(path.join(root, 'res/background.bmp'));
async function showsSky(page, what) {
  const at = await page.evaluate(async (sky) => {
    const rgb = Uint8Array.from(atob(sky.rgb), (c) => c.charCodeAt(0));
    const {width, height, data} = await window.wevoPixels();
    const fits = (ox, oy) => {
      for (let y = 0; y < sky.height; ++y) {
        for (let x = 0; x < sky.width; ++x) {
          const c = ((oy + y) * width + ox + x) * 4;
          const s = (y * sky.width + x) * 3;
          if (data[c] !== rgb[s] || data[c + 1] !== rgb[s + 1] || data[c + 2] !== rgb[s + 2]) {
            return false;
          }
        }
      }
      return true;
    };
    for (let oy = 0; oy + sky.height <= height; ++oy) {
      for (let ox = 0; ox + sky.width <= width; ++ox) if (fits(ox, oy)) return [ox, oy];
    }
    return null;
  }, {width: kSky.width, height: kSky.height, rgb: kSky.rgb.toString('base64')});
  check(at, `${what}: the canvas does not show the sky`);
}

// The caches at the page's origin, each with the paths it holds.
const caches = (page) => page.evaluate(async () => {
  const all = {};
  for (const name of await window.caches.keys()) {
    const cache = await window.caches.open(name);
    all[name] = (await cache.keys()).map((r) => new URL(r.url).pathname.slice(1) || './').sort();
  }
  return all;
});

// Closes the server and every connection to it: the port answers no more.
const stop = (server) => new Promise((resolve) => {
  server.close(resolve);
  server.closeAllConnections();
});

for (const [engine, {launch, noHttpCache}] of Object.entries(kEngines)) {
  const browser = await launch();
  const contexts = [browser.defaultBrowserContext()];
  const freshContext = async () => contexts.shift() || browser.createBrowserContext();
  const close = async (context) => {
    if (context === browser.defaultBrowserContext()) {
      for (const page of await context.pages()) await page.close();
    } else {
      await context.close();
    }
  };
  // (Installable: Chromium alone tells.)
  const installable = engine === 'chromium' ? ', installable' : '';
  await test(`${engine}: the page breaks no rule of its policy, is isolated${installable} and starts offline`, async () => {
    const server = await serve(siteDir, 0);
    const port = server.address().port;
    const base = `http://127.0.0.1:${port}/`;
    const context = await freshContext();
    try {
      const seen = {errors: [], violations: []};
      const page = await visit(context, base, seen);
      check(seen.errors.length === 0 && seen.violations.length === 0,
            `errors: ${seen.errors.join(' | ')}; violations: ${seen.violations.join(' | ')}`);
      await showsSky(page, 'online');
      // The install check and the browser's reading of the manifest are Chromium's own
      // (its DevTools protocol); Firefox has neither.
      if (engine === 'chromium') {
        const cdp = await page.createCDPSession();
        const {installabilityErrors} = await cdp.send('Page.getInstallabilityErrors');
        check(installabilityErrors.length === 0,
              `not installable: ${installabilityErrors.map((e) => e.errorId).join(', ')}`);
        const {errors} = await cdp.send('Page.getAppManifest');
        check(errors.length === 0, `the manifest: ${errors.map((e) => e.message).join(', ')}`);
      }
      const site = keptFiles(siteDir);
      check(JSON.stringify(await caches(page)) ===
            JSON.stringify({[`wevo ${base} ${site.version}`]: site.files}),
            `the caches: ${JSON.stringify(await caches(page))}`);
      // The manifest's icons are the program's largest icon (which it gives the page as its
      // favicon), each of its pixels a uniform block.
      const manifestUrl = await page.$eval('link[rel=manifest]', (l) => l.href);
      const manifest = await page.evaluate(async (url) => (await fetch(url)).json(), manifestUrl);
      const icons = manifest.icons.map(
          (i) => ({src: new URL(i.src, manifestUrl).href, size: parseInt(i.sizes, 10)}));
      const wrongIcons = await page.evaluate(async (icons) => {
        const pixels = async (src) => {
          const image = new Image();
          image.src = src;
          await image.decode();
          const c = document.createElement('canvas');
          [c.width, c.height] = [image.naturalWidth, image.naturalHeight];
          const g = c.getContext('2d');
          g.drawImage(image, 0, 0);
          return {width: c.width, data: g.getImageData(0, 0, c.width, c.height).data};
        };
        const own = await pixels(document.getElementById('wevo-favicon').href);
        const wrong = [];
        for (const {src, size} of icons) {
          const big = await pixels(src);
          const scale = size / own.width;
          for (let y = 0; y < size; ++y) {
            for (let x = 0; x < size; ++x) {
              const o = (Math.floor(y / scale) * own.width + Math.floor(x / scale)) * 4;
              const b = (y * size + x) * 4;
              const channels = own.data[o + 3] === 0 ? [3] : [0, 1, 2, 3];
              if (channels.some((k) => own.data[o + k] !== big.data[b + k])) {
                wrong.push(`${src.replace(/^.*\//, '')} (${x}, ${y})`);
                x = y = size;
              }
            }
          }
        }
        return [own.width, wrong];
      }, icons);
      check(wrongIcons[0] === 32 && wrongIcons[1].length === 0,
            `the icons against the program's ${wrongIcons[0]}-pixel one: ${wrongIcons[1].join(', ')}`);

      // What the policy refuses: an inline script, a load from another origin.
      const [inline, foreign] = await page.evaluate(async (other) => {
        const script = document.createElement('script');
        script.textContent = 'window.wevoInline = true;';
        document.head.append(script);
        const fetched = await fetch(other).then(() => 'fetched', (e) => e.name);
        return [window.wevoInline === true, fetched];
      }, base.replace('127.0.0.1', 'localhost'));
      await sleep(100);
      check(!inline && foreign === 'TypeError', `inline script ran: ${inline}; another origin: ${foreign}`);
      check(seen.violations.some((v) => v.startsWith('script-src')) &&
            seen.violations.some((v) => v.startsWith('connect-src')),
            `violations reported: ${seen.violations.join(' | ')}`);
      seen.errors.length = 0;
      seen.violations.length = 0;

      // The server gone, its port closed: a reload, and a new visit with a query, start the
      // program, isolated, and show the sky, from what the service worker kept alone.
      await noHttpCache(page);
      await stop(server);
      check(await fetchRaw(port, '/').then(() => false, () => true),
            'the server still answers');
      await page.reload({waitUntil: 'load'});
      await started(page);
      await showsSky(page, 'offline');
      await page.goto(`${base}?time=1700000000`, {waitUntil: 'load'});
      await started(page);
      check(seen.errors.length === 0, `errors offline: ${seen.errors.join(' | ')}`);
      await page.screenshot({path: path.join(outDir, `offline-${engine}.png`)});
    } finally {
      await close(context);
      await stop(server);
    }
  });

  await test(`${engine}: on a host that sets no headers the service worker adds them: the page is isolated from its second load on`, async () => {
    const server = await serve(siteDir, 0, {headers: {}});
    const context = await freshContext();
    try {
      const page = await context.newPage();
      let loads = 0;
      page.on('load', () => ++loads);
      await page.goto(`http://127.0.0.1:${server.address().port}/`, {waitUntil: 'load'});
      check(!(await page.evaluate(() => crossOriginIsolated)), 'isolated without the headers');
      // The service worker takes over, adding the headers, and the page reloads itself, once.
      await until(page, 'not isolated', () => crossOriginIsolated);
      await started(page);
      await showsSky(page, 'the second load');
      await sleep(500);
      check(loads === 2, `the page loaded ${loads} times`);
      // What it answers carries the site's headers: the page, and a file that the page uses.
      const added = await page.evaluate(async (names) => {
        const headers = {};
        for (const url of ['./', document.querySelector('link[rel=stylesheet]').href]) {
          const answer = await fetch(url);
          headers[url] = Object.fromEntries(names.map((name) => [name, answer.headers.get(name)]));
        }
        return headers;
      }, Object.keys(kSiteHeaders));
      for (const [url, headers] of Object.entries(added)) {
        check(JSON.stringify(headers) === JSON.stringify(kSiteHeaders),
              `${url} comes with ${JSON.stringify(headers)}`);
      }
    } finally {
      await close(context);
      await stop(server);
    }
  });

  await test(`${engine}: a new version replaces the old once no page of the old is open, its cache too`, async () => {
    // The next version: the same files with a changed style, built as scripts/web build does.
    const work = fs.mkdtempSync(path.join(os.tmpdir(), 'wevo-site-'));
    const inputs = new Map();
    for (const name of fs.readdirSync(siteDir).map(unhashed)) {
      if (/\.(br|gz)$/.test(name) || /^icon-/.test(name)) continue;
      const source = [path.join(root, 'web', name), path.join(siteDir, '..', name)].find(fs.existsSync);
      check(source, `no source for ${name}`);
      inputs.set(name, fs.readFileSync(source));
    }
    inputs.set('page.css', Buffer.concat([inputs.get('page.css'), Buffer.from('/* next */\n')]));
    writeSite(path.join(work, 'next'), buildSite(inputs, fs.readFileSync(path.join(root, 'res/wevo.ico'))));
    const next = path.join(work, 'next');
    const style = (dir) => fs.readdirSync(dir).find((n) => /^page\.[0-9a-f]{12}\.css$/.test(n));
    const context = await freshContext();
    let server = await serve(siteDir, 0);
    const port = server.address().port;
    const base = `http://127.0.0.1:${port}/`;
    const shownStyle = (page) => page.$eval('link[rel=stylesheet]', (l) => l.href.replace(/^.*\//, ''));
    try {
      const first = await visit(context, base);
      await stop(server);
      server = await serve(next, port);
      // The old version still serves this page; the new one is fetched and waits.
      await first.reload({waitUntil: 'load'});
      await started(first);
      check(await shownStyle(first) === style(siteDir), 'a reload shows the new version at once');
      await until(first, 'no new version waits',
                  async () => (await navigator.serviceWorker.getRegistration()).waiting);
      await first.close();
      // With no page of it open, the old version goes; a new visit gets the new one.
      let page = null;
      for (let tries = 0; ; ++tries) {
        page = await visit(context, base);
        if (await shownStyle(page) === style(next)) break;
        check(tries < 20, `still ${await shownStyle(page)} after ${tries} visits`);
        await page.close();
        await sleep(250);
      }
      const site = keptFiles(next);
      check(JSON.stringify(await caches(page)) ===
            JSON.stringify({[`wevo ${base} ${site.version}`]: site.files}),
            `the caches: ${JSON.stringify(await caches(page))}`);
    } finally {
      await close(context);
      await stop(server);
      fs.rmSync(work, {recursive: true, force: true});
    }
  });
  await browser.close();
}

if (failures) {
  console.log(`${failures} failed`);
  process.exit(1);
}
console.log('all passed');
