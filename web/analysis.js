// The analysis view: every section of the library's explanation that the
// page has no view of its own for, in the library's order, each item drawn
// by its kind (doc/json.md, "items"): the keys of R and its normal form, the
// minimal cover, each component under its tableau row's number, the 3NF
// synthesis and the BCNF decomposition with why each component is there, the
// repair, and any section the library adds. Every sentence is the library's;
// this file only lays them out, folds long lists away and adds the buttons
// that load a suggestion into the input.
'use strict';

window.losslessAnalysis = (function () {
  const { el, clear, sentence, fold, paged } = window.losslessDom;
  // The sections the page draws in views of its own (app.js), above this
  // one: every other section the library gives is drawn here, in its order,
  // whether or not this file knows its name. With multivalued dependencies
  // the tableau above shows no steps of their chase, so that is drawn here.
  const drawnElsewhere = ['components', 'initial', 'chase', 'final', 'verdict',
    'preservation'];
  const multivaluedHere = ['chase'];
  // A list longer than this is folded into a <details> that opens on a click.
  const kLongList = 8;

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
          pre.appendChild(el('span', 'line', f.shown + '\n'));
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
        // Its colour says how far up the forms R is: only BCNF is green.
        f.dataset.form = shown.multivalued
          ? (shown.multivalued.schema?.fourth ? '4NF' : 'not 4NF')
          : a?.schema_form?.form ?? '';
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
    return s.items.find((x) => x.kind === 'paragraph' && x.depth === 0 &&
      x.spans[0]?.text?.startsWith('schema R: '));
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
          () => why.map((x) => el('li', 'why', x.text)), 'why'));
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

  return { draw, drawnElsewhere };
})();
