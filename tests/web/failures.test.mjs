// A browser where the run cannot draw or time what it claims: the box
// shows the rate with the line that says it measured nothing, and why; the
// console (a page's standard error) has the same line, the page keeps it
// once the box is gone, and nothing else breaks: no error in the page. A canvas blocker (a privacy extension, or
// the browser's own fingerprinting protection) takes the 2D context away
// or refuses or blurs the read-back; it is put in place here, as such
// extensions do, before the page's scripts. V8 without its compilers
// (jitless, as hardened browsers run it) has no WebAssembly at all.
import assert from 'node:assert/strict';
import { after, test } from 'node:test';
import { canvasImage, launchChromium, newTab, openRun, pageLine, resultLine, singleFile } from './support.mjs';

const notMeasured = '; the rate above is not a measurement';
const noContext = 'boxbench: nothing was drawn: the browser gives the canvas no 2D context' + notMeasured;
const noReadBack = 'boxbench: nothing was drawn: the browser does not let the page read the canvas back, so no ' +
                   'reading of the clock can wait for the drawing' + notMeasured;

const blockers = {
  context: function () {
    const getContext = HTMLCanvasElement.prototype.getContext;
    HTMLCanvasElement.prototype.getContext = function (type, ...rest) {
      return type === '2d' ? null : getContext.call(this, type, ...rest);
    };
  },
  refuseReadBack: function () {
    CanvasRenderingContext2D.prototype.getImageData = function () {
      throw new DOMException('The canvas has been blocked from reading back.', 'SecurityError');
    };
  },
  blurReadBack: function () {
    const getImageData = CanvasRenderingContext2D.prototype.getImageData;
    CanvasRenderingContext2D.prototype.getImageData = function (...args) {
      const image = getImageData.apply(this, args);
      for (let i = 0; i < image.data.length; i += 4) image.data[i] ^= 1 + (i & 3);
      return image;
    };
  },
};

// Without a 2D context the box cannot measure its text either: no box, the
// result on the console.
const cases = [
  { name: 'no 2D context', blocker: blockers.context, line: noContext, box: false },
  { name: 'the read-back refused', blocker: blockers.refuseReadBack, line: noReadBack, box: true },
  { name: 'the read-back blurred', blocker: blockers.blurReadBack, line: noReadBack, box: true },
];

let browser;
after(() => browser?.close());

for (const c of cases) {
  test(`${c.name}: the rate is marked in the box or on the console, and the page says why`, async () => {
    browser ??= await launchChromium();
    const { page, seen } = await newTab(browser);
    await page.evaluateOnNewDocument(c.blocker);
    const outcome = await openRun(page, singleFile);
    assert.equal(await page.$('canvas'), null, 'no canvas is left on the page');
    if (c.box) {
      assert.ok(outcome.box, `no box: ${JSON.stringify(outcome)}`);
      assert.equal(outcome.box.lines.length, 2);
      assert.match(outcome.box.lines[0], resultLine);
      assert.equal(outcome.box.lines[1], c.line);
      await page.keyboard.press('Enter');
      assert.equal(await pageLine(page), c.line);
      assert.ok(seen.console.includes(c.line), `not on the console: ${JSON.stringify(seen.console)}`);
    } else {
      assert.deepEqual(outcome, { line: c.line });
      assert.equal(await page.$('dialog'), null);
      const result = seen.console.findIndex(line => resultLine.test(line));
      assert.ok(result >= 0, `no result line on the console: ${JSON.stringify(seen.console)}`);
      assert.equal(seen.console[result + 1], c.line);
    }
    assert.deepEqual(seen.errors, []);
    await page.close();
  });
}

test('no WebAssembly: one line on the page, and the program is not started', async () => {
  const noWasm = await launchChromium(['--js-flags=--jitless']);
  try {
    const { page, seen } = await newTab(noWasm);
    const outcome = await openRun(page, singleFile);
    assert.equal(await page.evaluate(() => typeof WebAssembly), 'undefined');
    assert.deepEqual(outcome, { line: 'boxbench cannot run here: this browser has no WebAssembly.' });
    assert.equal(await canvasImage(page), null, 'no canvas was made');
    assert.deepEqual(seen.errors, []);
  } finally {
    await noWasm.close();
  }
});
