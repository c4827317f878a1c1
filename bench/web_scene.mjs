// Starting a scene on the page as a visitor does, for the page's benchmarks: once the first
// present is on the canvas and the service worker's first install is past, Alt+G opens Go and
// Enter (after a Down for Against Move) chooses the scene.
const sleep = (ms) => new Promise((r) => setTimeout(r, ms));

export async function startScene(page, name) {
  await page.waitForFunction(() => performance.getEntriesByName('wevo-first-present').length > 0,
                             {timeout: 30000});
  await page.focus('#wevo-canvas');
  await sleep(1000);  // the service worker's first install, which a visit does once
  await page.keyboard.down('Alt');
  await page.keyboard.press('KeyG');
  await page.keyboard.up('Alt');
  if (name === 'against') await page.keyboard.press('ArrowDown');
  await page.keyboard.press('Enter');
}
