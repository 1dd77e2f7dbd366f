// The single file opened from disk in Firefox ESR, driven through WebDriver
// BiDi: the same boxes pixel for pixel, the box with its title and text,
// and Enter dismisses it; then the page offers a valid record naming Firefox.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { canvasImage, comparePixels, launchFirefox, newTab, offeredRecord, openRun, pageLine, recordProblems,
         referenceImage, resultLine, singleFile } from './support.mjs';

let browser;
after(() => browser?.close());

test('Firefox: the single file draws the exact boxes and shows the box, which Enter dismisses', async () => {
  browser = await launchFirefox();
  const { page, seen } = await newTab(browser);
  const outcome = await openRun(page, singleFile);
  assert.ok(outcome.box, `no box: ${JSON.stringify(outcome)}`);
  assert.equal(outcome.box.title, 'Benchgmark-Ergebnis');
  assert.match(outcome.box.lines[0], resultLine);
  const image = await canvasImage(page);
  assert.deepEqual([image.width, image.height, image.left, image.top], [1000, 700, 140, 162]);
  const { wrong, first } = comparePixels(image.rgba, await referenceImage(1000, 700), 1000);
  assert.equal(wrong, 0, `first difference at ${first}`);
  await page.keyboard.press('Enter');
  assert.equal(await pageLine(page), 'The run is over.');
  const text = await offeredRecord(page);
  const record = JSON.parse(text);
  assert.equal(record.runs.length, 1);
  assert.equal(record.conditions.window_system.user_agent, await page.evaluate(() => navigator.userAgent));
  assert.match(record.conditions.window_system.user_agent, /Firefox\//);
  assert.equal(await recordProblems(text), '');
  assert.deepEqual(seen.errors, []);
});
