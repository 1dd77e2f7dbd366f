// Remakes the pictures of the web build in docs/: web-page.png, the page as
// the browser painted it with the last frame on the canvas (caught from
// Chromium's screencast, which sends each frame it paints), and
// web-box.png, the result box. `make web-pictures` runs it.
import { writeFileSync } from 'node:fs';
import { resolve } from 'node:path';
import { launchChromium, newTab, repo, singleFile, waitForOutcome } from './support.mjs';

const browser = await launchChromium();
try {
  const { page } = await newTab(browser, { width: 1100, height: 760 });
  const session = await page.createCDPSession();
  const painted = [];
  session.on('Page.screencastFrame', frame => {
    painted.push({ at: frame.metadata.timestamp * 1000, png: frame.data });
    session.send('Page.screencastFrameAck', { sessionId: frame.sessionId }).catch(() => {});
  });
  await session.send('Page.startScreencast', { format: 'png', everyNthFrame: 1 });
  await page.goto(singleFile);
  const outcome = await waitForOutcome(page);
  if (!outcome.box) throw new Error(`no box: ${JSON.stringify(outcome)}`);
  await session.send('Page.stopScreencast');
  // The last frame painted before the box came.
  const boxAt = await page.evaluate(() => performance.timeOrigin + window.__boxAt);
  const last = painted.filter(f => f.at < boxAt).pop();
  if (!last) throw new Error(`no frame was painted before the box (${painted.length} in all)`);
  writeFileSync(resolve(repo, 'docs/web-page.png'), Buffer.from(last.png, 'base64'));
  const box = await page.evaluate(() => {
    const r = document.querySelector('dialog[open]').getBoundingClientRect();
    return { x: r.x - 12, y: r.y - 12, width: r.width + 24, height: r.height + 24 };
  });
  await page.screenshot({ path: resolve(repo, 'docs/web-box.png'), clip: box });
  console.log(`wrote docs/web-page.png and docs/web-box.png (${outcome.box.lines[0]})`);
} finally {
  await browser.close();
}
