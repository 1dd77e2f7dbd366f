// The bench's floor page (bench/web/floor.html) against boxbench's page, in
// one Chromium: each page's canvas calls, logged from before its scripts
// run, must be the same calls with the same arguments in the same order, so
// that the bench's ratio of the two rates is one of two clients of the same
// calls.
import assert from 'node:assert/strict';
import { resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { pathToFileURL } from 'node:url';
import { launchChromium, newTab, openRun, repo, resultLine, singleFile } from './support.mjs';

const floorPage = pathToFileURL(resolve(repo, 'bench/web/floor.html')).href;

let browser;
before(async () => {
  browser = await launchChromium();
});
after(async () => {
  await browser?.close();
});

// Before the page's scripts: every colour set and box filled on a 2D
// context, in order.
function logCanvasCalls() {
  window.__calls = [];
  const proto = CanvasRenderingContext2D.prototype;
  const fillStyle = Object.getOwnPropertyDescriptor(proto, 'fillStyle');
  Object.defineProperty(proto, 'fillStyle', {
    get() { return fillStyle.get.call(this); },
    set(value) { window.__calls.push(`fillStyle ${value}`); fillStyle.set.call(this, value); },
  });
  const fillRect = proto.fillRect;
  proto.fillRect = function(...box) {
    window.__calls.push(`fillRect ${box.join(' ')}`);
    return fillRect.apply(this, box);
  };
}

async function callsOf(url, ended) {
  const { page, seen } = await newTab(browser);
  await page.evaluateOnNewDocument(logCanvasCalls);
  await ended(page, url);
  const calls = await page.evaluate(() => window.__calls);
  assert.deepEqual(seen.errors, []);
  await page.close();
  return calls;
}

test('the floor page makes boxbench\'s canvas calls, call for call', async () => {
  const program = await callsOf(singleFile, async (page, url) => {
    const outcome = await openRun(page, url);
    assert.match(outcome.box?.lines[0] ?? '', resultLine, JSON.stringify(outcome));
  });
  const floor = await callsOf(floorPage, async (page, url) => {
    await page.goto(url);
    await page.waitForFunction(() => document.getElementById('result').textContent, { polling: 100 });
    assert.match(await page.$eval('#result', e => e.textContent), resultLine);
  });
  // The window's background, then a colour and a box for every box the run
  // draws.
  assert.deepEqual(program.slice(0, 2), ['fillStyle #f0f0f0', 'fillRect 0 0 1000 700']);
  assert.ok(program.length > 90000, `${program.length} calls`);
  assert.equal(floor.length, program.length);
  const first = floor.findIndex((call, i) => call !== program[i]);
  assert.equal(first, -1, `first difference at call ${first}: ${floor[first]} against ${program[first]}`);
});
