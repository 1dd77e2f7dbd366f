// boxbench report's page in Debian's Chromium and Firefox ESR, headless:
// its content policy holds (its script runs, a changed one does not), the
// table sorts and filters, a row opens its runs, two rows picked show the
// conditions that differ and compare's ratio, the matrix's column of
// reference changes its ratios; and a page of 10,000 records works in
// Chromium, its load, sort and filter times printed. The records: real
// runs on an Xvfb of the test's own and in memory, and copies with rates, dates and machines
// changed. Run by CTest (tests/CMakeLists.txt), which names the binary.
import assert from 'node:assert/strict';
import { execFile, spawn } from 'node:child_process';
import { once } from 'node:events';
import { mkdir, mkdtemp, readFile, rm, stat, writeFile } from 'node:fs/promises';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { pathToFileURL } from 'node:url';
import { after, before, describe, test } from 'node:test';
import { launchChromium, launchFirefox, newTab, repo } from '../web/support.mjs';

const binary = process.env.BOXBENCH_BINARY ?? resolve(repo, 'build/boxbench');

// A program's outcome, within `seconds`.
function run(argv, seconds = 120, env = process.env) {
  return new Promise(done => {
    execFile(argv[0], argv.slice(1), { timeout: seconds * 1000, killSignal: 'SIGKILL', maxBuffer: 1 << 26, env },
             (error, stdout, stderr) => done({ code: error ? (error.code ?? error.signal) : 0, stdout, stderr }));
  });
}

// An Xvfb of its own, on the display it chose itself (-displayfd: no
// race with the other tests' servers for a number), for `body`.
async function onXvfb(body) {
  const server = spawn('Xvfb', ['-displayfd', '3', '-screen', '0', '1280x1024x24', '-nolisten', 'tcp'],
                       { stdio: ['ignore', 'ignore', 'ignore', 'pipe'] });
  try {
    let text = '';
    const timer = setTimeout(() => server.kill('SIGKILL'), 30_000);
    for await (const chunk of server.stdio[3]) {
      text += chunk;
      if (text.includes('\n')) break;
    }
    clearTimeout(timer);
    assert.match(text, /^[0-9]+\n/, 'Xvfb named no display within 30 s');
    return await body({ ...process.env, DISPLAY: ':' + text.trim(), WAYLAND_DISPLAY: '' });
  } finally {
    server.kill('SIGTERM');
    if (server.exitCode === null && server.signalCode === null) await once(server, 'exit');
  }
}

let dir, records = {}, compareRatios;
const pages = {};

async function writeRecord(path, record) {
  await mkdir(join(path, '..'), { recursive: true });
  await writeFile(path, JSON.stringify(record));
}

// Every rate `factor` times its own: the ticks' and the nanoseconds' (which
// the readers take). A run whose rate a test sets instead loses its
// nanoseconds (elapsed_ns: undefined is left out of the JSON).
function scaled(record, factor) {
  const r = structuredClone(record);
  for (const run of r.runs) {
    if (run.rate !== null) run.rate *= factor;
    if (Number.isInteger(run.elapsed_ns)) run.elapsed_ns = Math.round(run.elapsed_ns / factor);
  }
  for (const k of ['median', 'lowest', 'highest']) if (r.summary[k] !== null) r.summary[k] *= factor;
  if (r.summary.interval) for (const k of ['low', 'high']) r.summary.interval[k] *= factor;
  return r;
}

async function report(inputs, page, extra = []) {
  const outcome = await run([binary, 'report', ...inputs, '--html', page, ...extra]);
  assert.equal(outcome.code, 0, outcome.stderr);
  return pathToFileURL(page).href;
}

before(async () => {
  dir = await mkdtemp(join(tmpdir(), 'boxbench-report-page-'));
  const x11 = join(dir, 'real-x11.json'), memory = join(dir, 'real-memory.json');
  const made = await Promise.all([
    onXvfb(env => run([binary, '--window-system', 'x11', '--print', '--runs', '6', '--json', x11], 300, env)),
    run([binary, '--window-system', 'memory', '--print', '--runs', '6', '--json', memory]),
  ]);
  for (const m of made) assert.equal(m.code, 0, m.stderr);
  const base = { x11: JSON.parse(await readFile(x11, 'utf8')), memory: JSON.parse(await readFile(memory, 'utf8')) };

  // The small page: two days on X11, two machines in memory, one of them
  // with a run that stopped, and a reason that holds markup.
  const small = join(dir, 'small');
  const day2 = scaled(base.x11, 0.8);
  day2.program.commit = 'second';
  day2.conditions.time_utc = '2031-01-02T10:00:00Z';
  const other = scaled(base.memory, 1.5);
  other.conditions.machine.cpu_model = 'Other <b>CPU</b>';
  other.runs[2] = { ...other.runs[2], complete: false, stop_frame: 12, frames_drawn: 12, reason: '<b>lost</b> & gone' };
  other.summary.complete_runs = 5;
  // Forty runs of as many rates: a bootstrap whose interval shows its
  // every draw (with a few runs it lands on the same medians whatever the
  // draws). Their factors step by an irrational amount: factors of whole
  // ten-thousandths made the ratio fall on 1.0835, a rounding's edge, where
  // the page's ten digits and compare's seventeen rounded apart.
  const spread = structuredClone(base.x11);
  spread.runs = Array.from({ length: 40 }, (_, k) => ({ ...base.x11.runs[0], elapsed_ns: undefined,
    rate: base.x11.summary.median * (0.8 + 0.4 * ((k * 7) % 40) / 40 + k * Math.SQRT2 / 1e4) }));
  const rates = spread.runs.map(r => r.rate).sort((a, b) => a - b);
  Object.assign(spread.summary, { runs: 40, complete_runs: 40, median: (rates[19] + rates[20]) / 2,
                                  lowest: rates[0], highest: rates[39], interval: null, interval_note: 'a test' });
  records = {
    day1: join(small, 'x11/day1.json'), day2: join(small, 'x11/day2.json'), spread: join(small, 'x11/spread.json'),
    memory: join(small, 'memory/here.json'), other: join(small, 'memory/other.json'),
  };
  await writeRecord(records.spread, spread);
  await writeRecord(records.day1, base.x11);
  await writeRecord(records.day2, day2);
  await writeRecord(records.memory, base.memory);
  await writeRecord(records.other, other);
  pages.small = await report([small], join(dir, 'small.html'));
  const compared = await run([binary, 'compare', records.day1, records.day2, records.memory, records.spread]);
  compareRatios = [2, 3, 4].map(line => compared.stdout.split('\n')[line].split(/ {3,}/)[5]);
  assert.match(compareRatios[0], /^0\.800 \(/, compared.stdout);
  assert.match(compareRatios[1], /^[0-9.]+ \([0-9.]+ to [0-9.]+\)$/, compared.stdout);

  // Three days of one machine whose runs lie within a percent of their
  // medians, the second a fifth slower: a step the bootstrap marks
  // whatever the real runs' spread.
  const steps = join(dir, 'steps');
  for (const [day, factor] of [[1, 1], [2, 0.8], [3, 0.8]]) {
    const r = structuredClone(base.x11), median = base.x11.summary.median * factor;
    r.runs = r.runs.map((run, k) => ({ ...run, elapsed_ns: undefined,
                                       rate: median * [0.99, 1, 1.01, 0.995, 1.005, 1][k % 6], complete: true,
                                       frames_drawn: 50001, stop_frame: null, reason: null }));
    Object.assign(r.summary, { runs: r.runs.length, complete_runs: r.runs.length, median, lowest: median * 0.99,
                               highest: median * 1.01, interval: null, interval_note: 'a test' });
    r.conditions.time_utc = `2031-02-0${day}T10:00:00Z`;
    r.program.commit = `day${day}`;
    await writeRecord(join(steps, `day${day}.json`), r);
  }
  pages.steps = await report([steps], join(dir, 'steps.html'));

  // The page with its script changed by one character: not the script
  // the policy allows.
  const html = await readFile(join(dir, 'small.html'), 'utf8');
  const tampered = html.replace("'use strict';", "'use strict'; ");
  assert.notEqual(tampered, html);
  await writeFile(join(dir, 'tampered.html'), tampered);
  pages.tampered = pathToFileURL(join(dir, 'tampered.html')).href;

  // 10,000 records: 20 machines, X11 and memory, over a year of days.
  const many = join(dir, 'many');
  const writes = [];
  for (let i = 0; i < 10000; ++i) {
    const r = scaled(i % 2 ? base.x11 : base.memory, 1 + (i % 20) / 20);
    r.conditions.machine.cpu_model = `CPU ${i % 20}`;
    const day = new Date(Date.UTC(2030, 0, 1) + (i % 365) * 86400000).toISOString().slice(0, 10);
    r.conditions.time_utc = `${day}T${String(i % 24).padStart(2, '0')}:00:00Z`;
    r.program.commit = (i * 7919).toString(16).padStart(12, '0');
    writes.push(writeRecord(join(many, `m${i % 20}`, `r${String(i).padStart(5, '0')}.json`), r));
    if (writes.length === 500) await Promise.all(writes.splice(0));
  }
  await Promise.all(writes);
  const started = Date.now();
  pages.many = await report([many], join(dir, 'many.html'));
  console.log(`boxbench report of 10,000 records: ${Date.now() - started} ms`);
  pages.manyBytes = (await stat(join(dir, 'many.html'))).size;
});

after(async () => {
  if (dir) await rm(dir, { recursive: true, force: true });
});

// The table's rows as shown: each cell's text.
const tableRows = page => page.$$eval('#records tbody tr[data-i]', rows => rows.map(r => [...r.cells].map(c => c.textContent)));
const name = file => file;

// What a browser shows of the small page; `launch` starts it.
function pageTests(browserName, launch) {
  describe(`the page in ${browserName}`, () => {
    let browser;
    before(async () => { browser = await launch(); });
    after(async () => { await browser?.close(); });

    test('its own script runs under the content policy, a changed one does not', async () => {
      const { page, seen } = await newTab(browser);
      await page.goto(pages.small);
      assert.equal(await page.$eval('#filters', f => f.hidden), false, 'the script showed the filters');
      assert.equal(await page.$$eval('#records input[type=checkbox]', boxes => boxes.length), 5);
      assert.deepEqual(seen.errors, []);
      assert.deepEqual(seen.console.filter(line => /Content.Security|CSP|blocked|Refused/i.test(line)), []);
      await page.close();

      const changed = await newTab(browser);
      await changed.page.goto(pages.tampered);
      assert.equal(await changed.page.$eval('#filters', f => f.hidden), true, 'a changed script ran');
      assert.equal(await changed.page.$$eval('#records tbody tr', rows => rows.length), 5, 'the table is there');
      await changed.page.close();
    });

    test('the table sorts by a heading and back', async () => {
      const { page } = await newTab(browser);
      await page.goto(pages.small);
      await page.click('th[data-sort=median] button');
      const medians = (await tableRows(page)).map(cells => Number(cells[2]));
      assert.deepEqual(medians, [...medians].sort((a, b) => a - b));
      assert.notDeepEqual(medians, [...medians].reverse());
      await page.click('th[data-sort=median] button');
      assert.deepEqual((await tableRows(page)).map(cells => Number(cells[2])), [...medians].reverse());
      assert.equal(await page.$eval('th[data-sort=median]', th => th.getAttribute('aria-sort')), 'descending');
      await page.click('th[data-sort=file] button');
      assert.deepEqual((await tableRows(page)).map(cells => cells[1]),
                       [records.memory, records.other, records.day1, records.day2, records.spread].map(name));
      await page.close();
    });

    test('the filters narrow the table', async () => {
      const { page } = await newTab(browser);
      await page.goto(pages.small);
      const memory = await page.$eval('select[data-key="0"]', s => [...s.options].find(o => o.text === 'memory').value);
      await page.select('select[data-key="0"]', memory);
      assert.deepEqual((await tableRows(page)).map(cells => cells[1]).sort(), [records.memory, records.other].sort());
      assert.equal(await page.$eval('#count', c => c.textContent), '2 of 5 records');
      await page.click('#complete-only');
      assert.deepEqual((await tableRows(page)).map(cells => cells[1]), [records.memory]);
      await page.click('#complete-only');
      await page.select('select[data-key="0"]', '');
      await page.$eval('#from', input => {
        input.value = '2031-01-02';
        input.dispatchEvent(new Event('change', { bubbles: true }));
      });
      assert.deepEqual((await tableRows(page)).map(cells => cells[1]), [records.day2]);
      await page.close();
    });

    test('a row opens its runs: a dot each, hollow where it stopped, and why', async () => {
      const { page } = await newTab(browser);
      await page.goto(pages.small);
      const row = `#records tbody tr[data-i="1"]`;
      assert.equal(await page.$eval(`${row} td:nth-child(2)`, td => td.textContent), records.other);
      await page.click(`${row} td:nth-child(2)`);
      const runs = await page.$eval('tr.runs', tr => ({
        dots: tr.querySelectorAll('circle.run').length, hollow: tr.querySelectorAll('circle.run.marked').length,
        stops: [...tr.querySelectorAll('li')].map(li => li.textContent), markup: tr.querySelectorAll('b').length,
      }));
      assert.deepEqual(runs, { dots: 6, hollow: 1, stops: ['run 3: stopped at frame 12: <b>lost</b> & gone'], markup: 0 });
      await page.click(`${row} td:nth-child(2)`);
      assert.equal(await page.$$eval('tr.runs', rows => rows.length), 0);
      await page.close();
    });

    test('rows picked show the conditions that differ and compare\'s ratios', async () => {
      const { page } = await newTab(browser);
      await page.goto(pages.small);
      await page.click('#records tbody tr[data-i="2"] input');
      assert.equal(await page.$eval('#picked', p => p.hidden), true, 'one row is no comparison');
      await page.click('#records tbody tr[data-i="3"] input');
      await page.click('#records tbody tr[data-i="0"] input');
      await page.click('#records tbody tr[data-i="4"] input');
      const picked = await page.$eval('#picked', p => ({
        rows: [...p.querySelectorAll('tr')].slice(1).map(tr => [...tr.cells].map(c => c.textContent)),
        differ: [...p.querySelectorAll('li')].map(li => li.textContent),
      }));
      assert.deepEqual(picked.rows.map(r => [r[0], r[2]]),
                       [[records.day1, '1.000'], [records.day2, compareRatios[0]], [records.memory, compareRatios[1]],
                        [records.spread, compareRatios[2]]]);
      const commit = JSON.parse(await readFile(records.day1, 'utf8')).program.commit;
      assert.ok(picked.differ.includes(`commit: ${commit} / second / ${commit} / ${commit}`), picked.differ.join('\n'));
      assert.ok(picked.differ.includes('window system: X11 on Xvfb / X11 on Xvfb / in memory / X11 on Xvfb'), picked.differ.join('\n'));
      assert.ok(picked.differ.some(line => line.startsWith('measured (UTC): ')), picked.differ.join('\n'));
      assert.ok(!picked.differ.some(line => line.startsWith('cpu: ')), picked.differ.join('\n'));
      await page.close();
    });

    test('the pictures: a dot a configuration and machine, the heat map recoloured; no request', async () => {
      const { page, seen } = await newTab(browser);
      const requests = [];
      page.on('request', request => requests.push(request.url()));
      await page.goto(pages.small);
      // Firefox hands itself a font of its own as a data: URL; nothing
      // else may be asked for.
      assert.deepEqual(requests.filter(url => url !== pages.small && !url.startsWith('data:')), [],
                       'the page asked for nothing');
      // Two machines: the X11 and memory records of this one, the memory
      // record of the other, whose stopped run marks it.
      const dots = await page.$$eval('#configuration-pictures figure', figures => figures.map(f => ({
        dots: f.querySelectorAll('circle.dot').length, marks: [...f.querySelectorAll('.mark')].map(m => m.textContent),
      })));
      assert.deepEqual(dots.map(f => f.dots).sort(), [1, 2]);
      assert.ok(dots.find(f => f.dots === 1).marks.some(m => m.includes('incomplete')), JSON.stringify(dots));
      const heat = () => page.$$eval('#heat-map g.cell', cells => cells.map(g => ({
        c: g.dataset.c, fill: g.querySelector('rect').getAttribute('fill'), ratio: g.querySelector('.ratio').textContent,
      })));
      const first = await heat();
      assert.ok(first.filter(cell => cell.c === '0').every(cell => cell.ratio === '1.000' && cell.fill === '#ffffff'),
                JSON.stringify(first));
      await page.select('#matrix-base', '1');
      const second = await heat();
      assert.ok(second.filter(cell => cell.c === '1').every(cell => cell.ratio === '1.000' && cell.fill === '#ffffff'),
                JSON.stringify(second));
      const moved = second.find(cell => cell.c === '0' && first.some(f => f.c === '1'));
      assert.ok(moved && moved.ratio !== '1.000' && moved.fill !== '#ffffff', JSON.stringify(second));
      assert.deepEqual(seen.errors, []);
      await page.close();
    });

    test('a history\'s chart marks and lists the steps its table marks', async () => {
      const { page, seen } = await newTab(browser);
      await page.goto(pages.steps);
      const steps = await page.evaluate(() => ({
        table: document.querySelectorAll('#histories tr.faster, #histories tr.slower').length,
        dots: document.querySelectorAll('svg.history circle.faster, svg.history circle.slower').length,
        listed: document.querySelectorAll('#history-pictures ul.steps li').length,
        bands: document.querySelectorAll('svg.history polygon.band').length,
      }));
      assert.deepEqual(steps, { table: 1, dots: 1, listed: 1, bands: 1 });
      assert.match(await page.$eval('#history-pictures ul.steps li', li => li.textContent),
                   /^2031-02-02T10:00:00Z, day2: .* slower than the record before$/);
      assert.deepEqual(seen.errors, []);
      await page.close();
    });

    test('the matrix gives its ratios to the column chosen', async () => {
      const { page } = await newTab(browser);
      await page.goto(pages.small);
      const ratios = () => page.$$eval('#matrix tbody tr', rows => rows.map(r => [...r.querySelectorAll('.ratio')].map(s => s.textContent)));
      const columns = await page.$$eval('#matrix thead th', ths => ths.slice(1).map(th => th.textContent));
      assert.deepEqual(columns, ['X11 on Xvfb', 'in memory']);
      const before = await ratios();
      const here = before.find(r => r.length === 2);
      assert.equal(here[0], '(1.000)');
      await page.select('#matrix-base', '1');
      const afterwards = await ratios();
      const changed = afterwards.find(r => r.length === 2);
      assert.equal(changed[1], '(1.000)');
      assert.notEqual(changed[0], '(1.000)');
      // Against the cells' own medians: the inverse of a ratio already
      // rounded to three decimals may round the other way.
      const medians = await page.$$eval('#matrix tbody tr', rows =>
        rows.map(r => [...r.cells].slice(1).filter(td => td.querySelector('.ratio')).map(td => Number(td.dataset.v))));
      const [first, second] = medians[afterwards.indexOf(changed)];
      assert.equal(changed[0], `(${(first / second).toFixed(3)})`);
      assert.ok(Math.abs(Number(changed[0].slice(1, -1)) * Number(here[1].slice(1, -1)) - 1) < 0.005, `${changed[0]} ${here[1]}`);
      await page.close();
    });
  });
}

pageTests('Chromium', () => launchChromium());
pageTests('Firefox ESR', () => launchFirefox());

// The scale the page is made for. Its times are printed, not judged: speed
// is the bench's to prove (bench/), and this machine runs other tests
// beside it.
describe('10,000 records in Chromium', () => {
  let browser;
  before(async () => { browser = await launchChromium(); });
  after(async () => { await browser?.close(); });

  test('the page of 10,000 records is under 10 MB, and sorts and filters all of them', async () => {
    assert.ok(pages.manyBytes < 10_000_000, `${pages.manyBytes} bytes`);
    const { page, seen } = await newTab(browser);
    const started = Date.now();
    await page.goto(pages.many, { waitUntil: 'load', timeout: 60_000 });
    const loaded = Date.now() - started;
    // Past 100 records the table is folded under the pictures and summary.
    assert.equal(await page.$eval('#records-fold', d => d.open), false);
    await page.$eval('#records-fold', d => { d.open = true; });
    // From the click to the next frame drawn.
    const timed = action => page.evaluate(async action => {
      const start = performance.now();
      new Function(action)();
      await new Promise(done => requestAnimationFrame(() => setTimeout(done, 0)));
      return performance.now() - start;
    }, action);
    const sorted = await timed("document.querySelector('th[data-sort=median] button').click()");
    const medians = (await tableRows(page)).map(cells => Number(cells[2]));
    assert.equal(medians.length, 100);
    assert.deepEqual(medians, [...medians].sort((a, b) => a - b));
    const filtered = await timed(`const s = document.querySelector('select[data-key="6"]');
      s.value = [...s.options].find(o => o.text === 'CPU 7').value;
      s.dispatchEvent(new Event('change', { bubbles: true }));`);
    assert.equal(await page.$eval('#count', c => c.textContent), '500 of 10,000 records, the first 100 shown');
    assert.ok((await tableRows(page)).every(cells => cells[6].startsWith('CPU 7 x ')));
    await page.click('#more');
    assert.equal(await page.$eval('#count', c => c.textContent), '500 of 10,000 records, the first 200 shown');
    const shown = await tableRows(page);
    assert.equal(shown.length, 200);
    assert.equal(await page.$$eval('#records tbody tr', rows => rows.filter(r => r.offsetHeight === 0).length), 0,
                 'every row shown is laid out');
    assert.deepEqual(seen.errors, []);
    console.log(`10,000 records, ${pages.manyBytes} bytes: loaded in ${loaded} ms, sorted in ${sorted.toFixed(0)} ms, ` +
                `filtered in ${filtered.toFixed(0)} ms`);
    await page.close();
  });
});
