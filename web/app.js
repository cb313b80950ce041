// The page: sends the text area's input to the library (lossless.js, the
// WebAssembly module) and draws the explanation it returns as JSON. Nothing
// is decided or said here: the verdict, the steps of the chase, the analyses
// and every sentence about them come from the library (the JSON's "text"
// members and "sections", doc/json.md); this file only lays them out.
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

  // A name as the command line shows it: the empty name as "". The library
  // has already written any other unprintable byte as \xNN.
  function shownName(n) {
    return n === '' ? '""' : n;
  }

  function namesText(names) {
    return names.map(shownName).join(',');
  }

  // The library's section `name` (the first of that name), or none.
  function section(name) {
    return shown.sections.find((s) => s.name === name);
  }

  // The sentences of a section, its tables left out, without indentation.
  function sentences(name) {
    const s = section(name);
    return s ? s.lines.filter((l) => typeof l === 'string')
      .map((l) => l.trim()) : [];
  }

  // Lines of the text as one paragraph: the text wraps its sentences for a
  // terminal, the page wraps them for the window.
  function paragraph(lines) {
    return lines.map((l) => l.trim()).join(' ');
  }

  // Text with the tableau symbols in it (a1, b21, b2.1) marked as symbols.
  function withSymbols(text) {
    const out = document.createDocumentFragment();
    for (const part of text.split(/\b([ab]\d+(?:\.\d+)?)\b/)) {
      if (/^[ab]\d/.test(part)) {
        out.appendChild(symbol(part));
      } else if (part) {
        out.appendChild(document.createTextNode(part));
      }
    }
    return out;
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
    // The columns in the order the learner chose (learn.js).
    const cols = window.losslessLearn.columnOrder(shown);
    cols.forEach((c, k) => {
      const name = shown.columns[c];
      const th = el('th', k === inside ? 'outside-first' : '', shownName(name));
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
      cols.forEach((c, k) => {
        const s = row[c];
        const td = tr.appendChild(el('td', k === inside ? 'outside-first' : ''));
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
    $('position').textContent = steps.length === 0 ? ''
      : at + ' / ' + steps.length;
    // Before the first step: the title of the initial tableau, or, when the
    // chase takes no step, what the chase says instead.
    const chase = sentences('chase').slice(1);
    $('step-text').textContent = step ? step.text
      : steps.length === 0 && shown.winner !== null ? chase.join(' ')
        : sentences('initial')[0] || '';
    // Without a winner the chase ends with a pass that changes nothing; with
    // no rows there is nothing to chase.
    $('last-pass').hidden = !end || shown.winner !== null ||
      shown.passes === 0 || shown.components.length === 0;
    $('last-pass').textContent = chase.at(-1) || '';
    // The outcome is read off the final tableau.
    $('outcome').hidden = !end;
    $('outcome-later').hidden = end;
    $('first').disabled = $('back').disabled = at === 0;
    $('next').disabled = $('last').disabled = end;
  }

  // Why the verdict holds: the library's verdict section after its first
  // line (the verdict itself, which heads the page), its sentences as
  // paragraphs and its tables drawn: the counterexample's rows, then the
  // tuple that the join holds.
  function drawOutcome() {
    const out = clear($('outcome'));
    const verdict = section('verdict');
    if (!verdict) return;
    const ce = shown.counterexample;
    if (ce) out.appendChild(el('h3', '', 'Counterexample'));
    let text = [];
    let tables = 0;
    const flush = () => {
      if (text.length === 0) return;
      out.appendChild(el('p', shown.winner !== null ? 'winner-text' : '',
        paragraph(text)));
      text = [];
    };
    if (shown.components.length === 0) text.push(...sentences('components'));
    for (const line of verdict.lines.slice(1)) {
      if (typeof line === 'string') {
        text.push(line);
        continue;
      }
      flush();
      if (tables++ === 0) {
        const scroll = out.appendChild(el('div', 'scroll'));
        symbolTable(scroll.appendChild(el('table', 'counterexample')), ce.rows,
          ce.indices);
      } else {
        tuple(out, line.rows[0]);
      }
    }
    flush();
    // Too big for tables, the text names the tuple's ends; the page can
    // still show it whole.
    if (ce && tables === 0) tuple(out, ce.missing);
  }

  function tuple(out, symbols) {
    const p = out.appendChild(el('p', 'tuple'));
    symbols.forEach((s, k) => {
      if (k > 0) p.appendChild(document.createTextNode(' '));
      p.appendChild(symbol(s));
    });
  }

  function drawPreservation() {
    const list = clear($('preservation'));
    for (const p of shown.preservation) {
      const li = list.appendChild(el('li', p.preserved ? 'kept' : 'lost'));
      const d = shown.dependencies[p.dependency].text;
      li.appendChild(el('code', '', d));
      li.appendChild(document.createTextNode(p.text.slice(d.length)));
    }
    $('preservation-summary').textContent = sentences('preservation').at(-1);
    $('preservation-section').hidden = false;
  }

  // The analyses, section by section (analysis.js); a suggested
  // decomposition or the repair's component is loaded and checked.
  function drawAnalysis() {
    window.losslessAnalysis.draw(shown, $('analysis'), $('analysis-body'),
      (text) => {
        input.value = text;
        run(true);
        input.scrollIntoView({ behavior: 'smooth' });
      },
      (line) => {
        const text = input.value;
        input.value = text + (text === '' || text.endsWith('\n') ? '' : '\n') +
          line;
        run(true);
      });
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
    // The notation, and what the bar means, as the text says them.
    const notes = sentences('initial').slice(1);
    clear($('legend')).appendChild(withSymbols(notes.join(' ')));
    $('too-big').textContent = big ? sentences('initial')[0] : '';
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
    // Plain, or with "->>" lines read as multivalued dependencies (learn.js).
    explainJson = (text) => m[window.losslessLearn.explainName()](text);
    window.losslessLearn.ready(m, {
      run,
      redraw: () => {
        if (!shown || !shown.tableaux) return;
        drawTableau();
        drawOutcome();
      },
    });
    run();
  }, (e) => showVerdict('The WebAssembly module could not be loaded: ' + e,
    'error'));
})();
