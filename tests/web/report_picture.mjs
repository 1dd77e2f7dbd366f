// Remakes docs/report.png, the README's picture of the page `boxbench
// report` makes from the bench's records (results/): its summary by
// configuration and its matrix of machines and window systems, once its
// script has run (the bench's records are of one run each, so the table's
// rows all carry the same warning). `make pictures` makes the page and
// runs this on it:
//   node tests/web/report_picture.mjs PAGE
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, newTab, repo } from './support.mjs';

const pagePath = process.argv[2];
if (!pagePath) throw new Error('usage: node tests/web/report_picture.mjs PAGE');
const browser = await launchChromium();
try {
  const { page, seen } = await newTab(browser, { width: 1280, height: 1100 });
  await page.goto(pathToFileURL(resolve(pagePath)).href, { waitUntil: 'load', timeout: 60_000 });
  if (seen.errors.length) throw new Error(`the page's script failed: ${seen.errors.join('; ')}`);
  // The views below the table are laid out once they come into sight.
  await page.evaluate(() => new Promise(done => {
    document.getElementById('by-configuration').scrollIntoView();
    requestAnimationFrame(() => requestAnimationFrame(done));
  }));
  await page.screenshot({ path: resolve(repo, 'docs/report.png') });
  console.log(`wrote docs/report.png from ${pagePath}`);
} finally {
  await browser.close();
}
