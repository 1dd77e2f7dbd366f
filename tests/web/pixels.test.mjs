// The canvas's final image, read with getImageData after the run, against
// the reference rendering of the same boxes, pixel for pixel: the page
// served by `make serve` and the single file opened from disk, in a large
// viewport and in one smaller than the window.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { canvasImage, comparePixels, launchChromium, newTab, openRun, referenceImage, resultLine, singleFile,
         startServer } from './support.mjs';

let browser, server;
before(async () => {
  [browser, server] = await Promise.all([launchChromium(), startServer()]);
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

const cases = [
  { name: 'served by make serve', url: () => server.url, viewport: { width: 1280, height: 1024 },
    canvas: { width: 1000, height: 700, left: 140, top: 162 } },
  { name: 'single file from disk', url: () => singleFile, viewport: { width: 1280, height: 1024 },
    canvas: { width: 1000, height: 700, left: 140, top: 162 } },
  { name: 'viewport smaller than the window', url: () => singleFile, viewport: { width: 800, height: 600 },
    canvas: { width: 800, height: 600, left: 0, top: 0 } },
  { name: 'odd leftover halves are truncated', url: () => singleFile, viewport: { width: 1101, height: 803 },
    canvas: { width: 1000, height: 700, left: 50, top: 51 } },
];

for (const c of cases) {
  test(`the canvas holds exactly the rendered boxes: ${c.name}`, async () => {
    const { page, seen } = await newTab(browser, c.viewport);
    const outcome = await openRun(page, c.url());
    assert.ok(outcome.box, `no box: ${JSON.stringify(outcome)}`);
    assert.match(outcome.box.lines[0], resultLine);
    const image = await canvasImage(page);
    assert.equal(image.count, 1, 'one window');
    assert.equal(image.title, 'Vindarel');
    assert.deepEqual({ width: image.width, height: image.height, left: image.left, top: image.top },
                     c.canvas);
    assert.deepEqual({ width: image.cssWidth, height: image.cssHeight },
                     { width: c.canvas.width, height: c.canvas.height }, 'one canvas pixel a CSS pixel');
    const { wrong, first } = comparePixels(image.rgba, await referenceImage(image.width, image.height),
                                           image.width);
    assert.equal(wrong, 0, `first difference at ${first}`);
    assert.deepEqual(seen.errors, []);
    await page.close();
  });
}
