// The page: sends the text area's input to the library (lossless.js, the
// WebAssembly module) and draws the explanation it returns as JSON. Nothing
// is decided here: the verdict, the steps of the chase and the analyses all
// come from the library; this file only lays them out.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const input = $('input');

  let explainJson = null; // the library's call, once the module is loaded
  let shown = null;       // the explanation on the page
  let at = 0;             // how many steps of the chase the tableau shows
  let timer = 0;          // the run pending after typing

  // An element with optional class and text.
  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function clear(e) {
    while (e.firstChild) e.removeChild(e.firstChild);
    return e;
  }

  // A tableau symbol: aN is distinguished and is marked so.
  function symbol(s) {
    return el('span', s.startsWith('a') ? 'sym dist' : 'sym', s);
  }

  function plural(n, one, many) {
    return n + ' ' + (n === 1 ? one : many);
  }

  // A name as the command line shows it: the empty name as "". The library
  // has already written any other unprintable byte as \xNN.
  function shownName(n) {
    return n === '' ? '""' : n;
  }

  function namesText(names) {
    return names.map(shownName).join(',');
  }

  // The text of one step, as the command line's --explain writes it.
  function describe(s) {
    const d = shown.dependencies[s.dependency];
    let text = 'pass ' + s.pass + ': ' + d.text + ' rows ' + (s.rows[0] + 1) +
      ',' + (s.rows[1] + 1) + ' agree on ' + namesText(d.lhs) + ': ' + s.from +
      ' := ' + s.to;
    if (s.cells.length > 1) text += ' in ' + s.cells.length + ' cells';
    return text;
  }

  // The tableau after the first `k` steps.
  function tableauAt(k) {
    const rows = shown.initial.map((r) => r.slice());
    for (const s of shown.steps.slice(0, k)) {
      for (const [r, c] of s.cells) rows[r][c] = s.to;
    }
    return rows;
  }

  // A table of symbol rows under the column names; `numbers` gives the
  // tableau row (from 0) that each row is, for its header cell (or none),
  // `mark` its class.
  function symbolTable(table, rows, numbers, mark) {
    const label = numbers && ((r) => numbers[r]);
    clear(table);
    const inside = shown.inside;
    const head = el('tr');
    if (label) head.appendChild(el('th', 'corner', ''));
    shown.columns.forEach((name, c) => {
      const th = el('th', c === inside ? 'outside-first' : '', shownName(name));
      th.scope = 'col';
      head.appendChild(th);
    });
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    rows.forEach((row, r) => {
      const tr = body.appendChild(el('tr', mark ? mark(r) : ''));
      if (label) {
        const th = tr.appendChild(el('th', 'label'));
        th.scope = 'row';
        th.appendChild(el('span', 'row-number', String(label(r) + 1)));
        th.appendChild(el('span', 'row-names',
          namesText(shown.components[label(r)].names)));
      }
      row.forEach((s, c) => {
        const td = tr.appendChild(el('td', c === inside ? 'outside-first' : ''));
        td.dataset.row = r;
        td.dataset.col = c;
        td.appendChild(symbol(s));
      });
    });
  }

  function drawTableau() {
    const steps = shown.steps;
    const step = at > 0 ? steps[at - 1] : null;
    const changed = new Set(step ? step.cells.map(([r, c]) => r + ',' + c) : []);
    const end = at === steps.length;
    const counter = shown.counterexample ? shown.counterexample.indices : [];
    symbolTable($('tableau'), tableauAt(at), shown.components.map((c, r) => r),
      (r) => [end && shown.winner === r ? 'winner' : '',
        end && counter.includes(r) ? 'counter' : '',
        step && step.rows.includes(r) ? 'agree' : ''].join(' ').trim());
    for (const td of $('tableau').querySelectorAll('td')) {
      if (changed.has(td.dataset.row + ',' + td.dataset.col)) {
        td.classList.add('changed');
      }
    }
    $('position').textContent = shown.passes === 0
      ? 'A row is all distinguished from the start: the chase has nothing to do.'
      : steps.length === 0
        ? 'The chase changes nothing: the initial tableau is the final one.'
        : 'Step ' + at + ' of ' + steps.length + (end ? ': final tableau, ' +
          plural(shown.passes, 'pass', 'passes') : '');
    $('step-text').textContent = step ? describe(step) : 'Initial tableau.';
    // Without a winner the chase ends with a pass that changes nothing; with
    // no rows there is nothing to chase.
    $('last-pass').hidden = !end || shown.winner !== null ||
      shown.passes === 0 || shown.components.length === 0;
    $('last-pass').textContent = 'pass ' + shown.passes + ': no change';
    // The outcome is read off the final tableau.
    $('outcome').hidden = !end;
    $('outcome-later').hidden = end;
    $('first').disabled = $('back').disabled = at === 0;
    $('next').disabled = $('last').disabled = end;
  }

  function drawOutcome() {
    const out = clear($('outcome'));
    if (shown.winner !== null) {
      const r = shown.winner;
      const wider = shown.inside < shown.columns.length;
      out.appendChild(el('p', 'winner-text', 'Row ' + (r + 1) + ' (' +
        namesText(shown.components[r].names) + ') is all distinguished' +
        (wider ? ' in the components\' columns. So, for every relation ' +
          'that satisfies the dependencies, the join of its projections ' +
          'onto the components is its projection onto their attributes.'
          : '. So every relation that satisfies the dependencies is the ' +
          'join of its projections onto the components.')));
      return;
    }
    if (shown.components.length === 0) {
      out.appendChild(el('p', '', 'No components, so the tableau has no rows ' +
        'and no row can become all distinguished.'));
      return;
    }
    const ce = shown.counterexample;
    if (!ce) return;
    out.appendChild(el('h3', '', 'Counterexample'));
    const rows = ce.indices.map((r) => r + 1).join(', ');
    out.appendChild(el('p', '', 'No row is all distinguished, and the last ' +
      'pass changed nothing: read as a relation, each symbol a value, the ' +
      'final tableau satisfies every dependency, and so does any set of its ' +
      'rows. A smallest one in which each component is all distinguished in ' +
      'some row ' + (ce.method === 'exact' ? '(found by exact search)'
        : '(found greedily: a smaller one may exist)') + ' is a ' +
      'counterexample r: ' + (ce.indices.length === 1 ? 'row ' : 'rows ') +
      rows + ' of the final tableau.'));
    if (ce.rows.length > 0) {
      const scroll = out.appendChild(el('div', 'scroll'));
      symbolTable(scroll.appendChild(el('table', 'counterexample')), ce.rows,
        ce.indices);
    }
    out.appendChild(el('p', '', 'r satisfies every dependency, and the ' +
      'join of its projections onto the components holds the ' +
      'all-distinguished tuple'));
    const tuple = out.appendChild(el('p', 'tuple'));
    ce.missing.forEach((s, k) => {
      if (k > 0) tuple.appendChild(document.createTextNode(' '));
      tuple.appendChild(symbol(s));
    });
    out.appendChild(el('p', '', 'but no tuple of r has these values.'));
  }

  function drawPreservation() {
    const list = clear($('preservation'));
    let lost = 0;
    for (const p of shown.preservation) {
      const li = list.appendChild(el('li', p.preserved ? 'kept' : 'lost'));
      li.appendChild(el('code', '', shown.dependencies[p.dependency].text));
      li.appendChild(document.createTextNode(p.preserved ? ': preserved'
        : ': not preserved' + (p.reason ? ': ' + p.reason : '')));
      if (!p.preserved) ++lost;
    }
    const total = shown.preservation.length;
    $('preservation-summary').textContent = total === 0
      ? 'No dependencies, so nothing to preserve.'
      : (total - lost) + ' of ' + plural(total, 'dependency', 'dependencies') +
        ' preserved.';
    $('preservation-section').hidden = false;
  }

  // The analyses, whatever sections the library sends: names lists are
  // joined, nested objects become labelled lists, and every suggested
  // decomposition (an object whose "text" is an input file, so has lines)
  // gets a button that loads that text for checking.
  function title(key) {
    const words = key.replace(/_/g, ' ').replace(/\b(bcnf|\dnf)\b/gi,
      (w) => w.toUpperCase());
    return words.charAt(0).toUpperCase() + words.slice(1);
  }

  function isNames(v) {
    return Array.isArray(v) && v.every((x) => typeof x === 'string');
  }

  // The members whose "text" is an input file even when it has one line.
  const decompositions = new Set(['synthesis', 'bcnf', 'repair']);

  // `v` as elements; `key` is the member name it came under, if any.
  function value(v, key) {
    if (v === null || v === undefined) return el('span', 'none', '—');
    if (typeof v !== 'object') return el('span', '', String(v));
    if (isNames(v)) {
      return el('span', 'names', v.map(shownName).join(', ') || '—');
    }
    if (Array.isArray(v)) {
      if (v.length === 0) return el('span', 'none', 'none');
      const ul = el('ul');
      for (const x of v) {
        ul.appendChild(el('li')).appendChild(
          isNames(x) ? el('code', '', namesText(x)) : value(x));
      }
      return ul;
    }
    const box = el('div', 'object');
    // A dependency carries its text too, but only an input file has lines.
    const file = typeof v.text === 'string' &&
      (v.text.includes('\n') || decompositions.has(key));
    if (file) {
      box.classList.add('decomposition');
      box.appendChild(el('pre', '', v.text));
      const load = box.appendChild(el('button', 'load', 'Check this decomposition'));
      load.type = 'button';
      load.addEventListener('click', () => {
        input.value = v.text;
        run(true);
        input.scrollIntoView({ behavior: 'smooth' });
      });
    }
    const dl = el('dl');
    for (const [k, x] of Object.entries(v)) {
      if (k === 'text' && file) continue;
      dl.appendChild(el('dt', '', title(k)));
      dl.appendChild(el('dd')).appendChild(value(x, k));
    }
    if (dl.firstChild) box.appendChild(dl);
    return box;
  }

  function drawAnalysis() {
    const a = shown.analysis;
    $('analysis').hidden = !a;
    const body = clear($('analysis-body'));
    if (!a) return;
    for (const [k, v] of Object.entries(a)) {
      const part = body.appendChild(el('section', 'part'));
      part.dataset.key = k;
      part.appendChild(el('h3', '', title(k)));
      part.appendChild(value(v, k));
    }
  }

  function drawWarnings() {
    const list = clear($('warnings'));
    for (const w of shown.warnings) {
      const li = list.appendChild(el('li'));
      // Line 0: a warning about the whole input, with no line to select.
      if (w.line > 0) {
        const go = li.appendChild(el('button', 'line', 'line ' + w.line));
        go.type = 'button';
        go.title = 'Select line ' + w.line;
        go.addEventListener('click', () => selectLine(w.line));
      }
      li.appendChild(el('span', 'warning-text', w.text));
    }
    $('no-warnings').hidden = shown.warnings.length > 0;
  }

  // Selects line `n` (from 1) of the text area.
  function selectLine(n) {
    const lines = input.value.split('\n');
    let start = 0;
    for (let k = 0; k < n - 1 && k < lines.length; ++k) {
      start += lines[k].length + 1;
    }
    const end = start + (lines[n - 1] || '').length;
    input.focus();
    input.setSelectionRange(start, end);
  }

  function showVerdict(text, cls) {
    const v = $('verdict');
    v.textContent = text;
    v.className = cls;
  }

  function draw() {
    const lossless = shown.verdict === 'lossless';
    showVerdict(lossless ? 'Lossless' : 'Not lossless',
      lossless ? 'lossless' : 'lossy');
    drawWarnings();
    $('chase').hidden = false;
    const big = !shown.tableaux;
    $('too-big').hidden = !big;
    $('tableau').hidden = big;
    for (const b of document.querySelectorAll('.stepper, #step-text')) {
      b.hidden = big;
    }
    $('outside-note').hidden = shown.inside === shown.columns.length;
    if (big) {
      $('outcome').hidden = false;
      $('outcome-later').hidden = true;
    } else {
      drawTableau();
    }
    drawOutcome();
    drawPreservation();
    drawAnalysis();
  }

  // Explains the text area's input and shows its initial tableau. A run
  // after typing leaves the page as it is when the input is the one shown, so
  // that it cannot send the stepper back to the start; Check always runs.
  let explained = null;
  function run(always) {
    clearTimeout(timer);
    if (!explainJson || (always !== true && input.value === explained)) return;
    explained = input.value;
    try {
      shown = JSON.parse(explainJson(explained));
    } catch (e) {
      showVerdict('The library failed on this input: ' + e, 'error');
      return;
    }
    at = 0;
    draw();
  }

  function go(k) {
    at = Math.max(0, Math.min(shown.steps.length, k));
    drawTableau();
  }

  $('first').addEventListener('click', () => go(0));
  $('back').addEventListener('click', () => go(at - 1));
  $('next').addEventListener('click', () => go(at + 1));
  $('last').addEventListener('click', () => go(shown.steps.length));
  $('check').addEventListener('click', () => run(true));
  for (const b of document.querySelectorAll('button.example')) {
    b.addEventListener('click', () => {
      input.value = b.dataset.text;
      run(true);
    });
  }
  input.addEventListener('input', () => {
    clearTimeout(timer);
    timer = setTimeout(run, 300);
  });

  if (typeof LosslessModule !== 'function') {
    showVerdict('lossless.js is missing: build the page with web/build.sh.',
      'error');
    return;
  }
  LosslessModule().then((m) => {
    explainJson = m.explainJson;
    run();
  }, (e) => showVerdict('The WebAssembly module could not be loaded: ' + e,
    'error'));
})();
