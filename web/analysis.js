// The analyses on the page, section by section as `lossless --explain` reads
// them: the keys of R and its normal form, the minimal cover, each component
// under its tableau row's number, the 3NF synthesis and the BCNF
// decomposition with why each component is there, and the repair. Every sentence
// is the library's (the JSON's "sections", and the "text" or "line" members
// of its analyses); this file only lays them out, folds long lists away and
// adds the buttons that load a suggestion into the input.
'use strict';

window.losslessAnalysis = (function () {
  // The sections of the analyses, in the order the library gives them.
  const analyses = new Set(['schema', 'keys', 'cover', 'component',
    'synthesis', 'bcnf', 'repair']);
  // A list longer than this is folded into a <details> that opens on a click.
  const kLongList = 8;

  function el(tag, cls, text) {
    const e = document.createElement(tag);
    if (cls) e.className = cls;
    if (text !== undefined) e.textContent = text;
    return e;
  }

  function button(text, cls, click) {
    const b = el('button', cls, text);
    b.type = 'button';
    b.addEventListener('click', click);
    return b;
  }

  // A list of lines, folded when long: the summary says how many there are.
  function list(items, cls) {
    const ul = el('ul', cls);
    for (const item of items) ul.appendChild(item);
    if (items.length <= kLongList) return ul;
    const fold = el('details', 'long');
    fold.appendChild(el('summary', '', items.length + ' lines'));
    fold.appendChild(ul);
    return fold;
  }

  // A section's lines: the first as its heading, a run of indented lines as
  // a list, any other line as a paragraph. `mark(line)` gives a line's class.
  // With `file`, the first run is an input file, shown as one.
  function lines(part, texts, mark, file) {
    part.appendChild(el('h3', 'line', texts[0].trim()));
    let run = [];
    let runs = 0;
    const flush = () => {
      if (run.length === 0) return;
      if (file && runs === 0) {
        const pre = part.appendChild(el('pre', 'file'));
        for (const li of run) pre.appendChild(el('span', 'line', li.textContent + '\n'));
      } else {
        part.appendChild(list(run, 'lines'));
      }
      ++runs;
      run = [];
    };
    for (const line of texts.slice(1)) {
      const text = line.trim();
      if (line.startsWith(' ')) {
        run.push(el('li', ['line', mark(text)].join(' ').trim(), text));
      } else {
        flush();
        part.appendChild(el('p', ['line', mark(text)].join(' ').trim(), text));
      }
    }
    flush();
  }

  // The strings of a section (the analyses hold no tables).
  const strings = (s) => s.lines.filter((l) => typeof l === 'string');

  // What a section is about, for a learner who hid the answers: its name and,
  // for a component, the number of its tableau row.
  function label(s, row) {
    return s.name === 'component' ? s.name + ' ' + row : s.name;
  }

  // Draws the analyses of `shown` into `body`, and shows `box` when there are
  // any. `load(text)` puts an input file in the text area and checks it;
  // `append(line)` adds a line to the input and checks it.
  function draw(shown, box, body, load, append) {
    while (body.firstChild) body.removeChild(body.firstChild);
    const a = shown.analysis;
    box.hidden = !a;
    if (!a) {
      document.dispatchEvent(new CustomEvent('lossless:analysis'));
      return;
    }
    // Every breach's reason, to mark the lines that say why a form is missed.
    const reasons = new Set();
    for (const p of a.components) {
      for (const b of p.breaches) reasons.add(b.reason);
    }
    for (const b of a.schema_form.breaches) reasons.add(b.reason);
    const mark = (text) => reasons.has(text) ? 'breach' : '';

    // With multivalued dependencies, the steps of their chase and 4NF come
    // first: the tableau above shows no steps for them.
    if (shown.multivalued) {
      for (const name of ['chase', 'fourth']) {
        const s = shown.sections.find((x) => x.name === name);
        if (!s) continue;
        const part = body.appendChild(el('section', 'part'));
        part.dataset.key = name === 'chase' ? 'multivalued' : name;
        part.dataset.label = part.dataset.key;
        lines(part, strings(s), () => '');
      }
    }

    // Many components fold away together.
    const count = a.components.length;
    let components = body;
    let component = 0;
    for (const s of shown.sections.filter((x) => analyses.has(x.name))) {
      if (s.name === 'component' && component === 0 && count > kLongList) {
        components = body.appendChild(el('details', 'long components'));
        components.appendChild(el('summary', '', count + ' components'));
      }
      const part = (s.name === 'component' ? components : body)
        .appendChild(el('section', 'part'));
      part.dataset.key = s.name;
      const row = s.name === 'component'
        ? a.components[component++].component + 1 : 0;
      if (row) part.dataset.row = row;
      part.dataset.label = label(s, row);
      const texts = strings(s);
      lines(part, texts, mark, s.name === 'synthesis' || s.name === 'bcnf');
      // The normal form of the whole schema, the keys section's own line,
      // also heads the analyses.
      if (s.name === 'keys') {
        const form = texts.find((l) => l.startsWith('normal form of R'));
        if (form) {
          body.insertBefore(el('p', 'schema-form', form.trim()),
            body.firstChild);
        }
      }
      const file = a[s.name];
      // Why each component is there: the synthesis's grounds, the BCNF
      // decomposition's splits.
      const why = s.name === 'synthesis' ? file.grounds
        : s.name === 'bcnf' ? file.splits : null;
      if (why && why.length > 0) {
        part.appendChild(list(why.map((x) => el('li', 'why', x.text)), 'why'));
      }
      if ((s.name === 'synthesis' || s.name === 'bcnf') && file.done) {
        part.appendChild(button('Check this decomposition', 'load',
          () => load(file.text)));
      }
      if (s.name === 'repair' && a.repair.line) {
        part.appendChild(button('Add this component and check', 'repair',
          () => append(a.repair.line)));
      }
    }
    document.dispatchEvent(new CustomEvent('lossless:analysis'));
  }

  return { draw };
})();
