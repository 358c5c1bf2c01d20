// Takes the README's picture of the replay page: the page opened from its
// file at a frame, in headless Chromium, saved as PNG.
//   node scripts/screenshot.mjs PAGE.html FRAME OUT.png [--close]
// --close shows the top view round the vehicle instead of the whole drive.
import {pageAddress, startChromium} from '../tests/browser/chromium.mjs';

const [page, frame, out, option] = process.argv.slice(2);
if (!page || !frame || !out) {
  console.error('usage: node scripts/screenshot.mjs PAGE.html FRAME OUT.png [--close]');
  process.exit(2);
}
const browser = await startChromium();
try {
  const tab = await browser.context.newPage();
  const errors = [];
  tab.on('pageerror', (error) => errors.push(error.message));
  await tab.goto(pageAddress(page, `#frame=${frame}`));
  await tab.waitForFunction((f) => document.body.dataset.shownFrame === f, frame);
  if (option === '--close') await tab.locator('#top-zoom').click();
  // As tall as the page's left column, so that every plot is in the picture.
  const height = await tab.evaluate(
      () => Math.ceil(document.getElementById('left').getBoundingClientRect().bottom) + 14);
  const {width, height: shown} = tab.viewportSize();
  if (height > shown) {
    await tab.setViewportSize({width, height});
    await tab.evaluate(() => new Promise((resolve) => requestAnimationFrame(resolve)));
  }
  await tab.screenshot({path: out});
  if (errors.length) throw new Error(`the page reported: ${errors.join('; ')}`);
  console.log(`screenshot: ${out}`);
} finally {
  await browser.close();
}
