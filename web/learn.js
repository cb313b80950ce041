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
    </select>`;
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

  const input = $('input');
  const mvd = $('mvd');
  const hide = $('hide-answers');
  const order = $('column-order');

  // The address: the input, and each option away from its default.
  function fragment() {
    const p = new URLSearchParams();
    p.set('input', input.value);
    if (mvd.checked) p.set('mvd', '1');
    if (hide.checked) p.set('hide', '1');
    if (order.value !== 'bytes') p.set('order', order.value);
    return '#' + p.toString();
  }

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

  $('check').addEventListener('click', () => {
    history.replaceState(null, '', fragment());
  });
  mvd.addEventListener('change', () => $('check').click());
  order.addEventListener('change', () => page && page.redraw());
  hide.addEventListener('change', conceal);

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

  // Hides every answer behind a button that reveals it, when asked to.
  function conceal() {
    const parts = [...document.querySelectorAll('#analysis .part')];
    // The verdict and preservation, the page's own sections, are answers too.
    for (const [id, label] of [['preservation-section', 'preservation'],
      ['result', 'verdict']]) {
      $(id).dataset.label = label;
      parts.unshift($(id));
    }
    for (const part of parts) {
      const hidden = hide.checked && !part.dataset.revealed;
      part.classList.toggle('concealed', hidden);
      let reveal = part.querySelector(':scope > button.reveal');
      if (hidden && !reveal) {
        reveal = el('button', 'reveal', 'Reveal: ' + part.dataset.label);
        reveal.type = 'button';
        reveal.addEventListener('click', () => {
          part.dataset.revealed = '1';
          conceal();
        });
        // After the section's own title, when it has one.
        const title = part.querySelector(':scope > h2');
        if (title) title.after(reveal); else part.prepend(reveal);
      } else if (!hidden && reveal) {
        reveal.remove();
      }
    }
    document.querySelector('#analysis .schema-form')
      ?.classList.toggle('concealed', hide.checked);
  }
  // A new analysis is a new exercise: all of it hidden again.
  document.addEventListener('lossless:analysis', () => {
    $('preservation-section').removeAttribute('data-revealed');
    $('result').removeAttribute('data-revealed');
    conceal();
    calculator.hidden = false;
    if ($('closure-x').value.trim() !== '') closure();
  });

  // The closure calculator: X+ under the input's dependencies, the
  // library's sentences by kind, a step an entry of the list.
  async function closure() {
    const out = $('closure-out');
    const answer = JSON.parse(await call('closureStepsJson', input.value,
      $('closure-x').value, mvd.checked));
    clear(out);
    let list = null;
    for (const x of answer.items) {
      if (x.kind === 'entry') {
        if (!list) list = out.appendChild(el('ul', 'closure-steps'));
        list.appendChild(sentence('li', 'line', x));
      } else {
        list = null;
        out.appendChild(sentence('p', 'line', x));
      }
    }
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

  return { call, ready, explainName, columnOrder };
})();
