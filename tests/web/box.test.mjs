// The result box as a person meets it: its title and text, real key events
// and clicks through the browser's input, the copy read back from the
// clipboard, its sizes from the shared layout, and keys and clicks made
// while the frames run.
import assert from 'node:assert/strict';
import { after, before, test } from 'node:test';
import { boxIsUp, canvasImage, comparePixels, copyText, framesTask, holdAtFrame, launchChromium, newTab, openRun,
         pageLine, referenceImage, resultLine, runLimitMs, startServer, waitForOutcome } from './support.mjs';

let browser, server;
before(async () => {
  [browser, server] = await Promise.all([launchChromium(), startServer()]);
  await browser.defaultBrowserContext().overridePermissions(server.url, ['clipboard-read', 'clipboard-write',
                                                                         'clipboard-sanitized-write']);
});
after(async () => {
  await browser?.close();
  await server?.stop();
});

async function openBox(viewport) {
  const { page, seen } = await newTab(browser, viewport);
  const outcome = await openRun(page, server.url);
  assert.ok(outcome.box, `no box: ${JSON.stringify(outcome)}`);
  assert.equal(outcome.box.title, 'Benchgmark-Ergebnis');
  assert.equal(outcome.box.lines.length, 1);
  assert.match(outcome.box.lines[0], resultLine);
  return { page, seen, box: outcome.box };
}

// Where OK is, in CSS pixels of the viewport.
function okButton(page) {
  return page.evaluate(() => {
    const r = document.querySelector('dialog[open] .box-button').getBoundingClientRect();
    return { x: r.x, y: r.y, width: r.width, height: r.height };
  });
}

async function press(page, keys) {
  for (const key of keys) await page.keyboard.down(key);
  for (const key of [...keys].reverse()) await page.keyboard.up(key);
}

const dismissals = [
  { name: 'Enter', act: page => press(page, ['Enter']) },
  { name: 'keypad Enter', act: page => press(page, ['NumpadEnter']) },
  { name: 'Space', act: page => press(page, ['Space']) },
  { name: 'Escape', act: page => press(page, ['Escape']) },
  { name: 'a click on OK', act: async page => {
    const b = await okButton(page);
    await page.mouse.click(b.x + b.width / 2, b.y + b.height / 2);
  } },
];

for (const d of dismissals) {
  test(`${d.name} dismisses the box, and the page says the run is over`, async () => {
    const { page, seen } = await openBox();
    await d.act(page);
    assert.equal(await pageLine(page), 'The run is over.');
    assert.equal(await page.$('dialog'), null);
    assert.deepEqual(seen.errors, []);
    await page.close();
  });
}

test('other keys, Ctrl+C and clicks that are not a click on OK leave the box up', async () => {
  const { page } = await openBox();
  const b = await okButton(page);
  const others = [
    ['KeyA', page => press(page, ['KeyA'])],
    ['Tab', page => press(page, ['Tab'])],
    ['Shift', page => press(page, ['ShiftLeft'])],
    ['F1', page => press(page, ['F1'])],
    ['Ctrl+C', page => press(page, ['ControlLeft', 'KeyC'])],
    ['Ctrl+Enter released after Enter', page => press(page, ['ControlLeft'])],
    ['a click beside OK', page => page.mouse.click(b.x - 20, b.y + b.height / 2)],
    ['a press on OK released beside it', async page => {
      await page.mouse.move(b.x + b.width / 2, b.y + b.height / 2);
      await page.mouse.down();
      await page.mouse.move(b.x - 20, b.y + b.height / 2, { steps: 3 });
      await page.mouse.up();
    }],
  ];
  for (const [name, act] of others) {
    await act(page);
    assert.ok(await boxIsUp(page), `${name} dismissed the box`);
  }
  await press(page, ['Enter']);
  assert.equal(await pageLine(page), 'The run is over.');
  await page.close();
});

for (const keys of [['ControlLeft', 'KeyC'], ['ControlLeft', 'Insert']]) {
  test(`${keys.join('+')} puts the box on the clipboard as Windows copies it`, async () => {
    const { page, box } = await openBox();
    await page.evaluate(() => navigator.clipboard.writeText('before'));
    await press(page, keys);
    const copied = await page.evaluate(() => navigator.clipboard.readText());
    assert.equal(copied, copyText('Benchgmark-Ergebnis', box.lines));
    assert.ok(await boxIsUp(page), 'copying does not dismiss the box');
    await page.close();
  });
}

// The shared layout's lengths at 96 dpi: OK is 88 x 26 with 11 around it in
// the band, the text 24 in from the left; at twice the density they are the
// same CSS pixels, twice the device pixels.
for (const scale of [1, 2]) {
  test(`the box is laid out from the shared box model at devicePixelRatio ${scale}`, async () => {
    const { page } = await openBox({ width: 1280, height: 1024, scale });
    const got = await page.evaluate(() => {
      const rect = selector => document.querySelector(`dialog[open] ${selector}`).getBoundingClientRect();
      const [client, button, band, line] = ['.box-client', '.box-button', '.box-band', '.box-line'].map(rect);
      return { ratio: window.devicePixelRatio, button: [button.width, button.height],
               right: client.right - button.right, bottom: client.bottom - button.bottom,
               band: band.height, textX: line.left - client.left };
    });
    assert.equal(got.ratio, scale);
    const near = (a, b) => Math.abs(a - b) <= 0.5 / scale;
    assert.ok(near(got.button[0], 88) && near(got.button[1], 26), `OK is ${got.button}`);
    assert.ok(near(got.right, 11) && near(got.bottom, 11), `OK is ${got.right}, ${got.bottom} from the corner`);
    assert.ok(near(got.band, 26 + 2 * 11), `the band is ${got.band} high`);
    assert.ok(near(got.textX, 24), `the text starts ${got.textX} in`);
    await page.close();
  });
}

// Keys and clicks made while the frames run: the browser holds them until
// the frames are done, then hands them to the page, where the box is up by
// then. They are not the box's, and the canvas is as undisturbed. The run
// is held still at a frame (near its start, as a machine a hundred times
// faster would leave it, and near its end), the keys and clicks go
// out, and the run goes on: their acknowledgements come only once the page
// handles them, after the frames. The page's long tasks tell afterwards that
// they came during the frames.
async function inputDuringFrames(page, frame) {
  const hold = await holdAtFrame(page, frame);
  const loaded = page.goto(server.url, { waitUntil: 'domcontentloaded', timeout: runLimitMs });
  assert.equal(Number(await hold.held), hold.boxes);
  const sent = ['Enter', 'Space', 'Escape', 'NumpadEnter'].map(key => page.keyboard.press(key));
  sent.push(page.mouse.click(640, 540), page.mouse.click(700, 530));
  hold.release();
  await Promise.all([loaded, ...sent]);
  assert.ok((await waitForOutcome(page)).box, 'no box after the frames');
  assert.ok(await boxIsUp(page), 'input from before the box dismissed it');
  const frames = await framesTask(page);
  return frames ? frames.input.length : 0;
}

for (const frame of [10, 49_990]) {
  test(`keys and clicks while the frames stand at frame ${frame} neither change the boxes nor dismiss the result box`,
       async () => {
    const { page, seen } = await newTab(browser);
    assert.ok(await inputDuringFrames(page, frame) > 0, 'the page was given no input during the frames');
    const image = await canvasImage(page);
    const { wrong, first } = comparePixels(image.rgba, await referenceImage(1000, 700), 1000);
    assert.equal(wrong, 0, `first difference at ${first}`);
    await press(page, ['Space']);
    assert.equal(await pageLine(page), 'The run is over.');
    assert.deepEqual(seen.errors, []);
    await page.close();
  });
}
