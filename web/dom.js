// What every script of the page draws with, loaded before them
// (index.html): an element with its class and text, emptying one, and the
// library's sentences (an item's spans, doc/json.md) as nodes, each name in
// a <bdi> of its own. Names are only ever set as text, never as markup. The
// worker (worker.js) loads it too, to pack a sentence of very many names.
'use strict';

self.losslessDom = (function () {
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

  // More runs than this in a sentence are drawn as one text node.
  const kManyRuns = 400;

  // A name as the command line shows it: the empty name as "". The library
  // has already written any other unprintable byte or control as an escape.
  function shownName(n) {
    return n === '' ? '""' : n;
  }

  // Whether a name could change the order of the text around it: it holds
  // a letter or digit written right to left (Hebrew, Arabic and the other
  // scripts of those blocks) or a control of the text's direction. Any other
  // name, in the page's left-to-right sentences, shows the same isolated or
  // not.
  const kTurns = new RegExp('[\u0590-\u08ff\ufb1d-\ufdff\ufe70-\ufeff' +
    '\u061c\u200e\u200f\u202a-\u202e\u2066-\u2069' +
    '\u{10800}-\u{10fff}\u{1e800}-\u{1efff}]', 'u');

  // Text longer than this is drawn in parts, each a block of its own whose
  // text is put in a frame after the one before (later): a megabyte of text
  // in one node takes about 100 ms to lay out, and in one frame a page of
  // such sentences would take a second.
  const kPart = 300000;

  // A run as the text of a sentence of very many runs shows it. Such a
  // sentence (the keys of a schema of thousands of names) is drawn as text
  // alone: a node per name would make the page slow to lay out and to
  // select. A name that could turn the text around it is isolated by the
  // controls that do what <bdi> does; the others are not, as Chromium lays
  // out a line of many isolates in a time that grows with their square
  // (140,000 names: 18 s).
  function runText(r) {
    return r.name === undefined ? (r.break ? ' ' : r.text)
      : kTurns.test(r.name) ? '\u2068' + shownName(r.name) + '\u2069'
        : shownName(r.name);
  }

  // The text of a sentence of very many runs in parts of kPart characters
  // or a little more, each ended by a run of words, never inside a name.
  function runParts(runs) {
    const parts = [];
    let part = [];
    let length = 0;
    for (const r of runs) {
      const t = runText(r);
      part.push(t);
      length += t.length;
      if (length >= kPart && r.name === undefined) {
        parts.push(part.join(''));
        part = [];
        length = 0;
      }
    }
    if (part.length > 0 || parts.length === 0) parts.push(part.join(''));
    return parts;
  }

  // A text of the library's in parts as runParts makes them, each ended
  // after a blank or a comma.
  function textParts(text) {
    const parts = [];
    let from = 0;
    while (text.length - from > kPart) {
      const cut = text.slice(from + kPart).search(/[ ,]/);
      if (cut < 0) break;
      const to = from + kPart + cut + 1;
      parts.push(text.slice(from, to));
      from = to;
    }
    parts.push(text.slice(from));
    return parts;
  }

  // Parts of a text as nodes: one text node, or each part a block of its
  // own, put in at a later frame (later).
  function partNodes(parts) {
    const out = document.createDocumentFragment();
    if (parts.length === 1) {
      out.appendChild(document.createTextNode(parts[0]));
      return out;
    }
    for (const part of parts) later(out.appendChild(el('span', 'long-part')), part);
    return out;
  }

  // `text` as nodes, in parts when very long.
  function longText(text) {
    return partNodes(textParts(text));
  }

  // Texts waiting to be put in their elements, one a frame, and the run
  // that puts them, while there are any.
  const waiting = [];
  let putting = null;

  // Puts `text` in `e` at a later frame, after the texts asked for before
  // it; an element no longer on the page by then is left out.
  function later(e, text) {
    waiting.push([e, text]);
    if (putting) return;
    putting = (async () => {
      while (waiting.length > 0) {
        await new Promise((done) => requestAnimationFrame(() => setTimeout(done, 0)));
        while (waiting.length > 0 && !waiting[0][0].isConnected) waiting.shift();
        const next = waiting.shift();
        if (next) next[0].textContent = next[1];
      }
      putting = null;
    })();
  }

  // Resolves when every text asked for is in its element.
  function written() {
    return putting ?? Promise.resolve();
  }

  // A sentence's runs as nodes: words as text, a name in a <bdi> (a name
  // written right to left keeps to its own box), and a break, where the
  // console text ends its line, as a blank: the page wraps for the window.
  function spans(runs) {
    if (runs.length > kManyRuns) return partNodes(runParts(runs));
    const out = document.createDocumentFragment();
    for (const r of runs) {
      if (r.name !== undefined) {
        const b = out.appendChild(el('bdi', 'name', shownName(r.name)));
        // A name too long for its line is cut with an ellipsis (style.css);
        // hovered, it shows whole.
        if (r.name.length > 24) b.title = r.name;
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

  // The worker's packing of an item of very many runs (pack): the text the
  // page draws of it in parts, made off the page's thread, and its runs as
  // JSON, read again only if asked for (unpacked).
  function pack(item) {
    if (!Array.isArray(item?.spans) || item.spans.length <= kManyRuns) return;
    item.packed = { parts: runParts(item.spans), spans: JSON.stringify(item.spans) };
    delete item.spans;
  }

  // The page's side of `pack`: the item's `spans` are read from their JSON
  // each time they are asked for, so that none of the runs of a sentence
  // drawn once stays in memory.
  function unpacked(item) {
    if (!item?.packed) return item;
    const { spans: json } = item.packed;
    Object.defineProperty(item, 'spans', {
      get: () => JSON.parse(json), enumerable: true, configurable: true,
    });
    return item;
  }

  // An item's sentence as nodes (spans).
  function itemNodes(item) {
    return item.packed ? partNodes(item.packed.parts) : spans(item.spans);
  }

  // An element of `tag` and `cls` holding the sentence of `item`.
  function sentence(tag, cls, item) {
    const e = el(tag, cls);
    e.appendChild(itemNodes(item));
    return e;
  }

  // A fold: a <details> whose summary says `title` and whose content
  // `build()` makes each time it opens; closing it drops the content again.
  // The browser's select-all and find walk the content of a closed
  // <details> too, so a long list kept in one would freeze the page at
  // Ctrl+A. Each time it builds, the fold says so with a "lossless:fold"
  // event, so that hidden answers stay hidden in it (learn.js).
  function fold(cls, title, build) {
    const d = el('details', cls);
    d.appendChild(el('summary', '', title));
    d.addEventListener('toggle', () => {
      if (d.open && d.childNodes.length === 1) {
        d.appendChild(build());
        d.dispatchEvent(new CustomEvent('lossless:fold', { bubbles: true }));
      } else if (!d.open) {
        while (d.childNodes.length > 1) d.lastChild.remove();
      }
    });
    return d;
  }

  // A list of `count` nodes, node k made by `at(k)`, in a `tag` of class
  // `cls`, `size` of them at a time behind a button that shows the next
  // ones: the whole of a very long list, open, would again make select-all
  // walk it.
  function paged(tag, cls, count, at, size = 200) {
    const box = document.createDocumentFragment();
    const list = box.appendChild(el(tag, cls));
    let made = 0;
    const more = el('button', 'more');
    more.type = 'button';
    const next = () => {
      const to = Math.min(count, made + size);
      const part = document.createDocumentFragment();
      for (; made < to; ++made) part.appendChild(at(made));
      list.appendChild(part);
      more.hidden = made === count;
      more.textContent = 'Show ' + Math.min(size, count - made) + ' more (' +
        made.toLocaleString('en') + ' of ' + count.toLocaleString('en') +
        ' shown)';
    };
    more.addEventListener('click', () => {
      next();
      more.dispatchEvent(new CustomEvent('lossless:fold', { bubbles: true }));
    });
    next();
    box.appendChild(more);
    return box;
  }

  return { el, clear, shownName, spans, said, sentence, fold, paged, longText, itemNodes,
    pack, unpacked, later, written };
})();
