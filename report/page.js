// The report page's script (report/page.cpp inlines it, allowed by its
// hash): it sorts and filters the table, opens a row's runs, sets rows
// picked side by side as boxbench compare does, and changes the matrix's
// column of reference. It renders from the data block and the table's own
// rows; without it the page is the same, unsorted and all shown.
'use strict';
(() => {
  const data = JSON.parse(document.getElementById('report-data').textContent);
  const S = data.strings, R = data.records;
  // The places in a record's array (page.cpp, record_data).
  const MEDIAN = 0, COMPLETE = 1, RUNS = 2, TIME = 3, CONFIGURATION = 4, MACHINE = 5, KEYS = 6, CONDITIONS = 7,
        RATES = 8, STOPS = 9, WARNINGS = 10, LOW = 11, HIGH = 12, SHARE = 13;
  // Rows rendered at once, and again at each "show more": each row put in
  // the table is laid out anew, some 0.3 ms a row in Chromium, and a sort
  // or a filter should take well under 200 ms.
  const AT_ONCE = 100;

  const table = document.getElementById('records'), body = table.tBodies[0];
  const rows = [];
  for (const tr of body.rows) rows[+tr.dataset.i] = tr;
  const names = rows.map(tr => tr.cells[1].textContent);
  const columns = table.tHead.rows[0].cells.length;
  let order = R.map((_, i) => i), sortedBy = null, descending = false, limit = AT_ONCE;
  const opened = new Set(), picked = [];

  const rate = v => v === null ? 'none' : Math.fround(v).toFixed(1);
  const ratio = v => v.toFixed(3);
  const el = (tag, attributes = {}, text) => {
    const e = document.createElement(tag);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    if (text !== undefined) e.textContent = text;
    return e;
  };
  const svg = (tag, attributes = {}) => {
    const e = document.createElementNS('http://www.w3.org/2000/svg', tag);
    for (const [k, v] of Object.entries(attributes)) e.setAttribute(k, v);
    return e;
  };

  // The order of each heading: numbers low to high with nothing last, text
  // as the bytes sort, so every browser sorts alike.
  const sortKeys = {
    file: i => names[i],
    median: i => R[i][MEDIAN],
    interval: i => R[i][LOW] === null ? null : (R[i][HIGH] - R[i][LOW]) / R[i][MEDIAN],
    runs: i => R[i][COMPLETE] / R[i][RUNS],
    configuration: i => S[R[i][CONFIGURATION]],
    machine: i => S[R[i][MACHINE]],
    time: i => R[i][TIME],
    warnings: i => R[i][WARNINGS],
    share: i => R[i][SHARE],
  };
  // Each heading's rising order, worked out once: the falling one is it
  // reversed, the records with nothing still last.
  const rising = new Map();
  function risingOrder(name) {
    if (rising.has(name)) return rising.get(name);
    const key = sortKeys[name], values = R.map((_, i) => key(i));
    const known = [], none = [];
    R.forEach((_, i) => (values[i] === null ? none : known).push(i));
    known.sort((a, b) => values[a] < values[b] ? -1 : values[a] > values[b] ? 1 : a - b);
    const both = { known, none };
    rising.set(name, both);
    return both;
  }
  function sortBy(name) {
    descending = sortedBy === name ? !descending : false;
    sortedBy = name;
    const { known, none } = risingOrder(name);
    order = (descending ? [...known].reverse() : known).concat(none);
    for (const th of table.tHead.rows[0].cells)
      if (th.dataset.sort) th.setAttribute('aria-sort', th.dataset.sort === name ? (descending ? 'descending' : 'ascending') : 'none');
    render();
  }

  // The filters: each key's choice, the dates, complete runs only.
  const form = document.getElementById('filters');
  const selects = [...form.querySelectorAll('select')];
  const from = document.getElementById('from'), to = document.getElementById('to');
  const completeOnly = document.getElementById('complete-only');
  function matcher() {
    const wanted = selects.filter(s => s.value !== '').map(s => [+s.dataset.key, +s.value]);
    const first = from.value, last = to.value, complete = completeOnly.checked;
    return i => {
      const r = R[i];
      for (const [k, v] of wanted) if (r[KEYS][k] !== v) return false;
      const day = r[TIME].slice(0, 10);
      if (first && day < first) return false;
      if (last && day > last) return false;
      return !complete || r[COMPLETE] === r[RUNS];
    };
  }

  function render() {
    const matches = matcher();
    const list = order.filter(matches);
    const shown = list.slice(0, limit);
    const fragment = document.createDocumentFragment();
    for (const i of shown) {
      fragment.appendChild(withBox(i));
      if (opened.has(i)) fragment.appendChild(runsRow(i));
    }
    body.replaceChildren(fragment);
    const count = document.getElementById('count');
    count.textContent = `${list.length.toLocaleString('en')} of ${R.length.toLocaleString('en')} records` +
      (shown.length < list.length ? `, the first ${shown.length.toLocaleString('en')} shown` : '');
    const more = document.getElementById('more');
    more.hidden = shown.length === list.length;
  }

  // A record's runs: dots on one axis from 0, hollow where the run was not
  // complete, the median a bar, its interval a band; then each stop.
  const runsRows = new Map();
  function runsRow(i) {
    if (runsRows.has(i)) return runsRows.get(i);
    const r = R[i], stops = new Map(r[STOPS]);
    const tr = el('tr', { class: 'runs', 'data-runs-of': i }), td = el('td', { colspan: columns });
    tr.appendChild(td);
    if (r[RATES] === 0) {
      td.appendChild(el('p', {}, 'The runs are left out of this page (too many runs).'));
    } else {
      const rates = r[RATES], top = Math.max(1, ...rates.filter(v => v !== null), r[HIGH] ?? 0);
      const width = 600, left = 10, plot = 560, x = v => (left + plot * v / top).toFixed(1);
      const chart = svg('svg', { width, height: 46, viewBox: `0 0 ${width} 46`, role: 'img',
                                 'aria-label': 'the runs of ' + names[i] });
      chart.appendChild(svg('line', { class: 'grid', x1: left, x2: left + plot, y1: 34, y2: 34 }));
      for (const [v, anchor] of [[0, 'start'], [top, 'end']]) {
        const t = svg('text', { class: 'tick', x: x(v), y: 45, 'text-anchor': anchor });
        t.textContent = rate(v);
        chart.appendChild(t);
      }
      if (r[LOW] !== null)
        chart.appendChild(svg('rect', { class: 'interval', x: x(r[LOW]), y: 10, height: 16,
                                        width: Math.max(1, x(r[HIGH]) - x(r[LOW])).toFixed(1) }));
      if (r[MEDIAN] !== null)
        chart.appendChild(svg('line', { class: 'median', x1: x(r[MEDIAN]), x2: x(r[MEDIAN]), y1: 6, y2: 30 }));
      rates.forEach((v, run) => {
        if (v === null) return;
        const dot = svg('circle', { class: stops.has(run) ? 'run marked' : 'run', cx: x(v), cy: 18, r: 4 });
        const title = svg('title');
        title.textContent = `run ${run + 1}: ${rate(v)}` + (stops.has(run) ? ', not complete' : '');
        dot.appendChild(title);
        chart.appendChild(dot);
      });
      td.appendChild(chart);
    }
    const list = el('ul');
    for (const [run, stop] of r[STOPS]) list.appendChild(el('li', {}, `run ${run + 1}: ${S[stop]}`));
    if (r[STOPS].length === 0) list.appendChild(el('li', {}, `all ${r[RUNS]} runs complete`));
    td.appendChild(list);
    runsRows.set(i, tr);
    return tr;
  }

  // compare's bootstrap (compare/bootstrap.cpp), draw for draw: the same
  // engine (mt19937_64, seed 250), the same indices, medians and
  // percentiles, so that the rows picked show compare's intervals.
  const M64 = (1n << 64n) - 1n;
  function engine(seed) {
    const mt = new BigUint64Array(312);
    mt[0] = BigInt(seed);
    for (let k = 1; k < 312; ++k) mt[k] = (6364136223846793005n * (mt[k - 1] ^ (mt[k - 1] >> 62n)) + BigInt(k)) & M64;
    let at = 312;
    return () => {
      if (at >= 312) {
        for (let k = 0; k < 312; ++k) {
          const y = (mt[k] & 0xFFFFFFFF80000000n) | (mt[(k + 1) % 312] & 0x7FFFFFFFn);
          mt[k] = mt[(k + 156) % 312] ^ (y >> 1n) ^ ((y & 1n) ? 0xB5026F5AA96619E9n : 0n);
        }
        at = 0;
      }
      let y = mt[at++];
      y ^= (y >> 29n) & 0x5555555555555555n;
      y ^= (y << 17n) & 0x71D67FFFEDA60000n;
      y ^= (y << 37n) & 0xFFF7EEE000000000n;
      return y ^ (y >> 43n);
    };
  }
  const medianOf = values => {
    const s = Float64Array.from(values).sort(), n = s.length;
    return n % 2 ? s[(n - 1) / 2] : (s[n / 2 - 1] + s[n / 2]) / 2;
  };
  function ratioInterval(first, other) {
    if (first.length < 2 || other.length < 2 || Math.min(...first) <= 0) return null;
    const next = engine(250), ratios = new Float64Array(10000);
    const draw = rates => {
      const n = BigInt(rates.length);
      return medianOf(rates.map(() => rates[Number(next() % n)]));
    };
    for (let k = 0; k < ratios.length; ++k) {
      const base = draw(first);
      ratios[k] = draw(other) / base;
    }
    ratios.sort();
    const quantile = p => {
      const at = p * (ratios.length - 1), below = Math.floor(at), above = Math.min(below + 1, ratios.length - 1);
      return ratios[below] + (at - below) * (ratios[above] - ratios[below]);
    };
    return [quantile(0.025), quantile(0.975)];
  }
  const completeRates = i => {
    const r = R[i], stops = new Set(r[STOPS].map(s => s[0]));
    return r[RATES] === 0 ? [] : r[RATES].filter((v, run) => v !== null && !stops.has(run));
  };

  // The rows picked, in the order they were picked, as compare sets them.
  function showPicked() {
    const panel = document.getElementById('picked');
    panel.hidden = picked.length < 2;
    if (panel.hidden) return panel.replaceChildren();
    const head = el('tr');
    for (const h of ['record', 'median FPS', 'ratio to the first (95 %)']) head.appendChild(el('th', {}, h));
    const t = el('table', { id: 'picked-table' });
    t.appendChild(head);
    const base = picked[0], baseRates = completeRates(base);
    for (const i of picked) {
      const tr = el('tr');
      tr.appendChild(el('td', {}, names[i]));
      tr.appendChild(el('td', {}, rows[i].cells[2].textContent));
      let words;
      if (R[base][MEDIAN] === null || R[i][MEDIAN] === null || R[base][MEDIAN] <= 0) words = 'none: no median to divide';
      else if (i === base) words = '1.000';
      else {
        const interval = ratioInterval(baseRates, completeRates(i));
        words = ratio(R[i][MEDIAN] / R[base][MEDIAN]) +
          (interval ? ` (${ratio(interval[0])} to ${ratio(interval[1])})`
                    : R[i][RATES] === 0 ? ' (no interval: the runs are left out of this page)'
                                        : ' (no interval: it takes 2 complete runs in each)');
      }
      tr.appendChild(el('td', {}, words));
      t.appendChild(tr);
    }
    const differing = el('ul', { id: 'picked-conditions' });
    data.labels.forEach((label, c) => {
      const values = picked.map(i => S[R[i][CONDITIONS][c]]);
      if (values.some(v => v !== values[0])) differing.appendChild(el('li', {}, `${label}: ${values.join(' / ')}`));
    });
    if (!differing.children.length) differing.appendChild(el('li', {}, 'conditions: the same in every record'));
    panel.replaceChildren(el('h3', {}, `${picked.length} records picked`), t, differing);
  }

  // Each row shown gets its box to pick it with; a click elsewhere on it
  // opens or closes its runs.
  const withBox = i => {
    const cell = rows[i].cells[0];
    if (!cell.firstChild) cell.appendChild(el('input', { type: 'checkbox', 'aria-label': 'pick ' + names[i] }));
    return rows[i];
  };
  body.addEventListener('click', event => {
    const tr = event.target.closest('tr[data-i]');
    if (!tr) return;
    const i = +tr.dataset.i;
    if (event.target.matches('input[type=checkbox]')) {
      const at = picked.indexOf(i);
      if (event.target.checked && at < 0) picked.push(i);
      if (!event.target.checked && at >= 0) picked.splice(at, 1);
      showPicked();
      return;
    }
    if (opened.has(i)) {
      opened.delete(i);
      runsRow(i).remove();
    } else {
      opened.add(i);
      tr.after(runsRow(i));
    }
  });
  for (const th of table.tHead.rows[0].cells) {
    if (!th.dataset.sort) continue;
    const button = el('button', { type: 'button' }, th.textContent);
    th.replaceChildren(button);
    th.setAttribute('aria-sort', 'none');
    button.addEventListener('click', () => sortBy(th.dataset.sort));
  }
  // A change, not each input: a choice made fires both.
  form.addEventListener('change', render);
  form.hidden = false;
  document.getElementById('more').addEventListener('click', () => { limit += AT_ONCE; render(); });

  // The matrix: each cell's ratio to the column chosen, on its own row.
  const base = document.getElementById('matrix-base');
  document.getElementById('matrix-base-label').hidden = false;
  // The heat map's colours as pictures.cpp gives them (heat): white at a
  // ratio of 1, blue towards 4 times as fast, orange towards a quarter.
  const heat = r => {
    const t = Math.max(-1, Math.min(1, Math.log2(r) / 2)), to = t >= 0 ? [33, 102, 172] : [230, 120, 20];
    return '#' + to.map(c => Math.round(255 + (c - 255) * Math.abs(t)).toString(16).padStart(2, '0')).join('');
  };
  const heatMap = document.getElementById('heat-map');
  base.addEventListener('change', () => {
    if (heatMap) {
      const cells = [...heatMap.querySelectorAll('g.cell')], chosen = new Map();
      for (const g of cells) if (+g.dataset.c === +base.value) chosen.set(g.dataset.row, +g.dataset.v);
      for (const g of cells) {
        const reference = chosen.get(g.dataset.row), value = +g.dataset.v;
        g.querySelector('rect').setAttribute('fill', reference > 0 ? heat(value / reference) : '#eeeeee');
        g.querySelector('.ratio').textContent = reference > 0 ? ratio(value / reference) : '-';
      }
    }
    const c = +base.value + 1;
    for (const tr of document.getElementById('matrix').tBodies[0].rows) {
      const reference = tr.cells[c].dataset.v;
      for (const td of [...tr.cells].slice(1)) {
        const span = td.querySelector('.ratio');
        if (span) span.textContent = reference ? `(${ratio(td.dataset.v / reference)})` : '(-)';
      }
    }
  });

  render();
  table.classList.remove('loading');
})();
