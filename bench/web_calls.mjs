// How many calls the page's module makes through JavaScript trampolines (the glue's invoke_*
// functions, which a build with JavaScript-based C++ exceptions routes every call that may throw
// through), per frame of a scene, in headless Chromium.
//
//   node bench/web_calls.mjs PAGE_DIR NPM_DIR [FRAMES]
//
// Prints the invoke_* functions that the glue gives the module; where it has some, plays FRAMES frames (200) of each
// scene with every such import counted (WebAssembly.instantiate wrapped in the page before it
// loads) and prints the calls per frame. A module with no such import makes none.
import fs from 'node:fs';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const [pageDir, npmDir, framesText = '200'] = process.argv.slice(2);
if (!pageDir || !npmDir || !/^[1-9][0-9]{0,3}$/.test(framesText)) {
  console.error('usage: node bench/web_calls.mjs PAGE_DIR NPM_DIR [FRAMES (1-1999)]');
  process.exit(2);
}
const frames = Number(framesText);
const here = path.dirname(fileURLToPath(import.meta.url));
// The glue hands the module its imports under short names: "a":invoke_vii, ...
const glue = fs.readFileSync(path.join(pageDir, 'wevo.js'), 'utf8');
const trampolines = [...new Set([...glue.matchAll(/["']?[\w$]+["']?:\s*(invoke_\w+)/g)]
  .map((m) => m[1]))];
console.log(`invoke_* imports: ${trampolines.length}${trampolines.length ? ' (' + trampolines.join(' ') + ')' : ''}`);
if (trampolines.length === 0) {
  console.log('calls through them per frame: 0 (none imported)');
  process.exit(0);
}

const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(here, '../web/serve.mjs'));
const server = await serve(pageDir, 0);
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
});
try {
  for (const [scene, downs] of [['Free Move', 0], ['Against Move', 1]]) {
    const page = await browser.newPage();
    await page.evaluateOnNewDocument(() => {
      window.wevoCalls = 0;
      const instantiate = WebAssembly.instantiate;
      WebAssembly.instantiate = (what, imports) => {
        for (const space of Object.values(imports || {})) {
          for (const name of Object.keys(space)) {
            if (typeof space[name] !== 'function' || !space[name].name.startsWith('invoke_')) continue;
            const f = space[name];
            space[name] = (...args) => { ++window.wevoCalls; return f(...args); };
          }
        }
        return instantiate(what, imports);
      };
    });
    await page.goto(`http://127.0.0.1:${server.address().port}/?time=1700000000`);
    await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                               {timeout: 15000});
    await page.focus('#wevo-canvas');
    await page.evaluate((wanted) => {
      window.wevoCount = {frames: 0, at: []};
      window.wevoPresented = (x, y, w, h) => {
        if (w * h < 300 * 300) return;  // a scene's frame presents the whole client area
        const n = window.wevoCount.frames++;
        if (n === 0 || n === wanted) window.wevoCount.at.push(window.wevoCalls);
      };
    }, frames);
    await page.keyboard.down('Alt');
    await page.keyboard.press('KeyG');
    await page.keyboard.up('Alt');
    for (let i = 0; i < downs; ++i) await page.keyboard.press('ArrowDown');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.wevoCount.at.length === 2, {timeout: 60000, polling: 50});
    const [first, last] = await page.evaluate(() => window.wevoCount.at);
    console.log(`${scene}: ${((last - first) / frames).toFixed(1)} calls through invoke_* per frame ` +
                `(${last - first} over frames 1-${frames})`);
    await page.close();
  }
} finally {
  await browser.close();
  server.close();
}
