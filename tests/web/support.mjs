// What the web tests share: Debian's browsers started headless through
// puppeteer-core, `make serve`, the reference image, and a look at the page
// as a person has it (the canvas, the box, the line on the page). Every
// wait has a limit that says what ran out.
import { spawn } from 'node:child_process';
import { createServer } from 'node:http';
import { once } from 'node:events';
import { readFileSync } from 'node:fs';
import { mkdtemp, rm, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import puppeteer from 'puppeteer-core';

export const repo = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const build = process.env.BOXBENCH_WEB_BUILD ?? resolve(repo, 'build-web');
export const singleFile = pathToFileURL(resolve(build, 'boxbench.html')).href;

// A run of 50,001 frames on a busy machine, and the start of a browser.
export const runLimitMs = 120_000;
const launchLimitMs = 90_000;

export const chromiumBinary = '/usr/bin/chromium';
export const firefoxBinary = '/usr/bin/firefox-esr';

// Chromium's own headless mode, a whole browser with tabs: a tab behind
// another is hidden, as on a desktop. As root it runs without its sandbox.
export function launchChromium(extraArgs = []) {
  return puppeteer.launch({
    executablePath: chromiumBinary, headless: true, defaultViewport: null, timeout: launchLimitMs,
    protocolTimeout: runLimitMs, args: ['--no-sandbox', '--no-first-run', '--disable-gpu', ...extraArgs],
  });
}

// Firefox ESR through WebDriver BiDi, the protocol it speaks itself.
export function launchFirefox() {
  return puppeteer.launch({
    browser: 'firefox', executablePath: firefoxBinary, headless: true, defaultViewport: null,
    timeout: launchLimitMs, protocolTimeout: runLimitMs,
  });
}

// Before the page's own scripts: keeps every canvas the page makes, with
// where it was and when it came, so the test can read it after the run
// has removed it; notes when the box came, the time of every key and
// button event the page was given, and the page's long tasks: a message
// passed back and forth runs between any two tasks of the page, so a gap
// of more than 50 ms between two of its turns is one task, shown or
// hidden (the browser holds back no messages from a hidden page). It
// stops once the box has been up a moment. A gap of 2 ms or more counts:
// the frames may last only a few milliseconds on a fast machine, and the
// longest gap between the canvas and the box is theirs.
function watchPage() {
  window.__canvases = [];
  window.__input = [];
  window.__longTasks = [];
  const channel = new MessageChannel();
  let last = performance.now();
  channel.port1.onmessage = () => {
    const now = performance.now();
    if (now - last >= 2) window.__longTasks.push({ start: last, duration: now - last });
    last = now;
    if (!window.__boxAt || now - window.__boxAt < 100) channel.port2.postMessage(0);
  };
  channel.port2.postMessage(0);
  new MutationObserver(records => {
    for (const record of records)
      for (const node of record.addedNodes)
        if (node.tagName === 'CANVAS') {
          const r = node.getBoundingClientRect();
          window.__canvases.push({ canvas: node, left: r.left, top: r.top, width: r.width, height: r.height,
                                   title: document.title, at: performance.now(),
                                   visibility: document.visibilityState });
        } else if (node.tagName === 'DIALOG') {
          window.__boxes = (window.__boxes ?? 0) + 1;
          window.__boxAt = performance.now();
          window.__boxVisibility = document.visibilityState;
        }
  }).observe(document, { childList: true, subtree: true });
  for (const type of ['keydown', 'mousedown'])
    window.addEventListener(type, event => window.__input.push(event.timeStamp), true);
}

// A new tab of `browser` at `width` x `height` CSS pixels, watched; the
// page's errors and console lines are collected.
export async function newTab(browser, { width = 1280, height = 1024, scale = 1 } = {}) {
  const page = await browser.newPage();
  const seen = { errors: [], console: [] };
  page.on('pageerror', error => seen.errors.push(String(error.message ?? error)));
  page.on('console', message => seen.console.push(message.text()));
  await page.setViewport({ width, height, deviceScaleFactor: scale });
  await page.evaluateOnNewDocument(watchPage);
  return { page, seen };
}

// Opens `url` and waits until the run has an outcome a person sees: the
// box, or a line on the page. Returns which.
export async function openRun(page, url) {
  await page.goto(url, { timeout: runLimitMs });
  return waitForOutcome(page);
}

export async function waitForOutcome(page) {
  await page.waitForFunction(
    () => document.querySelector('dialog[open]') || document.getElementById('status')?.textContent,
    { timeout: runLimitMs, polling: 100 });
  return page.evaluate(() => {
    const dialog = document.querySelector('dialog[open]');
    return dialog ? { box: { title: dialog.querySelector('.box-title').textContent,
                             lines: [...dialog.querySelectorAll('.box-line')].map(l => l.textContent) } }
                  : { line: document.getElementById('status').textContent };
  });
}

// The frames' task: the longest of the page's long tasks from the one in
// which the canvas came to the one in which the box came, as { start,
// duration } in the page's clock; with the times of the input the page was
// given in it.
export function framesTask(page) {
  return page.evaluate(() => {
    const tasks = window.__longTasks.filter(t => t.start + t.duration >= window.__canvases[0].at &&
                                                 t.start < window.__boxAt);
    const frames = tasks.sort((a, b) => b.duration - a.duration)[0];
    return frames && { ...frames,
                       input: window.__input.filter(t => t > frames.start && t < frames.start + frames.duration) };
  });
}

// Whether the box is still up, once whatever input was sent has been handled.
export function boxIsUp(page) {
  return page.evaluate(() => new Promise(resolve => setTimeout(
    () => resolve(document.querySelector('dialog[open]') !== null), 0)));
}

// The line the page shows once the box is gone, waited for.
export async function pageLine(page) {
  await page.waitForFunction(() => document.getElementById('status')?.textContent, { timeout: 10_000 });
  return page.evaluate(() => document.getElementById('status').textContent);
}

// The record the page offers once the run is over, waited for: the text
// behind its download link.
export async function offeredRecord(page) {
  await page.waitForFunction(() => document.getElementById('record')?.hidden === false, { timeout: 10_000 });
  return page.evaluate(() => fetch(document.getElementById('download-record').href).then(r => r.text()));
}

// Runs tests/support/validate-record on `text`, written to a file of its
// own; the validator's complaints, or '' for a valid record.
export async function recordProblems(text) {
  const dir = await mkdtemp(join(tmpdir(), 'boxbench-record-'));
  try {
    const file = join(dir, 'record.json');
    await writeFile(file, text);
    const child = spawn(resolve(repo, 'tests/support/validate-record'), [file], { stdio: ['ignore', 'pipe', 'pipe'] });
    let output = '';
    for (const stream of [child.stdout, child.stderr]) stream.on('data', chunk => { output += chunk; });
    const timer = setTimeout(() => child.kill('SIGKILL'), 60_000);
    const [code, signal] = await once(child, 'close');
    clearTimeout(timer);
    if (signal) return `validate-record did not end within 60 s`;
    return code === 0 ? '' : output || `validate-record exited with ${code}`;
  } finally {
    await rm(dir, { recursive: true, force: true });
  }
}

// The first canvas the page made: its place and size when it came, and its
// pixels now, RGBA, top row first.
export async function canvasImage(page) {
  const seen = await page.evaluate(() => {
    const w = window.__canvases[0];
    if (!w) return null;
    const { width, height } = w.canvas;
    const bytes = w.canvas.getContext('2d').getImageData(0, 0, width, height).data;
    let text = '';
    for (let i = 0; i < bytes.length; i += 0x8000) text += String.fromCharCode(...bytes.subarray(i, i + 0x8000));
    return { left: w.left, top: w.top, cssWidth: w.width, cssHeight: w.height, width, height, title: w.title,
             rgba: btoa(text), count: window.__canvases.length };
  });
  if (seen) seen.rgba = Buffer.from(seen.rgba, 'base64');
  return seen;
}

// The reference image of the run's boxes at width x height, from the
// native program of tests/web/reference.cpp.
export async function referenceImage(width, height) {
  const child = spawn(resolve(build, 'reference'), [String(width), String(height)],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  const chunks = [];
  child.stdout.on('data', chunk => chunks.push(chunk));
  const timer = setTimeout(() => child.kill('SIGKILL'), 60_000);
  const [code] = await once(child, 'close');
  clearTimeout(timer);
  if (code !== 0) throw new Error(`reference ${width} ${height} exited with ${code}`);
  return Buffer.concat(chunks);
}

// How many boxes the page draws in frames 0 to `frame`.
async function boxesDrawnBy(frame) {
  const child = spawn(resolve(build, 'reference'), ['--drawn-by', String(frame)],
                      { stdio: ['ignore', 'pipe', 'inherit'] });
  let output = '';
  child.stdout.on('data', chunk => { output += chunk; });
  const timer = setTimeout(() => child.kill('SIGKILL'), 60_000);
  const [code] = await once(child, 'close');
  clearTimeout(timer);
  if (code !== 0) throw new Error(`reference --drawn-by ${frame} exited with ${code}`);
  return Number(output);
}

// How many pixels differ, and where the first one is.
export function comparePixels(got, want, width) {
  let wrong = 0, first = null;
  for (let i = 0; i < want.length; i += 4) {
    if (got[i] !== want[i] || got[i + 1] !== want[i + 1] || got[i + 2] !== want[i + 2] || got[i + 3] !== want[i + 3]) {
      if (!first) {
        const p = i / 4;
        first = `(${p % width}, ${Math.floor(p / width)}): got ${[...got.subarray(i, i + 4)]}, ` +
                `want ${[...want.subarray(i, i + 4)]}`;
      }
      ++wrong;
    }
  }
  return { wrong, first };
}

// The box's text as every backend copies it, Windows' layout.
export function copyText(title, lines) {
  const rule = '---------------------------\n';
  return rule + title + '\n' + rule + lines.map(l => l + '\n').join('') + rule + 'OK\n' + rule;
}
export const resultLine = /^avg-FPS = {2}[0-9]+\.[0-9] FPS$/;

// `make serve` in its own process group, until it has printed its address.
// It ends by itself after `seconds`, should the test be killed first.
export async function startServer(seconds = 300) {
  const child = spawn('make', ['--no-print-directory', '-s', 'serve', `WEB_BUILD=${build}`,
                               `SERVE_SECONDS=${seconds}`],
                      { cwd: repo, detached: true, stdio: ['ignore', 'pipe', 'pipe'] });
  let output = '';
  for (const stream of [child.stdout, child.stderr]) {
    stream.setEncoding('utf8');
    stream.on('data', text => { output += text; });
  }
  const exited = once(child, 'exit');
  const deadline = Date.now() + 300_000;
  while (!/http:\/\/127\.0\.0\.1:\d+\//.test(output)) {
    if (child.exitCode !== null) throw new Error(`make serve ended before serving:\n${output}`);
    if (Date.now() > deadline) {
      process.kill(-child.pid, 'SIGKILL');
      throw new Error(`make serve printed no address in 300 s:\n${output}`);
    }
    await new Promise(r => setTimeout(r, 100));
  }
  return {
    url: output.match(/http:\/\/127\.0\.0\.1:\d+\//)[0],
    output: () => output,
    exited,
    // Ctrl+C as a terminal sends it, to the whole group (make, the time
    // limit, the server); KILL if it is still there 15 s later.
    async stop() {
      if (child.exitCode !== null || child.signalCode !== null) return;
      process.kill(-child.pid, 'SIGINT');
      const timer = setTimeout(() => { try { process.kill(-child.pid, 'SIGKILL'); } catch {} }, 15_000);
      await exited;
      clearTimeout(timer);
    },
  };
}

// Holds the run's frames still at frame `frame` (counted from 0), for a
// test that acts while the frames run, whatever the machine's speed. A breakpoint
// through the DevTools protocol in the JavaScript every box calls stops the
// page at its first box;
// there the test's own wrapper goes round the context's fillRect, and the
// page goes on. At that frame's box (an empty box is no call: the
// reference program counts the calls up to it) the wrapper asks a server of the test's
// for a go-ahead, synchronously: the page's one thread waits inside the
// frames as it would inside a long frame, taking input as a busy page does
// (a page stopped in the debugger would drop it). `held` comes once the
// page waits there, `release()` lets the frames go on. Chromium only; set it
// before the page loads. `file`: the page's file that holds the script, the
// served index.html's boxbench.js or the single boxbench.html.
export async function holdAtFrame(page, frame, file = 'boxbench.js') {
  const n = await boxesDrawnBy(frame);
  let answer, arrived;
  const request = new Promise(resolve => { arrived = resolve; });
  const hold = createServer((incoming, response) => {
    response.setHeader('Access-Control-Allow-Origin', '*');
    answer = () => response.end('go');
    arrived(new URL(incoming.url, 'http://hold').searchParams.get('drawn'));
  });
  hold.listen(0, '127.0.0.1');
  await once(hold, 'listening');
  // A test that fails before it lets the page go must still end.
  hold.unref();
  const goAhead = `http://127.0.0.1:${hold.address().port}/`;

  const script = readFileSync(resolve(build, file), 'utf8');
  const body = script.indexOf('{', script.indexOf('function web_fill_box(')) + 1;
  const before = script.slice(0, body).split('\n');
  const session = await page.createCDPSession();
  await session.send('Debugger.enable');
  const first = new Promise(resolve => session.once('Debugger.paused', resolve));
  const { breakpointId } = await session.send('Debugger.setBreakpointByUrl', {
    urlRegex: `${file.replace('.', '\\.')}$`, lineNumber: before.length - 1, columnNumber: before.at(-1).length,
  });
  const wrap = `(() => {
    const context = Module.windows[number].context, fill = context.fillRect;
    let drawn = 0;
    context.fillRect = function (...box) {
      if (++drawn === ${n}) {
        const request = new XMLHttpRequest();
        request.open('GET', '${goAhead}?drawn=' + drawn, false);
        request.send();
      }
      return fill.apply(this, box);
    };
  })()`;
  first.then(async ({ callFrames }) => {
    await session.send('Debugger.removeBreakpoint', { breakpointId });
    await session.send('Debugger.evaluateOnCallFrame', { callFrameId: callFrames[0].callFrameId, expression: wrap });
    await session.send('Debugger.resume');
    await session.detach();
  }).catch(() => {});  // the page went first: `held` says what ran out
  let timer;
  const limit = new Promise((_, reject) => {
    timer = setTimeout(() => reject(new Error(`the frames did not reach frame ${frame} within ${runLimitMs} ms`)),
                       runLimitMs);
  });
  return {
    // The number of boxes drawn once the page waits, and the number it
    // should be.
    boxes: n,
    held: Promise.race([request, limit]).finally(() => clearTimeout(timer)),
    release() {
      answer?.();
      hold.close();
    },
  };
}
