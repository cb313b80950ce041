// The analysis view: every section of the library's explanation that the
// page has no view of its own for, in the library's order, each item drawn
// by its kind (doc/json.md, "items"): the keys of R and its normal form, the
// minimal cover, each component under its tableau row's number, the 3NF
// synthesis and the BCNF decomposition with why each component is there, the
// repair, and any section the library adds. Every sentence is the library's;
// this file only lays them out, folds long lists away and adds the buttons
// that load a suggestion into the input. A component or a dependency it
// names lights up its row or its columns in the tableau while pointed at.
'use strict';

window.losslessAnalysis = (function () {
  const { el, clear, spans, fold, paged, longText, itemNodes, later } = window.losslessDom;
  // The sections the page draws in views of its own (app.js), above this
  // one: every other section the library gives is drawn here, in its order,
  // whether or not this file knows its name. With multivalued dependencies
  // the tableau above shows no steps of their chase, so that is drawn here.
  const drawnElsewhere = ['components', 'initial', 'chase', 'final', 'verdict',
    'preservation'];
  const multivaluedHere = ['chase'];
  // A list longer than this is folded into a <details> that opens on a click.
  const kLongList = 8;

  // ---- Pointing at a component or a dependency ----
  //
  // A component or a dependency that the analyses (or the preservation
  // list) name lights up in the tableau while it is under the pointer or has
  // the focus: the component's row, or the columns of the dependency's left
  // side and, in another look, of its right side. One listener for the whole
  // page finds what the element under it stands for, so that thousands of
  // items cost no listener each; the light is a short style sheet of rules by
  // row and column number, which also holds for the rows and columns that a
  // tableau drawn a window at a time draws later.
  const standsFor = new WeakMap(); // element -> { row } or { lhs, rhs }
  let columnOf = new Map();        // name -> column number, of the tableau
  const light = document.head.appendChild(el('style'));
  light.id = 'pointed-light';
  const pointLegend = el('ul', '');
  pointLegend.id = 'point-legend';
  pointLegend.hidden = true;
  pointLegend.setAttribute('aria-label', 'What the light of the item pointed at means');
  document.getElementById('mark-legend')?.after(pointLegend);

  // Makes `e` stand for `what`: a tableau row ({ row }, from 0) or a
  // dependency ({ lhs, rhs }, names); `focus`, `e` or an element in it,
  // takes the keyboard's focus for it.
  function points(e, what, focus = e) {
    standsFor.set(e, what);
    e.classList.add('points');
    if (focus.tabIndex < 0) focus.tabIndex = 0;
    return e;
  }

  // Lights what `what` stands for in the tableau, or nothing.
  function lightUp(what) {
    const rules = [];
    const legend = [];
    if (what && what.row !== undefined) {
      const tr = `#tableau tbody tr[data-row="${what.row}"]`;
      rules.push(`${tr} > th.label { background: var(--point-row) !important; ` +
        'color: #fff !important; }',
      `${tr} > th.label .row-number { color: #fff !important; }`,
      `${tr} > td { background-image: var(--point-row-cells); }`);
      legend.push(['row', 'row ' + (what.row + 1) + ': the component pointed at']);
    } else if (what) {
      const sides = [['lhs', what.lhs], ['rhs', what.rhs]];
      const lit = new Set();
      for (const [side, names] of sides) {
        for (const name of names) {
          const c = columnOf.get(name);
          if (c === undefined || lit.has(c)) continue;
          lit.add(c);
          rules.push(`#tableau thead th[data-col="${c}"] { background: ` +
            `var(--point-${side}) !important; color: #fff !important; }`,
          `#tableau td[data-col="${c}"] { background-image: var(--point-${side}-cells); }`);
        }
      }
      legend.push(['lhs', 'the columns of the left side of the dependency pointed at'],
        ['rhs', 'the columns of its right side']);
    }
    light.textContent = rules.join('\n');
    clear(pointLegend);
    for (const [mark, text] of legend) {
      const li = pointLegend.appendChild(el('li'));
      li.appendChild(el('span', 'swatch point-' + mark)).setAttribute('aria-hidden', 'true');
      li.appendChild(document.createTextNode(text));
    }
    // A tableau too big to draw has nothing to light.
    pointLegend.hidden = rules.length === 0 || document.getElementById('tableau').hidden;
  }

  // What the pointer is over and what has the focus: the pointer's wins.
  // The light changes only when what it stands for does, so that moving
  // the focus among the page's other controls restyles nothing.
  let underPointer = null;
  let focused = null;
  let lit;
  const pointed = (target) => target?.closest?.('.points') ?? null;
  function relight() {
    const what = standsFor.get(underPointer ?? focused);
    if (what === lit) return;
    lit = what;
    lightUp(what);
  }
  document.addEventListener('pointerover', (e) => {
    const now = pointed(e.target);
    if (now === underPointer) return;
    underPointer = now;
    relight();
  });
  document.documentElement.addEventListener('pointerleave', () => {
    underPointer = null;
    relight();
  });
  document.addEventListener('focusin', (e) => {
    focused = pointed(e.target);
    relight();
  });
  document.addEventListener('focusout', (e) => {
    if (pointed(e.relatedTarget) !== null) return;
    focused = null;
    relight();
  });

  // A sentence's runs as nodes (dom.js), each dependency in it, names on
  // both sides of "->" (or "->>") parted by ",", as the input writes one,
  // made to stand for its sides. A sentence of very many runs is drawn as
  // one text node, and names none apart.
  const kManyRuns = 400;
  const isName = (r) => r?.name !== undefined;
  const isText = (r, t) => r !== undefined && r.name === undefined && r.text === t;
  function linked(runs) {
    if (runs.length > kManyRuns) return spans(runs);
    const out = document.createDocumentFragment();
    // The names of a side starting at run k, and the run after them.
    const side = (k) => {
      const names = [runs[k].name];
      while (isText(runs[k + 1], ',') && isName(runs[k + 2])) {
        k += 2;
        names.push(runs[k].name);
      }
      return { names, end: k + 1 };
    };
    let plain = 0; // the first run not drawn yet
    for (let k = 0; k < runs.length;) {
      if (!isName(runs[k]) || (k > 0 && isText(runs[k - 1], ','))) {
        ++k;
        continue;
      }
      const lhs = side(k);
      const arrow = runs[lhs.end];
      if (!(isText(arrow, '->') || isText(arrow, '->>')) || !isName(runs[lhs.end + 1])) {
        k = lhs.end;
        continue;
      }
      const rhs = side(lhs.end + 1);
      out.appendChild(spans(runs.slice(plain, k)));
      const dep = out.appendChild(el('span', 'dependency'));
      dep.appendChild(spans(runs.slice(k, rhs.end)));
      points(dep, { lhs: lhs.names, rhs: rhs.names });
      plain = k = rhs.end;
    }
    out.appendChild(spans(runs.slice(plain)));
    return out;
  }

  // An element of `tag` and `cls` holding the sentence of `item`, its
  // dependencies standing for their sides.
  function sentence(tag, cls, item) {
    const e = el(tag, cls);
    // A packed sentence (dom.js) is one of very many runs: text alone.
    e.appendChild(item.packed ? itemNodes(item) : linked(item.spans));
    return e;
  }

  function button(text, cls, click) {
    const b = el('button', cls, text);
    b.type = 'button';
    b.addEventListener('click', click);
    return b;
  }

  // A list of `count` items that `make()` builds, folded when long: the
  // summary says how many there are, and the items are built only while
  // the fold is open.
  function list(count, make, cls) {
    const ul = () => {
      const u = el('ul', cls);
      for (const item of make()) u.appendChild(item);
      return u;
    };
    if (count <= kLongList) return ul();
    return fold('long', count + ' lines', () => {
      const all = make();
      return paged('ul', cls, all.length, (k) => all[k]);
    });
  }

  // A run of entries as a list, an entry deeper than the one before it in a
  // list of its own inside that one; long lists fold.
  function entries(run) {
    const top = Math.min(...run.map((x) => x.depth));
    const count = run.filter((x, k) => k === 0 || x.depth === top).length;
    return list(count, () => entryItems(run, top), 'lines');
  }

  function entryItems(run, top) {
    const items = [];
    const open = []; // the <ul> of each depth below the top, innermost last
    for (const x of run) {
      const li = sentence('li', ['line', x.role === 'breach' ? 'breach' : '']
        .join(' ').trim(), x);
      const depth = x.depth - top;
      open.length = Math.min(open.length, depth);
      if (depth === 0 || items.length === 0) {
        items.push(li);
        open.length = 0;
        continue;
      }
      while (open.length < depth) {
        const parent = open.at(-1)?.lastChild ?? items.at(-1);
        open.push(parent.appendChild(el('ul', 'lines')));
      }
      open.at(-1).appendChild(li);
    }
    return items;
  }

  // A table of the library's cells: the header's names, each row led by its
  // label when there are labels.
  function table(x) {
    const box = el('div', 'scroll');
    box.tabIndex = 0;
    box.setAttribute('role', 'region');
    box.setAttribute('aria-label', 'Table');
    const t = box.appendChild(el('table', 'cells'));
    const head = t.appendChild(el('thead')).appendChild(el('tr'));
    if (x.labels.length > 0) head.appendChild(el('th', 'corner', ''));
    x.header.forEach((name, c) => {
      const th = head.appendChild(el('th', c === x.inside && c > 0
        ? 'outside-first' : ''));
      th.scope = 'col';
      th.appendChild(el('bdi', '', window.losslessDom.shownName(name)));
    });
    const body = t.appendChild(el('tbody'));
    x.rows.forEach((row, r) => {
      const tr = body.appendChild(el('tr'));
      if (x.labels.length > 0) {
        const th = tr.appendChild(el('th', 'label', x.labels[r]));
        th.scope = 'row';
      }
      row.forEach((cell, c) => tr.appendChild(el('td', c === x.inside && c > 0
        ? 'outside-first' : '', cell)));
    });
    return box;
  }

  // A line of a file longer than this is put in at a later frame.
  const kLongLine = 300000;

  // A section's items by kind: a heading, a paragraph, a run of entries as
  // a list, a table, and a run of file lines as the input file they are.
  function items(part, all) {
    for (let k = 0; k < all.length;) {
      const x = all[k];
      let end = k + 1;
      while (end < all.length && all[end].kind === x.kind &&
        (x.kind === 'entry' || x.kind === 'file')) ++end;
      if (x.kind === 'heading') {
        part.appendChild(sentence('h3', 'line', x));
      } else if (x.kind === 'paragraph') {
        part.appendChild(sentence('p', 'line', x));
      } else if (x.kind === 'entry') {
        part.appendChild(entries(all.slice(k, end)));
      } else if (x.kind === 'table') {
        part.appendChild(table(x));
      } else if (x.kind === 'file') {
        // A box that scrolls sideways takes the focus, so that the keys
        // scroll it.
        const pre = part.appendChild(el('pre', 'file'));
        pre.tabIndex = 0;
        pre.setAttribute('role', 'region');
        pre.setAttribute('aria-label', 'Input file');
        for (const f of all.slice(k, end)) {
          // A line of a megabyte or so is put in at a later frame: it takes
          // as long as one to lay out. A line of a file is never cut.
          const line = pre.appendChild(el('span', 'line'));
          if (f.shown.length > kLongLine) later(line, f.shown + '\n');
          else line.textContent = f.shown + '\n';
        }
      }
      k = end;
    }
  }

  // What a section is about, for a learner who hid the answers: its name and,
  // for a component, the number of its tableau row.
  function label(s, row) {
    return s.name === 'component' ? s.name + ' ' + row : s.name;
  }

  // The sections this view draws, in the library's order.
  function drawnHere(shown) {
    const here = new Set(shown.multivalued ? multivaluedHere : []);
    const elsewhere = new Set(drawnElsewhere.filter((n) => !here.has(n)));
    return shown.sections.filter((s) => !elsewhere.has(s.name));
  }

  // Draws the sections of `shown` that the page has no view of its own for
  // into `body`, and shows `box` when there are any. `load(text)` puts an
  // input file in the text area and checks it; `append(line)` adds a line to
  // the input and checks it.
  function draw(shown, box, body, load, append) {
    clear(body);
    const a = shown.analysis;
    columnOf = new Map(shown.columns.map((name, c) => [name, c]));
    underPointer = null;
    focused = null;
    lit = undefined;
    lightUp(undefined);
    const sections = drawnHere(shown);
    box.hidden = sections.length === 0;
    // One section as a part of the view; a component's part is under its
    // tableau row's number (its place among the analyses' components).
    const part = (s, component) => {
      const p = el('section', 'part');
      p.dataset.key = s.name === 'chase' ? 'multivalued' : s.name;
      const c = s.name === 'component' ? a?.components[component] : null;
      const row = c ? c.component + 1 : 0;
      if (row) p.dataset.row = row;
      p.dataset.label = s.name === 'chase' ? 'multivalued chase'
        : s.title ?? label({ name: p.dataset.key }, row);
      items(p, s.items);
      // A component's section stands for its tableau row; its heading
      // takes the focus.
      if (row) points(p, { row: row - 1 }, p.querySelector(':scope > h3') ?? p);
      extras(p, s.name, a, load, append);
      if (s.name === 'fourth') fourth(p, shown.multivalued, load);
      return p;
    };
    // Many components fold away together, built while the fold is open.
    const components = sections.filter((s) => s.name === 'component');
    let component = 0;
    for (const s of sections) {
      if (s.name === 'component' && components.length > kLongList) {
        if (component++ === 0) {
          body.appendChild(fold('long components',
            components.length + ' components', () => paged('div',
              'components-list', components.length,
              (k) => part(components[k], k), 50)));
        }
        continue;
      }
      const p = body.appendChild(part(s, s.name === 'component' ? component++ : 0));
      // The normal form of the whole schema also heads the analyses, an
      // answer revealed with its section's.
      const form = schemaForm(shown, s);
      if (form) {
        const f = body.insertBefore(sentence('p', 'schema-form', form),
          body.firstChild);
        f.dataset.of = p.dataset.label;
        // Its colour says how far up the forms R is: only BCNF is green,
        // and under multivalued dependencies only 4NF; no breach found
        // before the budget ran out is not known to be 4NF.
        const m = shown.multivalued?.schema;
        f.dataset.form = !shown.multivalued ? a?.schema_form?.form ?? ''
          : !m ? '' : !m.fourth ? 'not 4NF' : m.finished ? '4NF' : '';
      }
    }
    document.dispatchEvent(new CustomEvent('lossless:analysis'));
  }

  // The item of section `s` that says R's normal form, the one that heads
  // the analyses: under multivalued dependencies the form they decide, 4NF,
  // as the 4NF section says it of R (its line on the schema); else the
  // normal form of R under the functional dependencies.
  function schemaForm(shown, s) {
    if (!shown.multivalued) return s.items.find((x) => x.role === 'form');
    if (s.name !== 'fourth') return undefined;
    return s.items.find((x) => x.role === 'form');
  }

  // The 4NF decomposition, an input file read with multivalued
  // dependencies, is loaded by its button as the 3NF and BCNF ones are.
  function fourth(part, m, load) {
    if (!m?.decomposition?.finished) return;
    part.appendChild(button('Check this decomposition', 'load',
      () => load(m.decomposition.text)));
  }

  // What the analyses add to their sections: why each suggested component
  // is there (the synthesis's grounds, the BCNF decomposition's splits), and
  // the buttons that load a suggestion.
  function extras(part, name, a, load, append) {
    if (!a) return;
    if (name === 'synthesis' || name === 'bcnf') {
      const file = a[name];
      const why = name === 'synthesis' ? file.grounds : file.splits;
      if (why.length > 0) {
        part.appendChild(list(why.length,
          () => why.map((x) => {
            const li = el('li', 'why');
            li.appendChild(longText(x.text));
            return li;
          }), 'why'));
      }
      if (file.done) {
        part.appendChild(button('Check this decomposition', 'load',
          () => load(file.text)));
      }
    }
    if (name === 'repair' && a.repair.line) {
      part.appendChild(button('Add this component and check', 'repair',
        () => append(a.repair.line)));
    }
  }

  return { draw, drawnElsewhere, points };
})();
