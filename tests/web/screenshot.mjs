// The README's picture of the page: Wevo in headless Chromium with its Go menu open.
//
//   node tests/web/screenshot.mjs PAGE_DIR NPM_DIR OUT.png
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const [pageDir, npmDir, out] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const puppeteer = createRequire(path.join(npmDir, 'package.json'))('puppeteer-core');
const {serve} = await import(path.join(here, '../../web/serve.mjs'));

const server = await serve(pageDir, 0);
const browser = await puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox'],
  defaultViewport: {width: 760, height: 440},
});
try {
  const page = await browser.newPage();
  await page.goto(`http://127.0.0.1:${server.address().port}/`, {waitUntil: 'load'});
  await page.waitForSelector('#wevo-window:not([hidden])', {timeout: 15000});
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0);
  const box = await (await page.$('#wevo-canvas')).boundingBox();
  await page.mouse.click(box.x + 12, box.y + 10);  // "Go", the bar's first item
  await new Promise((r) => setTimeout(r, 500));
  await page.screenshot({path: out});
  console.log(`wrote ${out}`);
} finally {
  await browser.close();
  server.close();
}
