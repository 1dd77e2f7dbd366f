// The page's parameters and the record it offers: ?runs=N makes N whole
// runs and one box after them; once the box is dismissed, the page offers
// the record the program wrote, on the clipboard and as a download, the
// same bytes either way, valid by the schema and naming the browser; a
// parameter the program refuses runs nothing, and the page shows why.
import assert from 'node:assert/strict';
import { mkdtemp, readFile, rm } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join } from 'node:path';
import { after, before, test } from 'node:test';
import { launchChromium, newTab, openRun, pageLine, recordProblems, resultLine, startServer } from './support.mjs';

let browser, server, downloads;
before(async () => {
  [browser, server] = await Promise.all([launchChromium(), startServer()]);
  await browser.defaultBrowserContext().overridePermissions(server.url, ['clipboard-read', 'clipboard-write',
                                                                         'clipboard-sanitized-write']);
  downloads = await mkdtemp(join(tmpdir(), 'boxbench-downloads-'));
});
after(async () => {
  await browser?.close();
  await server?.stop();
  if (downloads) await rm(downloads, { recursive: true, force: true });
});

// Clicks the download link and waits, through the browser's own download
// events, for the file to be complete; returns its bytes.
async function download(page) {
  const session = await browser.target().createCDPSession();
  await session.send('Browser.setDownloadBehavior', { behavior: 'allow', downloadPath: downloads,
                                                      eventsEnabled: true });
  let timer;
  const done = new Promise((resolve, reject) => {
    timer = setTimeout(() => reject(new Error('the download did not complete within 30 s')), 30_000);
    session.on('Browser.downloadProgress', event => {
      if (event.state === 'completed') resolve();
      if (event.state === 'canceled') reject(new Error('the browser canceled the download'));
    });
  });
  await page.click('#download-record');
  try {
    await done;
  } finally {
    clearTimeout(timer);
    await session.detach();
  }
  return readFile(join(downloads, 'boxbench-record.json'));
}

test('?runs=2&window-system=web: two runs, one box after them, then the record on the clipboard and as a download', async () => {
  const { page, seen } = await newTab(browser);
  const outcome = await openRun(page, server.url + '?runs=2&window-system=web');
  assert.ok(outcome.box, `no box: ${JSON.stringify(outcome)}`);
  assert.match(outcome.box.lines[0], resultLine);
  const shown = await page.evaluate(() => ({
    boxes: window.__boxes, canvases: window.__canvases.length,
    afterLastCanvas: window.__boxAt > window.__canvases.at(-1).at,
    offered: !document.getElementById('record').hidden,
  }));
  assert.deepEqual(shown, { boxes: 1, canvases: 2, afterLastCanvas: true, offered: false });

  await page.keyboard.press('Enter');
  assert.equal(await pageLine(page), 'The run is over.');
  await page.waitForFunction(() => !document.getElementById('record').hidden, { timeout: 10_000 });
  await page.evaluate(() => navigator.clipboard.writeText('before'));
  await page.click('#copy-record');
  const copied = await page.evaluate(() => navigator.clipboard.readText());
  assert.deepEqual(await download(page), Buffer.from(copied, 'utf8'));

  const record = JSON.parse(copied);
  assert.equal(record.runs.length, 2);
  assert.equal(record.summary.runs, 2);
  assert.equal(record.program.build, 'web');
  // Both clocks one reading of performance.now(), the ticks its whole
  // milliseconds; a page reads no processor time.
  for (const run of record.runs) {
    assert.ok(Number.isInteger(run.elapsed_ns), JSON.stringify(run));
    assert.ok(Math.abs(run.elapsed_ns / 1e6 - run.elapsed_ms) < 1, JSON.stringify(run));
    assert.equal(run.client_processor_ns, null);
    assert.equal(run.server_processor_ns, null);
  }
  // Debian's Chromium names itself in its Client Hints; the version is its
  // user agent's.
  const agent = await browser.userAgent();
  assert.deepEqual(record.conditions.window_system, {
    name: 'browser', user_agent: agent, device_pixel_ratio: 1, visible: true, browser_name: 'Chromium',
    browser_version: agent.match(/HeadlessChrome\/([0-9.]+)/)[1],
  });
  const machine = record.conditions.machine;
  assert.ok(Number.isInteger(machine.cpu_count) && machine.cpu_count >= 1, `cpu_count ${machine.cpu_count}`);
  assert.equal(typeof machine.os, 'string');
  assert.equal(await recordProblems(copied), '');
  assert.deepEqual(seen.errors, []);
  await page.close();
});

const refused = [
  ...['0', '101', 'x'].map(runs => [`runs=${runs}`, `boxbench: --runs takes a whole number from 1 to 100, not "${runs}"`]),
  ['window-system=x11', 'boxbench: --window-system names no window system of this build: "x11"; it takes web'],
];
for (const [parameter, why] of refused) {
  test(`?${parameter} runs nothing, and the page and the console say why`, async () => {
    const { page, seen } = await newTab(browser);
    const outcome = await openRun(page, server.url + '?' + parameter);
    assert.ok(outcome.line?.startsWith(why + '\n'), `the page says: ${JSON.stringify(outcome)}`);
    assert.match(outcome.line, /^usage: boxbench .*--runs N/m);
    assert.ok(seen.console.includes(why), `the console has: ${JSON.stringify(seen.console)}`);
    const ran = await page.evaluate(() => ({ canvases: window.__canvases.length, boxes: window.__boxes ?? 0,
                                             offered: !document.getElementById('record').hidden }));
    assert.deepEqual(ran, { canvases: 0, boxes: 0, offered: false });
    assert.deepEqual(seen.errors, []);
    await page.close();
  });
}
