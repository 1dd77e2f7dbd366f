// Remakes the pictures of the page `boxbench report` makes from the bench's
// records (results/): docs/report.png, the README's, is the page as it
// opens (its pictures of each configuration on each machine), and
// docs/report-heat-map.png, docs/report-history.png and
// docs/report-table.png are its other views, for docs/report.md; each is
// taken once the page's script has run. `make pictures` makes the page and
// runs this on it:
//   node tests/web/report_picture.mjs PAGE [HISTORY_PAGE]
// The bench's records of one run have no history: the history's picture
// is taken from HISTORY_PAGE where one is given, else from PAGE where it
// has a chart, else left as it is.
import { resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { launchChromium, newTab, repo } from './support.mjs';

const pagePath = process.argv[2], historyPath = process.argv[3];
if (!pagePath) throw new Error('usage: node tests/web/report_picture.mjs PAGE [HISTORY_PAGE]');
// Each picture: the file, and the part of the page it shows.
const pictures = [
  ['docs/report.png', null],
  ['docs/report-heat-map.png', '#heat-map'],
  ['docs/report-history.png', '#history-pictures figure'],
  ['docs/report-table.png', '#by-configuration'],
];
const browser = await launchChromium();
// A page opened once its script has run.
async function opened(path) {
  const { page, seen } = await newTab(browser, { width: 1280, height: 1100 });
  await page.goto(pathToFileURL(resolve(path)).href, { waitUntil: 'load', timeout: 60_000 });
  if (seen.errors.length) throw new Error(`the page's script failed: ${seen.errors.join('; ')}`);
  return page;
}
try {
  const page = await opened(pagePath);
  const history = historyPath ? await opened(historyPath) : page;
  for (const [file, part] of pictures) {
    const path = resolve(repo, file);
    const from = file.includes('history') ? history : page;
    await from.bringToFront();
    if (!part) {
      await from.screenshot({ path });
    } else {
      const element = await from.$(part);
      if (!element) {
        console.log(`left ${file} as it is: ${from === page ? pagePath : historyPath} has no ${part}`);
        continue;
      }
      // The heat map is as wide as its columns.
      const box = await element.boundingBox();
      await from.setViewport({ width: Math.max(1280, Math.ceil(box.x + box.width + 40)), height: 1100 });
      await element.scrollIntoView();
      await element.screenshot({ path });
    }
    console.log(`wrote ${file} from ${from === page ? pagePath : historyPath}`);
  }
} finally {
  await browser.close();
}
