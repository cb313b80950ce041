// What a learner works with around the tableau: the closure calculator, the
// input carried in the page's address (its fragment, which no browser sends
// anywhere), "hide the answers", the order of the tableau's columns and the
// reading of multivalued dependencies. Every sentence shown comes from the
// library; this file only asks it and lays the answer out.
//
// The page (app.js) calls in through `window.losslessLearn`: `ready(call,
// page)` with its way into the library (its worker), `explainName()` for the library call
// that explains the input, and `columnOrder(shown)` when it draws a table.
'use strict';

window.losslessLearn = (function () {
  const $ = (id) => document.getElementById(id);

  let loaded;
  const library = new Promise((done) => { loaded = done; });
  let page = null; // { run(always), redraw() } from app.js

  // The one way into the library for this file: the binding `name` called
  // with `args`, its answer as a promise, so that the call can move to a
  // worker without its callers changing.
  function call(name, ...args) {
    return library.then((into) => into(name, ...args));
  }

  const { el, clear, sentence } = window.losslessDom;

  // The controls, built once the page's own elements are there.
  const options = el('div', 'learn-options');
  options.innerHTML = `
    <label><input type="checkbox" id="mvd"> multivalued dependencies (<code>-&gt;&gt;</code>)</label>
    <label><input type="checkbox" id="hide-answers"> hide the answers</label>
    <label for="column-order">columns</label>
    <select id="column-order">
      <option value="bytes">in byte order</option>
      <option value="written">as written</option>
      <option value="natural">by name, A2 before A10</option>
    </select>
    <button type="button" id="copy-link">Copy link</button>
    <span id="copy-said" role="status"></span>
    <p id="link-note" hidden></p>`;
  const calculator = el('section', '');
  calculator.id = 'closure-calculator';
  calculator.hidden = true;
  calculator.innerHTML = `
    <h2>Closure</h2>
    <form id="closure-form">
      <label for="closure-x">X</label>
      <input id="closure-x" type="text" spellcheck="false" autocapitalize="off"
        autocomplete="off" placeholder="A,B">
      <button type="submit" id="closure-go">X⁺</button>
    </form>
    <div id="closure-out" aria-live="polite"></div>`;
  document.querySelector('#editor .buttons').after(options);
  $('analysis').before(calculator);

  // Lecture mode (the projector, app.js) folds the editor away but for its
  // buttons, so that the step's sentence and the tableau fit on one screen:
  // this button, first of them, unfolds it and folds it again.
  const unfold = el('button', '', 'Show the input');
  unfold.type = 'button';
  unfold.id = 'editor-toggle';
  unfold.setAttribute('aria-expanded', 'false');
  unfold.setAttribute('aria-controls', 'input');
  document.querySelector('#editor .buttons').prepend(unfold);
  unfold.addEventListener('click', () => {
    const open = document.body.classList.toggle('editor-open');
    unfold.setAttribute('aria-expanded', String(open));
    unfold.textContent = open ? 'Hide the input' : 'Show the input';
  });

  const input = $('input');
  const mvd = $('mvd');
  const hide = $('hide-answers');
  const order = $('column-order');

  // What other parts of the page put in the address (practice's exercise):
  // functions that give [key, value] pairs.
  const carried = [];
  function carry(pairs) {
    carried.push(pairs);
  }

  // The address: the input, each option away from its default, and what
  // the other parts carry.
  function fragment(withInput = true) {
    const p = new URLSearchParams();
    if (withInput) p.set('input', input.value);
    for (const pairs of carried) {
      for (const [key, value] of pairs()) p.set(key, value);
    }
    if (mvd.checked) p.set('mvd', '1');
    if (hide.checked) p.set('hide', '1');
    if (order.value !== 'bytes') p.set('order', order.value);
    return '#' + p.toString();
  }

  // The address the page was opened with, before any run rewrites it.
  const opened = new URLSearchParams(location.hash.slice(1));

  function readFragment() {
    const p = new URLSearchParams(location.hash.slice(1));
    if (p.has('input')) input.value = p.get('input');
    mvd.checked = p.get('mvd') === '1';
    hide.checked = p.get('hide') === '1';
    const o = p.get('order');
    if ([...order.options].some((x) => x.value === o)) order.value = o;
  }
  readFragment();
  // A link followed in the same tab changes only the fragment.
  window.addEventListener('hashchange', () => {
    readFragment();
    $('check').click();
  });

  // The address says what the page shows: the page calls this as each run
  // starts, and so does each option. A link longer than kMaxLink opens in
  // no browser to be sure of (Chromium's stop at 2 MB): the address then
  // keeps the options alone, and the page says so.
  const kMaxLink = 500000;
  function link() {
    // A link is never shorter than its input: a longer one is not built.
    let f = input.value.length > kMaxLink ? null : fragment();
    const long = f === null || f.length > kMaxLink;
    const note = $('link-note');
    note.hidden = !long;
    if (long) {
      const most = kMaxLink.toLocaleString('en');
      note.textContent = 'This input is too long for a link: its link would ' +
        'have ' + (f === null ? 'more than ' + most : f.length.toLocaleString('en')) +
        ' characters, and a link of this page carries up to ' + most +
        '. The address keeps the options alone.';
      f = fragment(false);
    }
    history.replaceState(null, '', f === '#' ? location.pathname + location.search : f);
  }
  mvd.addEventListener('change', () => $('check').click());
  order.addEventListener('change', () => {
    link();
    if (page) page.redraw();
  });
  hide.addEventListener('change', () => {
    link();
    conceal();
  });
  $('copy-link').addEventListener('click', async () => {
    link();
    const said = $('copy-said');
    try {
      await navigator.clipboard.writeText(location.href);
      said.textContent = $('link-note').hidden ? 'Link copied.'
        : 'Link copied, without the input.';
    } catch {
      said.textContent = 'The browser did not let the page copy: copy the ' +
        'address from its bar.';
    }
  });

  // The library call that explains the input.
  function explainName() {
    return mvd.checked ? 'explainMvdJson' : 'explainJson';
  }

  // The columns in the order chosen, as column numbers: those of the
  // components first and those named only in dependencies after, as in the
  // tool's own order, each group in its own order.
  function columnOrder(shown) {
    const all = shown.columns.map((_, c) => c);
    if (order.value === 'bytes') return all;
    let rank;
    if (order.value === 'written') {
      // Where each name first appears, reading the lines in input order.
      const lines = [
        ...shown.components.map((c) => ({ line: c.line, names: c.names })),
        ...shown.dependencies.map((d) => ({ line: d.line,
          names: d.lhs.concat(d.rhs) })),
      ].sort((x, y) => x.line - y.line);
      const first = new Map();
      for (const l of lines) {
        for (const n of l.names) if (!first.has(n)) first.set(n, first.size);
      }
      rank = (c) => first.get(shown.columns[c]) ?? first.size + c;
    } else {
      const names = new Intl.Collator('en', { numeric: true });
      const byName = all.slice().sort((x, y) =>
        names.compare(shown.columns[x], shown.columns[y]) || x - y);
      const at = new Map(byName.map((c, k) => [c, k]));
      rank = (c) => at.get(c);
    }
    const by = (x, y) => rank(x) - rank(y);
    return all.slice(0, shown.inside).sort(by)
      .concat(all.slice(shown.inside).sort(by));
  }

  // Hides every answer behind a button that reveals it, when asked to:
  // the verdict, the outcome under the tableau, the marks of the final
  // tableau that give it away, the step counts, preservation, every
  // analysis (those in a fold too, as it opens) and the closure
  // calculator's key verdict. Each is revealed on its own; its button then
  // hides it again, and the focus stays on the control.
  const revealed = new Set(); // the labels of the answers revealed
  function answers() {
    const parts = [];
    for (const [id, label] of [['result', 'verdict'], ['counts', 'step counts'],
      ['marks', 'marks of the outcome'], ['outcome-part', 'outcome'],
      ['preservation-section', 'dependency preservation']]) {
      $(id).dataset.label = label;
      parts.push($(id));
    }
    return parts.concat([...document.querySelectorAll(
      '#analysis .part, #closure-out .closure-verdict')]);
  }

  function conceal() {
    // The control with the focus is replaced: its successor takes it.
    const focused = document.activeElement;
    const had = focused?.matches?.('button.reveal, button.rehide')
      ? focused.dataset.of : null;
    for (const part of answers()) {
      const label = part.dataset.label;
      const hidden = hide.checked && !revealed.has(label);
      part.classList.toggle('concealed', hidden);
      let control = part.querySelector(':scope > button.reveal, :scope > button.rehide');
      const want = !hide.checked ? null : hidden ? 'reveal' : 'rehide';
      if (control && !control.classList.contains(want)) {
        control.remove();
        control = null;
      }
      if (want && !control) {
        control = el('button', want, (hidden ? 'Reveal: ' : 'Hide again: ') + label);
        control.type = 'button';
        control.dataset.of = label;
        control.setAttribute('aria-expanded', String(!hidden));
        control.addEventListener('click', () => {
          if (hidden) revealed.add(label); else revealed.delete(label);
          conceal();
        });
        // After the section's own title, when it has one.
        const title = part.querySelector(':scope > h2');
        if (title) title.after(control); else part.prepend(control);
        if (had === label) control.focus();
      }
    }
    const form = document.querySelector('#analysis .schema-form');
    form?.classList.toggle('concealed', hide.checked && !revealed.has(form.dataset.of));
    document.body.classList.toggle('marks-hidden',
      $('marks').classList.contains('concealed'));
  }
  // A new analysis is a new exercise: all of it hidden again.
  document.addEventListener('lossless:analysis', () => {
    revealed.clear();
    conceal();
    calculator.hidden = false;
    if ($('closure-x').value.trim() !== '') closure(); else clear($('closure-out'));
  });
  // A fold of the analyses built its content, or showed more of it.
  document.addEventListener('lossless:fold', conceal);

  // The closure calculator: X+ under the input's dependencies, the
  // library's sentences by kind, a step an entry of the list.
  async function closure() {
    const out = $('closure-out');
    const answer = JSON.parse(await call('closureStepsJson', input.value,
      $('closure-x').value, mvd.checked));
    clear(out);
    // The last sentence says whether X is a key: an answer of its own.
    revealed.delete('key or not');
    let list = null;
    answer.items.forEach((x, k) => {
      if (k === answer.items.length - 1 && x.kind === 'paragraph') {
        const part = out.appendChild(el('div', 'closure-verdict'));
        part.dataset.label = 'key or not';
        part.appendChild(sentence('p', 'line', x));
      } else if (x.kind === 'entry') {
        if (!list) list = out.appendChild(el('ul', 'closure-steps'));
        list.appendChild(sentence('li', 'line', x));
      } else {
        list = null;
        out.appendChild(sentence('p', 'line', x));
      }
    });
    conceal();
  }
  $('closure-form').addEventListener('submit', (e) => {
    e.preventDefault();
    closure();
  });

  // Called by the page with its way into the library: `into(name, ...args)`,
  // a promise of the binding's answer.
  function ready(into, pageHooks) {
    page = pageHooks;
    loaded(into);
  }

  return { call, ready, explainName, columnOrder, link, carry, opened };
})();
