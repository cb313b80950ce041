// The page: sends the text area's input to the library (lossless.js, the
// WebAssembly module, run in a worker: worker.js) and draws the explanation
// it returns as JSON. Nothing is decided or said here: the verdict, the steps
// of the chase, the analyses and every sentence about them come from the
// library (the JSON's "text" members and "sections", doc/json.md); this file
// only lays them out.
//
// The library works on its own thread, so the page never freezes: the
// verdict and the warnings come first (verdictJson), then the whole
// explanation (explainJson); editing the input ends a run under way.
// `window.library.call(name, ...args)` calls any function web/binding.cpp
// exports and resolves to what it returns.
'use strict';

(function () {
  const $ = (id) => document.getElementById(id);
  const input = $('input');

  // Tableaux of up to this many cells are drawn, a window at a time when
  // they do not fit; a larger one is not drawn at all.
  const kMaxCells = 4000000;
  // The page checks inputs of up to this many bytes (their UTF-8): past
  // that, drawing what the library says of them would hold the page up, and
  // the library's thread would run short of memory. The help says so
  // (index.html).
  const kMaxInput = 1048576;
  // Up to this many rows and columns the whole tableau is drawn at once;
  // beyond either, only the rows and columns in sight.
  const kWhole = 100;

  let shown = null;     // the explanation on the page
  let at = 0;           // how many steps of the chase the tableau shows
  let order = [];       // the columns in the order shown (learn.js)
  let place = [];       // each column's place in `order`
  let timer = 0;        // the run pending after typing
  let explained = null; // the input of the explanation shown or under way
  let running = 0;      // the number of the run under way; 0: none

  const { el, clear, shownName, said, fold, paged, itemNodes } = window.losslessDom;
  // A list longer than this folds away (as the analyses' do).
  const kLongList = 8;

  // Text for assistive technology alone.
  function unseen(text) {
    return el('span', 'visually-hidden', text);
  }

  // The next frame, so that what was drawn so far is painted before more
  // work starts: no task on the page's thread runs long.
  function painted() {
    return new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
  }

  // ---- The library, in a worker ----------------------------------------

  // Calls into the library, one at a time, answered in order. `stop` ends
  // the calls under way (they reject with `stopped`) and starts afresh.
  const stopped = new Error('stopped');
  const library = (function () {
    let worker = null;
    let next = 0;
    const waiting = new Map();
    let direct = null; // the module itself, where no worker can be had
    let broken = null; // why the worker failed, when it did

    function start() {
      try {
        worker = new Worker('worker.js');
      } catch (e) {
        // Opened from the disk, the browser starts no worker: the library
        // runs on the page's own thread instead.
        worker = null;
        direct = direct || new Promise((done, fail) => {
          const s = document.createElement('script');
          s.src = 'lossless.js';
          s.onload = () => LosslessModule().then(done, fail);
          s.onerror = () => fail(new Error(
            'lossless.js is missing: build the page with web/build.sh.'));
          document.head.appendChild(s);
        });
        return;
      }
      worker.onmessage = (event) => {
        const { id, result, error, path, value } = event.data;
        const w = waiting.get(id);
        if (!w) return;
        // A part of an answer sent in parts (worker.js), put in its place.
        if (path) {
          const [key, at] = path;
          if (at === undefined) w.whole[key] = value;
          else w.whole[key][at] = key === 'sections' ? unpackedSection(value) : value;
          return;
        }
        waiting.delete(id);
        if (error !== undefined) w.fail(new Error(error));
        else w.done(w.whole ?? result);
      };
      broken = null;
      worker.onerror = (event) => {
        event.preventDefault();
        broken = new Error(event.message ||
          'the worker failed: is lossless.js built (web/build.sh)?');
        for (const w of waiting.values()) w.fail(broken);
        waiting.clear();
      };
    }

    function ask(name, args, parts) {
      if (!worker) {
        return direct.then((m) => new Promise((done) => setTimeout(done, 0))
          .then(() => m[name](...args))
          .then((json) => (parts ? JSON.parse(json) : json)));
      }
      if (broken) return Promise.reject(broken);
      const id = ++next;
      return new Promise((done, fail) => {
        waiting.set(id, { done, fail, whole: parts ? {} : undefined });
        worker.postMessage({ id, name, args, parts });
      });
    }

    // What the library's function `name` returns.
    function call(name, ...args) {
      return ask(name, args, false);
    }

    // The JSON that `name` returns, read: the worker reads it and sends it
    // in parts, none long in coming in.
    function read(name, ...args) {
      return ask(name, args, true);
    }

    function stop() {
      if (!worker) return;
      worker.terminate();
      for (const w of waiting.values()) w.fail(stopped);
      waiting.clear();
      start();
    }

    start();
    return { call, read, stop };
  })();

  function unpackedSection(s) {
    s.items.forEach(window.losslessDom.unpacked);
    return s;
  }
  window.library = { call: library.call };

  // ---- Names and text ---------------------------------------------------

  function namesText(names) {
    return names.map(shownName).join(',');
  }

  // Names written right to left keep to their own box.
  function bdi(text, cls) {
    const b = el('bdi', cls, text);
    // A long name is cut with an ellipsis (style.css): the whole on hover.
    if (text.length > kLongName) b.title = text;
    return b;
  }
  const kLongName = 16;

  // A tableau symbol: aN is distinguished and is marked so.
  function symbol(s) {
    return el('span', s.startsWith('a') ? 'sym dist' : 'sym', s);
  }

  // The library's section `name` (the first of that name), or none.
  function section(name) {
    return shown.sections.find((s) => s.name === name);
  }

  // The items of the library's section `name` (doc/json.md), or none.
  function items(name) {
    return section(name)?.items ?? [];
  }

  // The item of section `name` that has `role`, or none.
  function withRole(name, role) {
    return items(name).find((x) => x.role === role);
  }

  // The paragraphs of section `name` that have no role of their own.
  function paragraphs(name) {
    return items(name).filter((x) => x.kind === 'paragraph' && !x.role);
  }

  // Sentences as one paragraph, a blank between two.
  function joined(sentences) {
    return sentences.map((x) => said(x.spans)).join(' ');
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

  // ---- The tableau --------------------------------------------------------

  // The tableau as the first `at` steps left it. The rows are arrays of
  // symbols that the steps change in place; a tableau the explanation leaves
  // out comes as rows of text (symbols parted by blanks), each split when
  // first needed.
  const tableau = {
    rows: [],       // arrays of symbols, or undefined until needed
    texts: null,    // the initial rows as text, for a tableau drawn in windows
    whole: true,    // drawn whole, not a window at a time
    cells: null,    // drawn whole: the td of each cell of the rows made
    trs: null,      // drawn whole: the tr of each row, once made (wholeRow)
    marked: [],     // the elements highlighted now
  };

  function rowAt(r) {
    let row = tableau.rows[r];
    if (!row) row = tableau.rows[r] = tableau.texts[r].split(' ');
    return row;
  }

  // Moves the tableau to `k` steps, changing only the cells on the way; the
  // cells changed are given to `touch`.
  function moveTo(k, touch) {
    const steps = shown.steps;
    while (at < k) {
      const s = steps[at++];
      if (s.added) tableau.rows.push(s.added.slice());
      for (const [r, c] of s.cells) { rowAt(r)[c] = s.to; touch(r, c); }
    }
    while (at > k) {
      const s = steps[--at];
      for (const [r, c] of s.cells) { rowAt(r)[c] = s.from; touch(r, c); }
      if (s.added) tableau.rows.pop();
    }
  }

  // The chase with multivalued dependencies as steps of the stepper: the
  // library gives its steps (a row added, or a symbol replaced by a
  // functional dependency) and the rows where it stopped; the page starts
  // from the initial tableau and replays them, a row-adding step appending
  // its row. The rows, the winner and the counterexample's rows are numbered
  // from 1 there, as the text numbers them. Without the rows where it
  // stopped (too big, or past its budget) or with a step past the first 100
  // left out, there is nothing to replay, and `json` is shown as it is.
  function multivaluedView(json) {
    const m = json.multivalued;
    if (!m || !json.tableaux || m.final.length === 0 || m.taken !== m.steps.length) {
      return json;
    }
    const rows = json.initial.map((r) => r.slice());
    const steps = [];
    for (const s of m.steps) {
      const lhs = s.join ? [] : s.multivalued
        ? m.dependencies[s.dependency].lhs : json.dependencies[s.dependency].lhs;
      const pair = s.rows.map((r) => r - 1);
      if (s.multivalued) {
        if (s.made !== rows.length + 1) return json;
        rows.push(s.cells.slice());
        steps.push({ rows: pair, lhs, added: s.cells, made: rows.length - 1,
          join: s.join === true, cells: [], text: s.text });
        continue;
      }
      const cells = [];
      rows.forEach((row, r) => {
        if (row[s.column] === s.from) {
          row[s.column] = s.to;
          cells.push([r, s.column]);
        }
      });
      steps.push({ rows: pair, lhs, cells, from: s.from, to: s.to, text: s.text });
    }
    // Replayed, the steps must give the library's rows: else the page shows
    // the library's own text alone.
    if (JSON.stringify(rows) !== JSON.stringify(m.final)) return json;
    const ce = m.counterexample;
    return {
      ...json,
      components: rows.map((_, r) => json.components[r] ?? { names: [] }),
      steps,
      final: m.final,
      passes: 0,
      winner: m.winner === null ? null : m.winner - 1,
      counterexample: ce ? { ...ce, rows: ce.labels.map((l) => m.final[l - 1]),
        indices: ce.labels.map((l) => l - 1) } : null,
    };
  }

  // The classes of row `r` as the tableau stands.
  function rowClass(r) {
    const steps = shown.steps;
    const step = at > 0 ? steps[at - 1] : null;
    const end = at === steps.length;
    const counter = shown.counterexample ? shown.counterexample.indices : [];
    return [end && shown.winner === r ? 'winner' : '',
      end && counter.includes(r) ? 'counter' : '',
      step && step.rows.includes(r) ? 'agree' : '',
      step && step.made === r ? 'added' : ''].filter(Boolean).join(' ');
  }

  // The columns on the left of the dependency being applied.
  function leftColumns() {
    const step = at > 0 ? shown.steps[at - 1] : null;
    if (!step) return new Set();
    const lhs = new Set(step.lhs ?? shown.dependencies[step.dependency].lhs);
    const out = new Set();
    shown.columns.forEach((name, c) => { if (lhs.has(name)) out.add(c); });
    return out;
  }

  // A row's header: its number and, apart from it, its component's names.
  function rowHeader(tr, number, names, whole) {
    tr.dataset.row = number - 1;
    const th = tr.appendChild(el('th', 'label'));
    th.scope = 'row';
    th.appendChild(unseen('Row '));
    th.appendChild(el('span', 'row-number', String(number)));
    th.appendChild(unseen(':'));
    th.appendChild(document.createTextNode(' '));
    th.appendChild(bdi(names, 'row-names'));
    if (!whole) th.title = names;
    return th;
  }

  function columnHeader(tr, c, left) {
    const name = shownName(shown.columns[c]);
    const th = tr.appendChild(el('th', [place[c] === shown.inside ? 'outside-first' : '',
      left.has(c) ? 'lhs' : ''].join(' ').trim()));
    th.scope = 'col';
    th.dataset.col = c;
    th.appendChild(bdi(name));
    if (left.has(c)) th.appendChild(unseen(' (left side)'));
    return th;
  }

  function cell(tr, r, c, s, changed) {
    const td = tr.appendChild(el('td', place[c] === shown.inside ? 'outside-first' : ''));
    td.dataset.row = r;
    td.dataset.col = c;
    td.appendChild(symbol(s));
    if (changed) markChanged(td, changed);
    return td;
  }

  // Marks a cell the step shown changed from the symbol `from`: the old
  // symbol shows in its corner, old → new.
  function markChanged(td, from) {
    td.classList.add('changed');
    const was = el('span', 'was', from + ' →');
    was.setAttribute('aria-hidden', 'true');
    td.insertBefore(was, td.firstChild);
    td.appendChild(unseen(' (changed)'));
  }

  function unmarkChanged(td) {
    td.classList.remove('changed');
    for (const e of td.querySelectorAll('.visually-hidden, .was')) e.remove();
  }

  // A table of symbol rows under the column names (the counterexample's);
  // `numbers` gives the tableau row (from 0) that each row is.
  function symbolTable(table, rows, numbers) {
    clear(table);
    const head = el('tr');
    head.appendChild(el('th', 'corner', ''));
    order.forEach((c) => columnHeader(head, c, new Set()));
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    rows.forEach((row, k) => {
      const tr = body.appendChild(el('tr'));
      const r = numbers[k];
      rowHeader(tr, r + 1, namesText(shown.components[r].names), true);
      order.forEach((c) => cell(tr, r, c, row[c], null));
    });
  }

  // The whole tableau, drawn once per explanation; stepping then changes
  // only the cells and marks that differ. Its columns' widths are those of
  // the header and of a row of each column's longest symbol, so that the
  // rows need not be laid out to find them. `later`: the rows past the
  // first few are put in a few at a time, a frame apart (attachRows), as a
  // table of thousands of cells takes longer to lay out and paint than a
  // frame; else all at once. Each row's elements are made when first
  // needed (wholeRow), so a step taken before all are in still finds its
  // cells.
  function buildWhole(later) {
    const table = clear($('tableau'));
    table.className = '';
    table.style.width = '';
    table.removeAttribute('aria-rowcount');
    table.removeAttribute('aria-colcount');
    const head = el('tr');
    head.appendChild(el('th', 'corner', ''));
    const left = leftColumns();
    order.forEach((c) => columnHeader(head, c, left));
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    tableau.cells = [];
    // The rows there are now: a multivalued step may add one.
    tableau.trs = new Array(tableau.rows.length);
    tableau.marked = [];
    fixWidths(table, body);
    const first = later ? Math.min(tableau.trs.length, rowsAtOnce()) : tableau.trs.length;
    appendRows(body, 0, first);
    return first < tableau.trs.length ? attachRows(body, first) : Promise.resolve();
  }

  // The elements of row `r` of the tableau drawn whole, made when first
  // asked for from the row as it stands.
  function wholeRow(r) {
    if (tableau.trs[r]) return tableau.trs[r];
    const tr = tableau.trs[r] = el('tr');
    rowHeader(tr, r + 1, namesText(shown.components[r].names), true);
    const row = rowAt(r);
    const cells = tableau.cells[r] = [];
    for (const c of order) cells[c] = cell(tr, r, c, row[c], null);
    return tr;
  }

  function wholeCell(r, c) {
    wholeRow(r);
    return tableau.cells[r][c];
  }

  // About this many cells are put in the tableau at a time.
  function rowsAtOnce() {
    return Math.max(1, Math.floor(1500 / Math.max(1, shown.columns.length)));
  }

  function appendRows(body, from, to) {
    const part = document.createDocumentFragment();
    for (let r = from; r < to; ++r) part.appendChild(wholeRow(r));
    body.appendChild(part);
  }

  // Puts rows `from` on into `body` a few at a time, a frame apart, for as
  // long as `body` is the tableau's.
  async function attachRows(body, from) {
    const trs = tableau.trs;
    for (let r = from; r < trs.length;) {
      await painted();
      if (tableau.trs !== trs || !body.isConnected) return;
      const to = Math.min(trs.length, r + rowsAtOnce());
      appendRows(body, r, to);
      r = to;
    }
    hintScroll();
  }

  // Sets the columns' widths to those the header and a row of each
  // column's longest symbol take, with room to spare, and lays the table
  // out at fixed widths: a step's new symbols then change the cells they
  // are in, not the layout of the whole table, which takes long on a large
  // one. A chase only ever puts a symbol of a column in its column, so none
  // is wider than the longest there at the start.
  function fixWidths(table, body) {
    const longest = (texts) => texts.reduce((a, b) => (b.length > a.length ? b : a), '');
    const probe = body.appendChild(el('tr'));
    const rows = tableau.rows.length;
    rowHeader(probe, rows, longest(shown.components.slice(0, rows)
      .map((comp) => namesText(comp.names))), true);
    for (const c of order) {
      const s = longest(Array.from({ length: rows }, (_, r) => rowAt(r)[c]));
      probe.appendChild(el('td', place[c] === shown.inside ? 'outside-first' : ''))
        .appendChild(symbol(s));
    }
    const group = el('colgroup');
    let total = 0;
    for (const th of table.tHead.rows[0].cells) {
      const w = Math.ceil(th.getBoundingClientRect().width) + 8;
      group.appendChild(el('col')).style.width = w + 'px';
      total += w;
    }
    probe.remove();
    table.insertBefore(group, table.firstChild);
    table.style.width = total + 'px';
    table.classList.add('fixed');
  }

  // The marks of the step shown: the changed cells, the rows that agree,
  // the winner or the counterexample's rows at the end, the columns of the
  // left side. Returns the first changed cell.
  function markWhole() {
    for (const e of tableau.marked) {
      if (e.tagName === 'TD') unmarkChanged(e);
      else if (e.tagName === 'TR') e.className = '';
      else {
        e.classList.remove('lhs');
        const note = e.querySelector('.visually-hidden');
        if (note) note.remove();
      }
    }
    tableau.marked = [];
    const step = at > 0 ? shown.steps[at - 1] : null;
    const rows = new Set(step ? step.rows : []);
    if (step && step.made !== undefined) rows.add(step.made);
    if (at === shown.steps.length) {
      if (shown.winner !== null) rows.add(shown.winner);
      for (const r of shown.counterexample ? shown.counterexample.indices : []) {
        rows.add(r);
      }
    }
    for (const r of rows) {
      const tr = wholeRow(r);
      tr.className = rowClass(r);
      tableau.marked.push(tr);
    }
    const heads = $('tableau').querySelectorAll('thead th:not(.corner)');
    for (const c of leftColumns()) {
      const th = heads[place[c]];
      th.classList.add('lhs');
      th.appendChild(unseen(' (left side)'));
      tableau.marked.push(th);
    }
    let first = null;
    for (const [r, c] of step ? step.cells : []) {
      const td = wholeCell(r, c);
      markChanged(td, step.from);
      tableau.marked.push(td);
      first = first || td;
    }
    return first;
  }

  // ---- The tableau drawn a window at a time ----

  const win = { rowH: 28, colW: 96, labelW: 160, r0: 0, r1: 0, c0: 0, c1: 0 };

  // Draws the rows and columns in sight of the scrolling box, and a little
  // more, with empty space standing for the rest.
  function drawWindow(force) {
    const box = $('tableau-scroll');
    const rows = shown.components.length;
    const cols = shown.columns.length;
    const extra = 4;
    const r0 = Math.max(0, Math.floor(box.scrollTop / win.rowH) - extra);
    const r1 = Math.min(rows, r0 + Math.ceil(box.clientHeight / win.rowH) + 2 * extra);
    const c0 = Math.max(0, Math.floor(Math.max(0, box.scrollLeft - win.labelW) / win.colW) - extra);
    const c1 = Math.min(cols, c0 + Math.ceil(box.clientWidth / win.colW) + 2 * extra);
    if (!force && r0 === win.r0 && r1 === win.r1 && c0 === win.c0 && c1 === win.c1) {
      return;
    }
    Object.assign(win, { r0, r1, c0, c1 });
    const table = clear($('tableau'));
    table.className = 'windowed';
    table.setAttribute('aria-rowcount', rows + 1);
    table.setAttribute('aria-colcount', cols + 1);
    table.style.width = (win.labelW + cols * win.colW) + 'px';
    const group = table.appendChild(el('colgroup'));
    const col = (w) => { group.appendChild(el('col')).style.width = w + 'px'; };
    col(win.labelW);
    if (c0 > 0) col(c0 * win.colW);
    for (let c = c0; c < c1; ++c) col(win.colW);
    if (c1 < cols) col((cols - c1) * win.colW);
    const spacer = (tr, tag, n) => {
      const e = tr.appendChild(el(tag, 'spacer'));
      e.setAttribute('aria-hidden', 'true');
      if (n > 1) e.colSpan = n;
      return e;
    };
    const left = leftColumns();
    const head = el('tr');
    head.setAttribute('aria-rowindex', 1);
    head.appendChild(el('th', 'corner', ''));
    if (c0 > 0) spacer(head, 'td', 1);
    for (let k = c0; k < c1; ++k) {
      columnHeader(head, order[k], left).setAttribute('aria-colindex', k + 2);
    }
    if (c1 < cols) spacer(head, 'td', 1);
    table.appendChild(el('thead')).appendChild(head);
    const body = table.appendChild(el('tbody'));
    const span = 1 + (c0 > 0) + (c1 - c0) + (c1 < cols);
    const gap = (h) => {
      const tr = body.appendChild(el('tr', 'spacer'));
      tr.setAttribute('aria-hidden', 'true');
      spacer(tr, 'td', span).style.height = h + 'px';
    };
    if (r0 > 0) gap(r0 * win.rowH);
    const step = at > 0 ? shown.steps[at - 1] : null;
    const changed = new Set(step ? step.cells.map(([r, c]) => r * cols + c) : []);
    for (let r = r0; r < r1; ++r) {
      const tr = body.appendChild(el('tr', rowClass(r)));
      tr.setAttribute('aria-rowindex', r + 2);
      rowHeader(tr, r + 1, namesText(shown.components[r].names), false);
      if (c0 > 0) spacer(tr, 'td', 1);
      const row = rowAt(r);
      for (let k = c0; k < c1; ++k) {
        const c = order[k];
        cell(tr, r, c, row[c], changed.has(r * cols + c) ? step.from : null)
          .setAttribute('aria-colindex', k + 2);
      }
      if (c1 < cols) spacer(tr, 'td', 1);
    }
    if (r1 < rows) gap((rows - r1) * win.rowH);
  }

  // Scrolls the tableau's box, and only it, to show the cell `td` clear of
  // the header row and the row labels that stay in sight.
  function bringIntoBox(td) {
    const box = $('tableau-scroll');
    const b = box.getBoundingClientRect();
    const r = td.getBoundingClientRect();
    const table = $('tableau');
    const top = b.top + (table.tHead ? table.tHead.offsetHeight : 0);
    const label = table.querySelector('tbody th.label');
    const left = b.left + (label ? label.offsetWidth : 0);
    const bottom = b.top + box.clientHeight;
    const right = b.left + box.clientWidth;
    if (r.top < top) box.scrollTop -= top - r.top;
    else if (r.bottom > bottom) box.scrollTop += r.bottom - bottom;
    if (r.left < left) box.scrollLeft -= left - r.left;
    else if (r.right > right) box.scrollLeft += r.right - right;
  }

  // Scrolls the box of a tableau drawn in windows to show cell (r, c).
  function bringIntoWindow(r, c) {
    const box = $('tableau-scroll');
    const head = $('tableau').tHead ? $('tableau').tHead.offsetHeight : win.rowH;
    const top = r * win.rowH;
    const room = box.clientHeight - head;
    if (top < box.scrollTop || top + win.rowH > box.scrollTop + room) {
      box.scrollTop = Math.max(0, top - room / 2);
    }
    const x = place[c] * win.colW;
    const wide = box.clientWidth - win.labelW;
    if (x < box.scrollLeft || x + win.colW > box.scrollLeft + wide) {
      box.scrollLeft = Math.max(0, x - wide / 2);
    }
  }

  $('tableau-scroll').addEventListener('scroll', () => {
    if (shown && !tableau.whole) requestAnimationFrame(() => drawWindow(false));
    hintScroll();
  });

  // Says that the tableau scrolls, where it is wider or taller than its box.
  function hintScroll() {
    const box = $('tableau-scroll');
    const more = box.scrollWidth > box.clientWidth + 1 ||
      box.scrollHeight > box.clientHeight + 1;
    box.classList.toggle('more', more);
    $('scroll-hint').hidden = !more || $('tableau').hidden;
  }
  window.addEventListener('resize', () => {
    if (shown && !tableau.whole) drawWindow(false);
    if (shown) hintScroll();
  });

  // ---- Stepping -----------------------------------------------------------

  // Shows the tableau after `k` steps: the cells that changed, the marks,
  // the step's sentence, the controls.
  function go(k) {
    const steps = shown.steps;
    k = Math.max(0, Math.min(steps.length, k));
    if (tableau.whole) {
      // Each cell on the way is changed once, to where it ends.
      const touched = new Set();
      const had = tableau.rows.length;
      moveTo(k, (r, c) => touched.add(r * shown.columns.length + c));
      // A row added or taken back: the table is drawn again.
      if (tableau.rows.length !== had) {
        buildWhole();
        touched.clear();
      }
      for (const x of touched) {
        const r = Math.floor(x / shown.columns.length);
        const c = x % shown.columns.length;
        const s = tableau.rows[r][c];
        const sym = wholeCell(r, c).querySelector('.sym');
        sym.textContent = s;
        sym.className = s.startsWith('a') ? 'sym dist' : 'sym';
      }
      const first = markWhole();
      if (first) bringIntoBox(first);
    } else {
      moveTo(k, () => {});
      const step = at > 0 ? steps[at - 1] : null;
      if (step && step.cells.length > 0) {
        bringIntoWindow(step.cells[0][0], step.cells[0][1]);
      }
      drawWindow(true);
    }
    drawStepper();
  }

  function drawStepper() {
    const steps = shown.steps;
    const step = at > 0 ? steps[at - 1] : null;
    const end = at === steps.length;
    $('position').textContent = steps.length === 0 ? ''
      : at + ' / ' + steps.length;
    $('slider').max = steps.length;
    $('slider').value = at;
    $('slider').setAttribute('aria-valuetext', at + ' of ' + steps.length);
    if (step && step.pass) $('pass').value = String(step.pass);
    // Before the first step: the title of the initial tableau, or, when the
    // chase takes no step, why it stopped instead.
    const stop = withRole('chase', 'end');
    const stopText = stop ? said(stop.spans) : '';
    // In place of the title of a tableau it leaves out, the explanation says
    // why; the page draws it, so the section's own title is wanted.
    const title = withRole('initial', 'title');
    const titleText = title?.kind === 'heading' ? said(title.spans)
      : section('initial') ? section('initial').title + ':' : '';
    $('step-text').textContent = step ? step.text
      : steps.length === 0 && shown.winner !== null ? stopText : titleText;
    // Without a winner the chase ends with a pass that changes nothing; with
    // no rows there is nothing to chase.
    $('last-pass').hidden = !end || shown.winner !== null ||
      shown.passes === 0 || shown.components.length === 0;
    $('last-pass').textContent = stopText;
    drawMarkLegend(step, end);
    // The outcome is read off the final tableau.
    $('outcome').hidden = !end;
    $('outcome-later').hidden = end;
    // At an end its buttons do nothing, but keep the focus: a learner who
    // presses Step again and again stays at the end, not on Back.
    for (const [id, off] of [['first', at === 0], ['back', at === 0],
      ['next', end], ['last', end]]) {
      $(id).setAttribute('aria-disabled', String(off));
    }
  }

  // What each mark in the tableau means, for the marks it shows now; those
  // of the outcome are answers, hidden with the marks (learn.js).
  function drawMarkLegend(step, end) {
    const list = clear($('mark-legend'));
    const marks = [];
    if (step) {
      // A join dependency's step takes a row for each of its parts, which
      // agree on no left side.
      const numbers = step.rows.map((r) => String(r + 1));
      const rows = numbers.length === 1 ? 'row ' + numbers[0] : 'rows ' +
        numbers.slice(0, -1).join(', ') + ' and ' + numbers.at(-1);
      marks.push(['agree', '', step.join ? rows + ': the rows the join combines, ' +
        'one for each of its parts' : rows + ': the two rows that agree on the left side']);
      if (leftColumns().size > 0) marks.push(['lhs', '', 'the columns of the left side']);
      if (step.made !== undefined) {
        marks.push(['added', '', 'row ' + (step.made + 1) + ': the row this step adds']);
      }
      if (step.cells.length > 0) {
        marks.push(['changed', '', 'a cell this step changed, old → new: every ' +
          'cell that held ' + step.from + ' in a column of the right side ' +
          'changes at once, as they stand for one value']);
      }
    }
    if (end && shown.winner !== null) {
      marks.push(['winner', 'outcome-mark', 'the row of distinguished symbols alone ✓']);
    }
    if (end && shown.counterexample) {
      marks.push(['counter', 'outcome-mark', 'the rows of the counterexample ✗']);
    }
    for (const [mark, cls, text] of marks) {
      const li = list.appendChild(el('li', cls));
      li.appendChild(el('span', 'swatch ' + mark)).setAttribute('aria-hidden', 'true');
      li.appendChild(document.createTextNode(text));
    }
    list.hidden = marks.length === 0;
  }

  // The pass menu: each pass's first step.
  function drawPasses() {
    const menu = clear($('pass'));
    const first = new Map();
    shown.steps.forEach((s, k) => {
      if (s.pass && !first.has(s.pass)) first.set(s.pass, k);
    });
    for (const [pass, k] of first) {
      const o = menu.appendChild(el('option', '', 'pass ' + pass + ' (step ' + (k + 1) + ')'));
      o.value = String(pass);
      o.dataset.step = String(k + 1);
    }
    $('pass').disabled = first.size === 0;
    $('slider').disabled = shown.steps.length === 0;
  }

  // Why the verdict holds: the library's verdict section but its first
  // sentence (the verdict itself, which heads the page), its sentences run
  // together up to a table, and its tables drawn: the counterexample's rows,
  // then the tuple that the join holds.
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
      const p = out.appendChild(el('p', shown.winner !== null ? 'winner-text' : ''));
      text.forEach((x, k) => {
        if (k > 0) p.appendChild(document.createTextNode(' '));
        p.appendChild(itemNodes(x));
      });
      text = [];
    };
    if (shown.components.length === 0) {
      text.push(...items('components').filter((x) => x.kind === 'paragraph'));
    }
    for (const x of verdict.items) {
      if (x.role === 'verdict') continue;
      if (x.kind !== 'table') {
        text.push(x);
        continue;
      }
      flush();
      if (tables++ === 0) {
        const scroll = out.appendChild(el('div', 'scroll'));
        scroll.tabIndex = 0;
        scroll.setAttribute('role', 'region');
        scroll.setAttribute('aria-label', 'Counterexample');
        symbolTable(scroll.appendChild(el('table', 'counterexample')), ce.rows,
          ce.indices);
      } else {
        tuple(out, x.rows[0]);
      }
    }
    flush();
    // Too big for tables, the text names the tuple's ends; the page can
    // still show it whole.
    if (ce && tables === 0) tuple(out, ce.missing);
  }

  function tuple(out, symbols) {
    const p = out.appendChild(el('p', 'tuple'));
    // Thousands of symbols are one text node (as long sentences are, dom.js).
    if (symbols.length > 400) {
      p.textContent = symbols.join(' ');
      return;
    }
    symbols.forEach((s, k) => {
      if (k > 0) p.appendChild(document.createTextNode(' '));
      p.appendChild(symbol(s));
    });
  }

  // Draws dependency preservation: a long list folds, its lines built
  // while the fold is open (dom.js).
  function drawPreservation() {
    const box = clear($('preservation'));
    const all = shown.preservation;
    const line = (k) => {
      const p = all[k];
      const li = el('li', p.preserved ? 'kept' : 'lost');
      const d = shown.dependencies[p.dependency];
      window.losslessAnalysis.points(li.appendChild(el('code', '', d.text)),
        { lhs: d.lhs, rhs: d.rhs });
      li.appendChild(document.createTextNode(p.outcome));
      return li;
    };
    if (all.length <= kLongList) {
      const ul = box.appendChild(el('ul'));
      all.forEach((_, k) => ul.appendChild(line(k)));
    } else {
      box.appendChild(fold('long', all.length.toLocaleString('en') +
        ' dependencies', () => paged('ul', '', all.length, line)));
    }
    $('preservation-summary').textContent = joined(paragraphs('preservation'));
    $('preservation-section').hidden = false;
  }

  // The analyses, section by section (analysis.js); a suggested
  // decomposition or the repair's component is loaded and checked.
  function renderAnalysis(json, element) {
    window.losslessAnalysis.draw(json, $('analysis'), element,
      (text) => {
        put(text);
        run(true);
        input.scrollIntoView({ behavior: 'smooth' });
      },
      (line) => {
        const text = input.value;
        put(text + (text === '' || text.endsWith('\n') ? '' : '\n') + line);
        run(true);
      });
  }

  // Puts `text` in the text area for a button (an example, a suggested
  // decomposition, the repair) as an edit that Ctrl+Z takes back, and keeps
  // the learner's own input for "Back to my input": the text as it was
  // before the first such button since the learner last typed.
  let mine = null;      // the learner's own input, while a button's is shown
  let putting = false;  // the text area's input event is a button's
  let putText = null;   // the text the last button put there
  function put(text) {
    if (mine === null) mine = input.value;
    const focused = document.activeElement;
    putting = true;
    // A very long text goes in at once: an edit of it would be slow.
    if (text.length + input.value.length < 200000) {
      input.focus();
      input.select();
      if (!document.execCommand('insertText', false, text)) input.value = text;
    } else {
      input.value = text;
    }
    putting = false;
    if (input.value !== text) input.value = text;
    putText = text;
    $('back-to-mine').hidden = mine === text;
    if (focused && focused !== input && focused.isConnected) focused.focus();
  }
  $('back-to-mine').addEventListener('click', () => {
    const text = mine;
    put(text);
    mine = null;
    $('back-to-mine').hidden = true;
    run(true, true);
    input.focus();
  });

  function drawWarnings(warnings) {
    const list = clear($('warnings'));
    for (const w of warnings) {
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
    $('no-warnings').hidden = warnings.length > 0;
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

  function status(text) {
    $('status').textContent = text;
    $('result').classList.toggle('working', text !== '');
  }

  // Marks the sections below the verdict as those of an older input, until
  // the new explanation replaces them.
  const below = ['chase', 'preservation-section', 'analysis'];
  function outdated(old) {
    for (const id of below) {
      $(id).classList.toggle('outdated', old);
      $(id).setAttribute('aria-busy', String(old));
    }
  }

  // The tableau, the stepper and the outcome, once the explanation is in:
  // The columns in the order the learner chose (learn.js).
  function arrange() {
    order = window.losslessLearn.columnOrder(shown);
    place = [];
    order.forEach((c, k) => { place[c] = k; });
  }

  // Draws the tableau again as it stands, its rows put in a few at a time
  // as after Check (buildWhole), so that a redraw of a large one runs no
  // long task either.
  function redrawTableau() {
    if (tableau.whole) {
      const attached = buildWhole(true);
      markWhole();
      return attached;
    }
    drawWindow(true);
    return Promise.resolve();
  }

  // Draws the tableau and the outcome again in the columns' order chosen.
  function rearrange() {
    if (!shown || $('tableau').hidden) return;
    arrange();
    redrawTableau();
    drawOutcome();
  }

  // `initial` is the initial tableau as rows of text when the explanation
  // leaves it out, null when it is too big to draw.
  function drawChase(initial) {
    pausePlay();
    $('chase').hidden = false;
    // The last pass's line is an older chase's until the stepper says.
    $('last-pass').hidden = true;
    const big = !shown.tableaux && initial === null;
    $('too-big').hidden = !big;
    $('tableau').hidden = big;
    $('tableau-scroll').hidden = big;
    for (const b of document.querySelectorAll('.stepper, .keys, #step-text')) {
      b.hidden = big;
    }
    // The notation, and what the bar means, as the text says them.
    clear($('legend')).appendChild(withSymbols(joined(paragraphs('initial'))));
    const rows = shown.components.length;
    const cols = shown.columns.length;
    const count = (n) => n.toLocaleString('en');
    $('too-big').textContent = big ? 'The tableau has ' + count(rows) +
      ' rows and ' + count(cols) + ' columns, ' + count(rows * cols) +
      ' cells: more than this page draws (' + count(kMaxCells) + ' cells).' : '';
    at = 0;
    arrange();
    tableau.rows = shown.tableaux ? shown.initial.map((r) => r.slice()) : [];
    tableau.texts = initial;
    tableau.whole = shown.tableaux && rows <= kWhole && cols <= kWhole;
    const box = $('tableau-scroll');
    box.classList.toggle('windowed', !tableau.whole);
    box.scrollTop = 0;
    box.scrollLeft = 0;
    $('tableau').style.width = '';
    if (big) {
      $('outcome').hidden = false;
      $('outcome-later').hidden = true;
      clear($('tableau'));
      hintScroll();
      return;
    }
    drawPasses();
    let attached = Promise.resolve();
    if (tableau.whole) {
      attached = buildWhole(true);
      markWhole();
    } else {
      drawWindow(true);
    }
    drawStepper();
    requestAnimationFrame(hintScroll);
    return attached;
  }

  // Explains the text area's input: the verdict and warnings first, then
  // the tableau and its steps, the outcome, preservation and the analyses,
  // each painted as it is ready. A run after typing leaves the page as it is
  // when the input is the one shown, so that it cannot send the stepper back
  // to the start; Check always runs. `fromCheck`: the learner asked, so the
  // verdict is scrolled into sight.
  async function run(always, fromCheck) {
    clearTimeout(timer);
    if (always !== true && input.value === explained) return;
    if (running) library.stop();
    const text = input.value;
    explained = text;
    window.losslessLearn.link();
    // Each character is one byte of UTF-8 or more.
    if (text.length > kMaxInput / 4) {
      const bytes = new Blob([text]).size;
      if (bytes > kMaxInput) {
        refuse(bytes);
        return;
      }
    }
    const mine = ++running;
    const current = () => running === mine;
    status('Working…');
    $('result').classList.remove('stale');
    outdated(true);
    try {
      // With "->>" lines read as multivalued dependencies (learn.js) the
      // whole explanation comes at once: their chase has no verdict alone.
      const name = window.losslessLearn.explainName();
      let next = name === 'explainJson' ? null : await library.read(name, text);
      const head = next ?? JSON.parse(await library.call('verdictJson', text));
      if (!current()) return;
      const lossless = head.verdict === 'lossless';
      showVerdict(lossless ? 'Lossless' : 'Not lossless',
        lossless ? 'lossless' : 'lossy');
      drawWarnings(head.warnings);
      if (fromCheck) reveal($('result'));
      status('Working on the steps and the analysis…');
      next = next ?? await library.read('explainJson', text);
      if (!current()) return;
      let initial = null;
      if (!next.tableaux) {
        initial = JSON.parse(await library.call('initialJson', text, kMaxCells));
      }
      await painted();
      if (!current()) return;
      shown = multivaluedView(next);
      const attached = drawChase(initial);
      $('chase').classList.remove('outdated');
      await attached;
      await painted();
      if (!current()) return;
      drawOutcome();
      drawPreservation();
      await painted();
      if (!current()) return;
      renderAnalysis(shown, $('analysis-body'));
      // A very long sentence comes in a part a frame (dom.js).
      await window.losslessDom.written();
      if (!current()) return;
      outdated(false);
      status('');
      running = 0;
    } catch (e) {
      if (e === stopped || !current()) return;
      running = 0;
      status('');
      outdated(false);
      showVerdict('The library failed on this input: ' + e.message, 'error');
    }
  }

  // An input too long for the page: the verdict's place says so, with the
  // numbers, and nothing of an older input stays below it.
  function refuse(bytes) {
    if (running) library.stop();
    running = 0;
    shown = null;
    status('');
    outdated(false);
    drawWarnings([]);
    for (const id of below) $(id).hidden = true;
    $('closure-calculator').hidden = true;
    const count = (n) => n.toLocaleString('en');
    showVerdict('This input has ' + count(bytes) + ' bytes: the page checks ' +
      'inputs of up to ' + count(kMaxInput) + ' bytes (1 MB). The command ' +
      'line, lossless, checks larger ones.', 'error');
  }

  // Scrolls `e` into sight when it is not: on a phone the verdict lies
  // below the text area.
  function reveal(e) {
    const box = e.getBoundingClientRect();
    if (box.top < 0 || box.bottom > window.innerHeight) {
      e.scrollIntoView({ block: 'start' });
    }
  }

  // How long typing must pause before the input is checked again: longer
  // for a longer input, whose explanation takes longer.
  function pause() {
    return Math.min(3000, 300 + input.value.length / 20);
  }

  // Play: a step every so often (the speed menu) up to the end; any other
  // way of stepping, or a new run, pauses it.
  let playing = 0;
  function pausePlay() {
    clearInterval(playing);
    playing = 0;
    $('play').setAttribute('aria-pressed', 'false');
    $('play').textContent = '▶ Play';
  }
  function play() {
    if (!shown) return;
    if (at === shown.steps.length) go(0);
    $('play').setAttribute('aria-pressed', 'true');
    $('play').textContent = '⏸ Pause';
    playing = setInterval(() => {
      if (!shown || at >= shown.steps.length) {
        pausePlay();
        return;
      }
      go(at + 1);
      if (at === shown.steps.length) pausePlay();
    }, Number($('speed').value));
  }
  $('play').addEventListener('click', () => (playing ? pausePlay() : play()));
  $('speed').addEventListener('change', () => {
    if (playing) {
      pausePlay();
      play();
    }
  });
  for (const id of ['first', 'back', 'next', 'last', 'slider', 'pass']) {
    $(id).addEventListener(id === 'slider' ? 'input' : id === 'pass' ? 'change'
      : 'click', pausePlay);
  }
  $('first').addEventListener('click', () => go(0));
  $('back').addEventListener('click', () => go(at - 1));
  $('next').addEventListener('click', () => go(at + 1));
  $('last').addEventListener('click', () => go(shown.steps.length));
  $('slider').addEventListener('input', () => go(Number($('slider').value)));
  $('pass').addEventListener('change', () => {
    const o = $('pass').selectedOptions[0];
    if (o) go(Number(o.dataset.step));
  });
  $('check').addEventListener('click', () => {
    // Checked as changed by other means than a button: the learner's own.
    if (mine !== null && input.value !== putText) {
      mine = null;
      $('back-to-mine').hidden = true;
    }
    run(true, true);
  });
  for (const b of document.querySelectorAll('button.example')) {
    b.addEventListener('click', () => {
      put(b.dataset.text);
      run(true, true);
    });
  }
  input.addEventListener('input', () => {
    if (putting) return;
    // The learner's own edit: the input is theirs again.
    mine = null;
    $('back-to-mine').hidden = true;
    clearTimeout(timer);
    // Editing ends the run under way: its answer would be for old text.
    if (running) {
      library.stop();
      running = 0;
      explained = null;
    }
    $('result').classList.add('stale');
    outdated(true);
    status('Edited: checked again after a pause in typing, or press Check.');
    timer = setTimeout(run, pause());
  });

  // ← and → step, Home and End go to the ends, wherever the focus is but in
  // a field of its own that uses those keys, or in a box they scroll.
  document.addEventListener('keydown', (event) => {
    if (!shown || $('chase').hidden || $('tableau').hidden) return;
    if (event.altKey || event.ctrlKey || event.metaKey || event.shiftKey) return;
    const t = event.target;
    if (t.closest && t.closest('textarea, input, select, [contenteditable], .scroll')) {
      return;
    }
    const to = { ArrowRight: at + 1, ArrowLeft: at - 1, Home: 0,
      End: shown.steps.length }[event.key];
    if (to === undefined) return;
    event.preventDefault();
    pausePlay();
    go(to);
  });

  // The projector look: larger type, stronger colours.
  $('projector').addEventListener('click', () => {
    const on = document.body.classList.toggle('projector');
    $('projector').setAttribute('aria-pressed', String(on));
    if (!shown || $('tableau').hidden) return;
    // The type's size changes the columns' widths.
    redrawTableau().then(hintScroll);
  });

  window.losslessLearn.ready(library.call, { run, redraw: rearrange });
  run(true);
})();
