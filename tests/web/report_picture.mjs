// Remakes the pictures of the page `boxbench report` makes from the bench's
// records (results/): docs/report.png, the README's, is the page as it
// opens (its pictures of each configuration on each machine), and
// docs/report-heat-map.png, docs/report-history.png and
// docs/report-table.png are its other views, for docs/report.md; each is
// taken once the page's script has run. `make pictures` makes the page and
// runs this on it:
//   node tests/web/report_picture.mjs PAGE
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, newTab, repo } from './support.mjs';

const pagePath = process.argv[2];
if (!pagePath) throw new Error('usage: node tests/web/report_picture.mjs PAGE');
// Each picture: the file, and the part of the page it shows.
const pictures = [
  ['docs/report.png', null],
  ['docs/report-heat-map.png', '#heat-map'],
  ['docs/report-history.png', '#history-pictures figure'],
  ['docs/report-table.png', '#by-configuration'],
];
const browser = await launchChromium();
try {
  const { page, seen } = await newTab(browser, { width: 1280, height: 1100 });
  await page.goto(pathToFileURL(resolve(pagePath)).href, { waitUntil: 'load', timeout: 60_000 });
  if (seen.errors.length) throw new Error(`the page's script failed: ${seen.errors.join('; ')}`);
  for (const [file, part] of pictures) {
    const path = resolve(repo, file);
    if (!part) {
      await page.screenshot({ path });
    } else {
      const element = await page.$(part);
      if (!element) throw new Error(`the page has no ${part} to picture`);
      await element.scrollIntoView();
      await element.screenshot({ path });
    }
    console.log(`wrote ${file} from ${pagePath}`);
  }
} finally {
  await browser.close();
}
