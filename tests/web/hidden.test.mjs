// A page hidden behind another tab, from before it loads or from the
// moment its canvas is there: the run still draws every box, the box still
// comes, and waiting is never counted as drawing. The clock's barrier is a
// read-back, which a hidden page answers as a shown one; the frames and
// both readings are one task of the page, so nothing the browser holds
// back from a hidden page (animation frames, timers) can fall inside the
// time. The test checks the last directly: the elapsed time the rate
// stands for fits inside the page's longest task between the canvas and
// the box. The record of a page hidden from the start says it did not
// stay visible.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { canvasImage, comparePixels, framesTask, holdAtFrame, launchChromium, newTab, offeredRecord, referenceImage,
         resultLine, runLimitMs, singleFile, waitForOutcome } from './support.mjs';

let browser;
before(async () => { browser = await launchChromium(); });
after(() => browser?.close());

const cases = [
  { name: 'hidden before it loads', hiddenThroughout: true, hide: async (page, front) => {
    await front.bringToFront();
    await page.goto(singleFile, { waitUntil: 'domcontentloaded' });
  } },
  // Hidden while the frames stand still at frame 10, whatever the
  // machine's speed.
  { name: 'hidden during its frames', hide: async (page, front) => {
    await page.bringToFront();
    const hold = await holdAtFrame(page, 10, 'boxbench.html');
    const loaded = page.goto(singleFile, { waitUntil: 'domcontentloaded', timeout: runLimitMs });
    await hold.held;
    await front.bringToFront();
    hold.release();
    await loaded;
  } },
];

for (const c of cases) {
  test(`a page ${c.name} draws every box and times only the drawing`, async () => {
    const { page, seen } = await newTab(browser);
    const { page: front } = await newTab(browser);
    await c.hide(page, front);
    const outcome = await waitForOutcome(page);
    assert.ok(outcome.box, `no box: ${JSON.stringify(outcome)}`);
    assert.match(outcome.box.lines[0], resultLine);
    assert.equal(await page.evaluate(() => document.visibilityState), 'hidden');
    const image = await canvasImage(page);
    const { wrong, first } = comparePixels(image.rgba, await referenceImage(1000, 700), 1000);
    assert.equal(wrong, 0, `first difference at ${first}`);
    const rate = Number(outcome.box.lines[0].match(/[0-9.]+/)[0]);
    const frames = await framesTask(page);
    assert.ok(frames, 'the frames were no task of their own');
    // The reading is in whole milliseconds; the rate counts 50,000 frames.
    assert.ok(50000 / rate * 1000 <= frames.duration + 1,
              `${(50000 / rate * 1000).toFixed(1)} ms timed, but the frames' task lasted ${frames.duration} ms`);
    // The record is written before the box. A page hidden before it loads
    // was hidden through the runs; one hidden later may have been hidden
    // only after its record on a slow machine, so only the first is asked.
    if (c.hiddenThroughout) {
      await page.bringToFront();
      await page.keyboard.press('Enter');
      const record = JSON.parse(await offeredRecord(page));
      assert.equal(record.conditions.window_system.visible, false);
    }
    assert.deepEqual(seen.errors, []);
    await front.close();
    await page.close();
  });
}
