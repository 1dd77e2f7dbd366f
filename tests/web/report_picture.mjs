// Remakes docs/report.png, the README's picture of the page `boxbench
// report` makes from the bench's records (results/): the page as a reader
// first sees it once its script has run. `make pictures` makes the page
// and runs this on it:
//   node tests/web/report_picture.mjs PAGE
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, newTab, repo } from './support.mjs';

const pagePath = process.argv[2];
if (!pagePath) throw new Error('usage: node tests/web/report_picture.mjs PAGE');
const browser = await launchChromium();
try {
  const { page, seen } = await newTab(browser, { width: 1280, height: 900 });
  await page.goto(pathToFileURL(resolve(pagePath)).href, { waitUntil: 'load', timeout: 60_000 });
  if (seen.errors.length) throw new Error(`the page's script failed: ${seen.errors.join('; ')}`);
  await page.screenshot({ path: resolve(repo, 'docs/report.png') });
  console.log(`wrote docs/report.png from ${pagePath}`);
} finally {
  await browser.close();
}
