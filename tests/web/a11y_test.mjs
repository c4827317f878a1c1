// The page for everyone, in Debian's Chromium: what a screen reader gets (the accessibility
// tree and the live region), the keyboard, the focus ring, axe-core's rules, small screens and
// zoom, a page that cannot run.
//
//   node tests/web/a11y_test.mjs PAGE_DIR OUT_DIR NPM_DIR
//
// PAGE_DIR is the folder to deploy (build/web/site); OUT_DIR gets a screenshot of each
// failure; NPM_DIR holds node_modules with puppeteer-core and axe-core.
import fs from 'node:fs';
import path from 'node:path';
import {createRequire} from 'node:module';
import {fileURLToPath} from 'node:url';

const [pageDir, outDir, npmDir] = process.argv.slice(2);
const here = path.dirname(fileURLToPath(import.meta.url));
const root = path.resolve(here, '../..');
const npm = createRequire(path.join(npmDir, 'package.json'));
const puppeteer = npm('puppeteer-core');
const axeSource = fs.readFileSync(npm.resolve('axe-core/axe.min.js'), 'utf8');
const {serve} = await import(path.join(root, 'web/serve.mjs'));

const kEnded = 'Wevo has ended. The button "Start Wevo again" starts it anew.';
const kFocusRing = [0xff, 0xd8, 0x3d];  // page.css

function check(condition, message) {
  if (!condition) throw new Error(message);
}
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

const server = await serve(pageDir, 0);
const base = `http://127.0.0.1:${server.address().port}/`;
const launch = () => puppeteer.launch({
  executablePath: '/usr/bin/chromium',
  headless: true,
  args: ['--no-sandbox', '--disable-background-timer-throttling',
         '--disable-renderer-backgrounding', '--disable-backgrounding-occluded-windows'],
});
// Two browsers: the scene's test in one while the others run in the other, each page focused.
const browser = await launch();
const sceneBrowser = await launch();

let failures = 0;
async function test(name, body, {on = browser} = {}) {
  const page = await on.newPage();
  const errors = [];
  page.on('console', (m) => { if (m.type() === 'error') errors.push(m.text()); });
  page.on('pageerror', (e) => errors.push(String(e)));
  const started = Date.now();
  try {
    await body(page);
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

async function open(page, viewport = {width: 800, height: 600}) {
  await page.setViewport(viewport);
  await page.goto(base, {waitUntil: 'load'});
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                             {timeout: 15000});
}

async function pressMenu(page, ...keys) {
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyG');
  await page.keyboard.up('Alt');
  for (const key of keys) await page.keyboard.press(key);
}

// The accessibility tree as a screen reader gets it, and a node of it.
const tree = (page) => page.accessibility.snapshot();
function find(node, wanted) {
  if (wanted(node)) return node;
  for (const child of node.children || []) {
    const found = find(child, wanted);
    if (found) return found;
  }
  return null;
}

// The menu a screen reader finds in the window: the bar's items and the drop-down's, each as
// "Name" or "Name (disabled)"; the drop-down null when none shows.
async function menuOf(page) {
  const t = await tree(page);
  const app = find(t, (n) => n.role === 'application' && n.name === 'Wevo');
  check(app, 'no application named "Wevo" in the accessibility tree');
  const bar = find(app, (n) => n.role === 'menubar');
  check(bar, 'no menubar in the window');
  const said = (n) => n.name + (n.disabled ? ' (disabled)' : '');
  const titles = (bar.children || []).filter((n) => n.role === 'menuitem').map(said);
  const menu = find(bar, (n) => n.role === 'menu');
  const items = menu ? (menu.children || []).filter((n) => n.role === 'menuitem').map(said) : null;
  return {focused: !!app.focused, titles, items, menuName: menu ? menu.name : null};
}

// The text of the item the window names as its active one.
const active = (page) => page.$eval('#wevo-canvas', (c) => {
  const id = c.getAttribute('aria-activedescendant');
  return id ? document.getElementById(id).textContent : null;
});

// What the live region says, as the accessibility tree has it.
async function news(page) {
  const t = await page.accessibility.snapshot({root: await page.$('#wevo-news'), interestingOnly: false});
  const words = [];
  (function walk(n) {
    if (n.role === 'StaticText') words.push(n.name);
    for (const c of n.children || []) walk(c);
  })(t || {});
  return words.join('');
}
async function waitNews(page, text, timeout = 5000) {
  const end = Date.now() + timeout;
  let said = '';
  while (Date.now() < end) {
    said = await news(page);
    if (said === text) return;
    await sleep(50);
  }
  throw new Error(`the live region says "${said}", expected "${text}"`);
}

const same = (a, b) => JSON.stringify(a) === JSON.stringify(b);

// A rectangle of the page's screenshot as RGBA, decoded by the browser itself.
async function shotPixels(page, clip) {
  const png = await page.screenshot({clip, encoding: 'base64'});
  return page.evaluate(async (data) => {
    const image = new Image();
    image.src = 'data:image/png;base64,' + data;
    await image.decode();
    const c = document.createElement('canvas');
    c.width = image.width;
    c.height = image.height;
    const g = c.getContext('2d');
    g.drawImage(image, 0, 0);
    return {width: c.width, height: c.height, rgba: Array.from(g.getImageData(0, 0, c.width, c.height).data)};
  }, png);
}

// The tests that need only a page and no scene, while one scene plays in another page.
async function quickTests() {
  await test('a screen reader gets the menu bar, the drop-down with the highlight, and its changes', async (page) => {
    await open(page);
    let m = await menuOf(page);
    check(m.focused, 'the window does not have the focus');
    check(same(m.titles, ['Go']) && m.items === null, `idle, the menu is ${JSON.stringify(m)}`);
    await pressMenu(page);
    await waitNews(page, 'Go menu opened.');
    m = await menuOf(page);
    check(same(m.items, ['Free Move', 'Against Move', 'Exit']) && m.menuName === 'Go',
          `with Go open, the menu is ${JSON.stringify(m)}`);
    check(await active(page) === 'Free Move', `the active item is ${await active(page)}`);
    await page.keyboard.press('ArrowDown');
    await page.keyboard.press('ArrowDown');
    await sleep(200);
    check(await active(page) === 'Exit', `after Down, Down the active item is ${await active(page)}`);
    await page.keyboard.press('Escape');
    await waitNews(page, 'Go menu closed.');
    check(await active(page) === 'Go', `back on the bar the active item is ${await active(page)}`);
    await page.keyboard.press('Escape');
    await waitNews(page, 'Menu closed.');
    m = await menuOf(page);
    check(m.items === null && await active(page) === null, `closed, the menu is ${JSON.stringify(m)}`);
  });

  await test('keys typed with the page focused go to the program; Tab still moves the focus', async (page) => {
    await open(page);
    // A click on the text beside the window takes the focus from it.
    const about = await (await page.$('#wevo-about p')).boundingBox();
    await page.mouse.click(about.x + 5, about.y + 5);
    check(await page.evaluate(() => document.activeElement === document.body), 'the body lost the focus');
    await pressMenu(page);
    await waitNews(page, 'Go menu opened.');
    check(same((await menuOf(page)).items, ['Free Move', 'Against Move', 'Exit']), 'Go did not open');
    check(await page.evaluate(() => document.activeElement.id) === 'wevo-canvas', 'the window has not the focus');
    await page.keyboard.press('Escape');
    await page.keyboard.press('Escape');
    await waitNews(page, 'Menu closed.');
    await page.mouse.click(about.x + 5, about.y + 5);
    await page.keyboard.press('Tab');
    check(await page.evaluate(() => document.activeElement.id) === 'wevo-close',
          'Tab from the page did not move the focus to the first button');
  });

  await test('the focus ring shows on the window with the keyboard focus, not after a click elsewhere', async (page) => {
    await open(page);
    const box = await (await page.$('#wevo-window')).boundingBox();
    // The ring is 3 px wide, 2 px out from the window's edge: its middle, halfway down the left.
    const at = {x: Math.floor(box.x) - 4, y: Math.floor(box.y + box.height / 2)};
    const ringAt = async () => {
      const {rgba} = await shotPixels(page, {x: at.x - 1, y: at.y, width: 3, height: 1});
      return [1, 0, 2].every((i) => Math.abs(rgba[4 + i] - kFocusRing[i]) <= 2);
    };
    const about = await (await page.$('#wevo-about p')).boundingBox();
    await page.mouse.click(about.x + 5, about.y + 5);
    check(!await ringAt(), 'a ring without the focus');
    await page.keyboard.press('Tab');  // the close button
    await page.keyboard.press('Tab');  // the window's content
    check(await page.evaluate(() => document.activeElement.id) === 'wevo-canvas', 'Tab did not reach the window');
    check(await ringAt(), 'no focus ring on the window');
  });

  await test('axe-core finds no violation, idle and with the menu open', async (page) => {
    await open(page);
    await page.evaluate(axeSource);  // through the protocol: the page's policy allows no inline script
    const violations = () => page.evaluate(async () => (await axe.run(document)).violations
        .map((v) => `${v.id}: ${v.nodes.map((n) => n.target.join(' ')).join(', ')}`));
    const idle = await violations();
    check(idle.length === 0, `idle: ${idle.join('; ')}`);
    await pressMenu(page);
    await waitNews(page, 'Go menu opened.');
    const opened = await violations();
    check(opened.length === 0, `menu open: ${opened.join('; ')}`);
  });

  await test('no sideways scroll at 320 CSS px or at 400 % zoom; no gap on a phone; the caption in proportion', async (page) => {
    const cases = [
      {what: '320 CSS px', viewport: {width: 320, height: 568, deviceScaleFactor: 1}},
      {what: '320 CSS px at 2 device pixels', viewport: {width: 320, height: 568, deviceScaleFactor: 2}},
      {what: '400 % zoom', viewport: {width: 320, height: 200, deviceScaleFactor: 4}, devicePixels: 3},
      {what: 'a 390 × 844 phone', viewport: {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true,
                                              hasTouch: true}, devicePixels: 3},
      {what: 'a desktop at 250 %', viewport: {width: 800, height: 600, deviceScaleFactor: 2.5}, devicePixels: 2},
    ];
    for (const c of cases) {
      await open(page, c.viewport);
      const m = await page.evaluate(() => {
        const e = document.documentElement;
        const canvas = document.getElementById('wevo-canvas');
        const r = canvas.getBoundingClientRect();
        const status = document.getElementById('wevo-status').getBoundingClientRect();
        return {scroll: e.scrollWidth, width: e.clientWidth, pixel: r.width * devicePixelRatio / canvas.width,
                caption: document.getElementById('wevo-caption').getBoundingClientRect().height,
                canvasHeight: r.height, contentHeight: canvas.height, stageBottom: status.bottom,
                aboutTop: document.getElementById('wevo-about').getBoundingClientRect().top};
      });
      check(m.scroll <= m.width, `${c.what}: the page is ${m.scroll} px wide in ${m.width}`);
      if (c.devicePixels) {
        check(Math.abs(m.pixel - c.devicePixels) < 0.01,
              `${c.what}: a content pixel is ${m.pixel} device pixels wide, not ${c.devicePixels}`);
      }
      // The caption is 22 content pixels high at the content's scale.
      const caption = 22 * m.canvasHeight / m.contentHeight;
      check(Math.abs(m.caption - caption) < 0.6, `${c.what}: the caption is ${m.caption} px high, not ${caption}`);
      if (c.viewport.isMobile) {
        check(m.aboutTop - m.stageBottom <= 16.5,
              `${c.what}: ${m.aboutTop - m.stageBottom} px between the window's status and the text`);
      }
    }
  });

  await test('nothing moves as the window appears', async (page) => {
    for (const viewport of [{width: 800, height: 600},
                            {width: 390, height: 844, deviceScaleFactor: 3, isMobile: true}]) {
      await page.evaluateOnNewDocument(() => {
        window.wevoShifts = 0;
        new PerformanceObserver((list) => {
          for (const e of list.getEntries()) if (!e.hadRecentInput) window.wevoShifts += e.value;
        }).observe({type: 'layout-shift', buffered: true});
      });
      await open(page, viewport);
      await sleep(300);
      const shift = await page.evaluate(() => window.wevoShifts);
      check(shift < 0.02, `${viewport.width} × ${viewport.height}: layout shift ${shift.toFixed(4)}`);
    }
  });

  await test('without JavaScript or WebAssembly the page says so in plain words', async (page) => {
    await page.setJavaScriptEnabled(false);
    await page.goto(base, {waitUntil: 'load'});
    const said = await page.$eval('#wevo-noscript', (e) => e.checkVisibility() && e.textContent);
    check(said === 'Wevo needs JavaScript, and this browser has it turned off.', `without JavaScript: "${said}"`);
    const hidden = await page.$$eval('#wevo-window, #wevo-status', (es) => es.every((e) => !e.checkVisibility()));
    check(hidden, 'without JavaScript the window or "Loading Wevo…" shows');
    await page.setJavaScriptEnabled(true);
    await page.evaluateOnNewDocument(() => { delete window.WebAssembly; });
    await page.goto(base, {waitUntil: 'load'});
    await page.waitForFunction(() => document.getElementById('wevo-status').textContent !== 'Loading Wevo\u2026',
                               {timeout: 5000}).catch(() => {});
    const status = await page.$eval('#wevo-status', (e) => e.textContent);
    check(status === 'This browser cannot run Wevo, for it has no WebAssembly.', `without WebAssembly: "${status}"`);
  });
}

// A scene, in its own page beside the others: the live region says it began and ended, the
// Go items are disabled while it plays, and the program's end names the button that restarts.
const scene = test('a screen reader hears a scene begin and end, finds Go disabled in it, and hears the end', async (page) => {
  await open(page);
  await pressMenu(page, 'Enter');
  await waitNews(page, 'Free Move has begun.');
  await pressMenu(page);
  await waitNews(page, 'Go menu opened.');
  const m = await menuOf(page);
  check(same(m.items, ['Free Move (disabled)', 'Against Move (disabled)', 'Exit']),
        `during the scene the items are ${JSON.stringify(m.items)}`);
  await page.keyboard.press('Escape');
  await page.keyboard.press('Escape');
  await waitNews(page, 'Menu closed.');
  // The scene plays on after the menu: its end is said once its frames have stopped.
  await sleep(1500);
  const playing = await news(page);
  check(playing === 'Menu closed.', `1.5 s after the menu, in the scene, the live region says "${playing}"`);
  await waitNews(page, 'Free Move has ended.', 90000);
  await pressMenu(page, 'KeyX');
  await waitNews(page, kEnded);
  check(await page.evaluate(() => document.activeElement.id) === 'wevo-restart',
        'the restart button does not have the focus');
  const t = await tree(page);
  check(!find(t, (n) => n.role === 'menubar'), 'a menu bar is left after the end');
}, {on: sceneBrowser});
await Promise.all([scene, quickTests()]);

await browser.close();
await sceneBrowser.close();
server.close();
if (failures) {
  console.log(`${failures} failed`);
  process.exit(1);
}
console.log('all passed');
