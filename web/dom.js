// What every script of the page draws with, loaded before them
// (index.html): an element with its class and text, emptying one, and the
// library's sentences (an item's spans, doc/json.md) as nodes, each name in
// a <bdi> of its own. Names are only ever set as text, never as markup.
'use strict';

window.losslessDom = (function () {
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

  // A name as the command line shows it: the empty name as "". The library
  // has already written any other unprintable byte or control as an escape.
  function shownName(n) {
    return n === '' ? '""' : n;
  }

  // A sentence's runs as nodes: words as text, a name in a <bdi> (a name
  // written right to left keeps to its own box), and a break, where the
  // console text ends its line, as a blank: the page wraps for the window.
  function spans(runs) {
    const out = document.createDocumentFragment();
    for (const r of runs) {
      if (r.name !== undefined) {
        out.appendChild(el('bdi', 'name', shownName(r.name)));
      } else if (r.break) {
        out.appendChild(document.createTextNode(' '));
      } else {
        out.appendChild(document.createTextNode(r.text));
      }
    }
    return out;
  }

  // The same runs as plain text, as `spans` shows them.
  function said(runs) {
    return runs.map((r) => (r.name !== undefined ? shownName(r.name)
      : r.break ? ' ' : r.text)).join('');
  }

  // An element of `tag` and `cls` holding the sentence of `item`.
  function sentence(tag, cls, item) {
    const e = el(tag, cls);
    e.appendChild(spans(item.spans));
    return e;
  }

  return { el, clear, shownName, spans, said, sentence };
})();
