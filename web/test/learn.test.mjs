// What a learner works with on the page beyond the tableau: the analyses as
// the library words them (compared with `lossless --json` on every golden
// input), the buttons that load a suggestion or add the repair's component,
// the closure calculator, the link that carries the input, hidden answers,
// the order of the columns and multivalued dependencies.
//
//   LOSSLESS_WEB   the built page (default build-web/)
//   LOSSLESS_BIN   the command-line tool (default build/lossless)
//   LOSSLESS_DATA  the folders of golden inputs, separated by ':' (default
//                  tests/data and examples)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import {
  mkdtempSync, readdirSync, readFileSync, rmSync, writeFileSync,
} from 'node:fs';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { launch, open, root, serve, webDir } from './browser.mjs';

const bin = resolve(process.env.LOSSLESS_BIN || join(root, 'build/lossless'));
const folders = (process.env.LOSSLESS_DATA ||
  [join(root, 'tests/data'), join(root, 'examples')].join(':'))
  .split(':').map((d) => resolve(d));

let server;
let chrome;
let page;
let errors;

before(async () => {
  server = await serve(webDir);
  chrome = await launch();
  ({ page, errors } = await open(chrome.browser, server.url));
});

after(async () => {
  await chrome?.close();
  server?.stop();
});

// `lossless OPTIONS... --json` on the text `text`: its JSON.
function json(text, ...options) {
  const dir = mkdtempSync(join(tmpdir(), 'lossless-learn-'));
  try {
    writeFileSync(join(dir, 'input.txt'), text);
    const run = spawnSync(bin, [...options, '--json', join(dir, 'input.txt'),
      join(dir, 'report')], { encoding: 'utf8', maxBuffer: 1 << 28 });
    assert.equal(run.status, 0, run.stderr);
    return JSON.parse(run.stdout);
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// A file's text, or null when it is not UTF-8.
function textOf(file) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(readFileSync(file));
  } catch {
    return null;
  }
}

// Waits for the run under way (the library's, in its worker) to paint all
// it has.
function settled() {
  return page.waitForFunction(
    () => !document.getElementById('result').classList.contains('working'));
}

// Puts `text` in the text area and checks it.
async function paste(text) {
  await page.$eval('#input', (e, t) => { e.value = t; }, text);
  await page.click('#check');
  await settled();
}

// Sets a checkbox of the page to `on`.
async function tick(id, on) {
  if (await page.$eval(`#${id}`, (e) => e.checked) !== on) await page.click(`#${id}`);
  await settled();
}

// The analyses as the page shows them: each part's key, row, label and
// lines (headings, paragraphs, list items and file lines, as displayed),
// whether it is shown, and why each suggested component is there.
function parts() {
  return page.evaluate(() => [...document.querySelectorAll('#analysis .part')]
    .map((p) => ({
      key: p.dataset.key,
      row: p.dataset.row ? +p.dataset.row : null,
      lines: [...p.querySelectorAll('.line')].map((e) => e.textContent.trim()),
      why: [...p.querySelectorAll('li.why')].map((e) => e.textContent),
      visible: [...p.querySelectorAll('.line')].some((e) => e.offsetParent !== null),
      reveal: p.querySelector('button.reveal')?.textContent ?? null,
    })));
}

// The sections the page draws in views of its own, above the analyses;
// every other section the library gives is the analysis view's.
const elsewhere = new Set(['components', 'initial', 'chase', 'final',
  'verdict', 'preservation']);

// A sentence as the page shows it: a name as the text shows it, a break
// as a blank.
const sentence = (spans) => spans.map((x) => ('name' in x
  ? (x.name === '' ? '""' : x.name) : x.break ? ' ' : x.text)).join('');

// A section's items as the page shows them, tables left out: each heading,
// paragraph and entry its sentence, each file line as the text shows it.
const said = (s) => s.items.filter((x) => x.kind !== 'table')
  .map((x) => (x.kind === 'file' ? x.shown : sentence(x.spans)).trim());

describe('the analyses say what the library says', () => {
  const inputs = folders.flatMap((dir) => readdirSync(dir)
    .filter((f) => f.endsWith('.txt')).sort().map((f) => join(dir, f)));
  for (const file of inputs) {
    test(relative(root, file), async (t) => {
      const text = textOf(file);
      if (text === null) {
        t.skip('not UTF-8: a text area cannot hold these bytes');
        return;
      }
      const want = json(text);
      await paste(text);
      const shown = await parts();
      const sections = want.sections.filter((s) => !elsewhere.has(s.name));
      assert.deepEqual(shown.map((p) => p.key), sections.map((s) => s.name));
      shown.forEach((p, k) => assert.deepEqual(p.lines, said(sections[k])));
      // Components are numbered as their tableau rows, from 1.
      assert.deepEqual(shown.filter((p) => p.key === 'component').map((p) => p.row),
        want.analysis.components.map((c) => c.component + 1));
      for (const p of shown.filter((x) => x.key === 'component')) {
        assert.ok(p.lines[0].startsWith(`component ${p.row}: `), p.lines[0]);
      }
      // Why each suggested component is there, in the library's words.
      for (const [key, why] of [['synthesis', 'grounds'], ['bcnf', 'splits']]) {
        const p = shown.find((x) => x.key === key);
        if (p) assert.deepEqual(p.why, want.analysis[key][why].map((x) => x.text));
      }
      // The schema's normal form heads the analyses.
      const form = said(sections.find((s) => s.name === 'keys') ?? { items: [] })
        .find((l) => l.startsWith('normal form of R'));
      assert.equal(await page.$eval('#analysis', (e) =>
        e.querySelector('.schema-form')?.textContent ?? null), form ?? null);
      // No raw field of the JSON shows through.
      const all = await page.$eval('#analysis', (e) => e.textContent);
      assert.doesNotMatch(all, /Budgets|Finished|Done true|Preservation: true/);
    });
  }

  test('a section the page knows no name of is drawn, by its items\' kinds',
    async () => {
      const text = 'P,Q\nQ,R\nP->Q\n';
      await paste(text);
      const drawn = await page.evaluate(async (input) => {
        const json = JSON.parse(await window.library.call('explainJson', input));
        const novel = { name: 'novel', title: 'a new part', lines: [], items: [
          { kind: 'heading', depth: 0, spans: [{ text: 'a new part:' }] },
          { kind: 'paragraph', depth: 0, spans: [{ text: 'wrapped' },
            { break: true }, { text: 'for a terminal, of ' },
            { name: '<img src=x onerror="window.injected=1">' },
            { text: ' and ' }, { name: '' }, { text: ' and ' },
            { name: '\u05d0\u05d1' }] },
          { kind: 'entry', depth: 1, spans: [{ text: 'one' }] },
          { kind: 'entry', depth: 2, spans: [{ text: 'one, deeper' }] },
          { kind: 'entry', depth: 1, role: 'breach', spans: [{ text: 'two' }] },
          { kind: 'table', depth: 1, header: ['X', ''], inside: 1,
            labels: ['1'], rows: [['a1', 'b12']] },
          { kind: 'file', depth: 1, text: 'X,\u202eY', shown: 'X,\\u{202e}Y' },
          { kind: 'file', depth: 1, text: 'X->Y', shown: 'X->Y' },
        ] };
        const at = json.sections.findIndex((s) => s.name === 'cover');
        json.sections.splice(at, 0, novel);
        const look = (sections, analysis) => {
          const box = document.body.appendChild(document.createElement('section'));
          const body = box.appendChild(document.createElement('div'));
          window.losslessAnalysis.draw({ ...json, sections, analysis }, box, body,
            () => {}, () => {});
          const part = body.querySelector('.part[data-key="novel"]');
          const q = (s) => [...part.querySelectorAll(s)];
          const seen = {
            keys: [...body.querySelectorAll('.part')].map((p) => p.dataset.key),
            hidden: box.hidden,
            heading: q(':scope > h3').map((e) => e.textContent),
            paragraph: q(':scope > p.line').map((e) => e.textContent),
            names: q('p.line bdi').map((e) => e.textContent),
            markup: q('img, script').length,
            entries: q(':scope > ul > li').map((e) => e.firstChild.textContent),
            deeper: q(':scope > ul > li > ul > li').map((e) => e.textContent),
            breach: q('li.breach').map((e) => e.textContent),
            header: q('thead th').map((e) => e.textContent),
            rows: q('tbody tr').map((tr) => [...tr.children].map((c) => c.textContent)),
            file: q('pre.file').map((e) => e.textContent),
          };
          box.remove();
          return seen;
        };
        return {
          all: look(json.sections, json.analysis),
          alone: look(json.sections.filter((s) => s.name === 'verdict' ||
            s.name === 'novel'), null),
          wanted: json.sections.map((s) => s.name),
          injected: window.injected ?? null,
        };
      }, text);
      const { all, alone } = drawn;
      assert.deepEqual(all.keys, drawn.wanted.filter((n) => !elsewhere.has(n)));
      assert.equal(all.keys[all.keys.indexOf('cover') - 1], 'novel');
      assert.equal(all.hidden, false);
      assert.deepEqual(all.heading, ['a new part:']);
      assert.deepEqual(all.paragraph, ['wrapped for a terminal, of ' +
        '<img src=x onerror="window.injected=1"> and "" and \u05d0\u05d1']);
      assert.deepEqual(all.names, ['<img src=x onerror="window.injected=1">',
        '""', '\u05d0\u05d1']);
      assert.equal(all.markup, 0);
      assert.deepEqual(all.entries, ['one', 'two']);
      assert.deepEqual(all.deeper, ['one, deeper']);
      assert.deepEqual(all.breach, ['two']);
      assert.deepEqual(all.header, ['', 'X', '""']);
      assert.deepEqual(all.rows, [['1', 'a1', 'b12']]);
      assert.deepEqual(all.file, ['X,\\u{202e}Y\nX->Y\n']);
      // Without analyses, and with no other section of its own, it shows.
      assert.deepEqual(alone.keys, ['novel']);
      assert.equal(alone.hidden, false);
      assert.deepEqual(alone.rows, all.rows);
      assert.equal(drawn.injected, null);
    });

  test('the BCNF trap says which dependency its decomposition loses',
    async () => {
      const text = readFileSync(join(root, 'examples/bcnf.txt'), 'utf8');
      const want = json(text);
      assert.ok(want.analysis.bcnf.lost.length > 0);
      await paste(text);
      const bcnf = (await parts()).find((p) => p.key === 'bcnf');
      const lost = want.analysis.bcnf.lost.map((d) => want.dependencies[d].text);
      const at = bcnf.lines.indexOf('It does not preserve:');
      assert.ok(at > 0, bcnf.lines.join('\n'));
      assert.deepEqual(bcnf.lines.slice(at + 1, at + 1 + lost.length), lost);
      assert.ok(!bcnf.lines.includes('It preserves every dependency.'));
    });

  test('a long list folds away', async () => {
    // Twelve dependencies, so a cover of twelve lines.
    let text = 'A0,A1,A2,A3,A4,A5,A6,A7,A8,A9,A10,A11,A12\n';
    for (let k = 0; k < 12; ++k) text += `A${k}->A${k + 1}\n`;
    await paste(text);
    const folded = () => page.$eval('#analysis .part[data-key="cover"]', (p) => {
      const d = p.querySelector('details.long');
      return d && { open: d.open, items: d.querySelectorAll('li').length,
        summary: d.querySelector('summary').textContent };
    });
    // Closed, the fold holds nothing for select-all to walk; open, its
    // lines; closed again, nothing.
    assert.deepEqual(await folded(), { open: false, items: 0, summary: '12 lines' });
    await page.click('#analysis .part[data-key="cover"] summary');
    await page.waitForFunction(() => document
      .querySelector('#analysis .part[data-key="cover"] details.long li'));
    assert.deepEqual(await folded(), { open: true, items: 12, summary: '12 lines' });
    const cover = json(text).sections.find((s) => s.name === 'cover');
    assert.deepEqual((await parts()).find((p) => p.key === 'cover').lines,
      said(cover));
    await page.click('#analysis .part[data-key="cover"] summary');
    await page.waitForFunction(() => !document
      .querySelector('#analysis .part[data-key="cover"] details.long li'));
    assert.deepEqual(await folded(), { open: false, items: 0, summary: '12 lines' });
  });

  test('many components fold away together', async () => {
    let text = '';
    for (let k = 0; k < 10; ++k) text += `A${k},A${k + 1}\n`;
    await paste(text);
    const folded = () => page.$eval('#analysis', (e) => {
      const d = e.querySelector('details.components');
      return d && { open: d.open,
        parts: d.querySelectorAll('.part[data-key="component"]').length,
        outside: [...e.querySelectorAll('.part[data-key="component"]')]
          .filter((p) => !d.contains(p)).length };
    });
    assert.deepEqual(await folded(), { open: false, parts: 0, outside: 0 });
    await page.click('#analysis details.components summary');
    await page.waitForFunction(() =>
      document.querySelector('#analysis details.components .part'));
    assert.deepEqual(await folded(), { open: true, parts: 10, outside: 0 });
    // Each under its tableau row's number, as the analyses number them.
    assert.deepEqual((await parts()).filter((p) => p.key === 'component')
      .map((p) => p.row), json(text).analysis.components.map((c) => c.component + 1));
    await paste('P,Q\nQ,R\n');
    assert.equal(await page.$('#analysis details.components'), null);
  });
});

describe('buttons that change the input', () => {
  for (const [name, text] of [['with a last newline', 'P,Q\nQ,R\nP->Q\n'],
    ['without one', 'P,Q\nQ,R\nP->Q'], ['of odd names', ' x y ,é\né,z\nz->x y']]) {
    test(`the repair adds its component and checks again (${name})`, async () => {
      const want = json(text);
      assert.equal(want.verdict, 'not lossless');
      await paste(text);
      await page.click('#analysis button.repair');
      await settled();
      const now = await page.$eval('#input', (e) => e.value);
      assert.equal(now, text + (text.endsWith('\n') ? '' : '\n') +
        want.analysis.repair.line);
      assert.equal(await page.$eval('#verdict', (e) => e.textContent), 'Lossless');
      assert.equal(json(now).verdict, 'lossless');
      assert.equal(await page.$('#analysis button.repair'), null);
    });
  }

  test('a lossless input offers no repair', async () => {
    await paste('P,Q\nP,R\nP->Q\n');
    assert.equal(await page.$('#analysis button.repair'), null);
  });
});

describe('the closure calculator', () => {
  // The calculator's lines for the names `x`.
  async function closure(x) {
    await page.$eval('#closure-out', (e) => { e.textContent = ''; });
    await page.$eval('#closure-x', (e, v) => { e.value = v; }, x);
    await page.click('#closure-go');
    await page.waitForSelector('#closure-out .line');
    return page.$eval('#closure-out', (e) =>
      [...e.querySelectorAll('.line')].map((l) => l.textContent));
  }

  test('grows X dependency by dependency', async () => {
    await paste('A,B\nB,C\nC,D,E\nA->B\nB->C\nC,D->E\n');
    assert.deepEqual(await closure('D, A'), [
      'closure of A,D, dependency by dependency:', 'start: A,D',
      'pass 1: A->B adds B: A,B,D', 'pass 1: B->C adds C: A,B,C,D',
      'pass 1: C,D->E adds E: A,B,C,D,E', 'pass 2: no change',
      'closure of A,D: A,B,C,D,E', 'A,D is a key of R.']);
    assert.equal(await page.$$eval('#closure-out ul.closure-steps li',
      (l) => l.length), 5);
    assert.deepEqual(await closure('A'), [
      'closure of A, dependency by dependency:', 'start: A',
      'pass 1: A->B adds B: A,B', 'pass 1: B->C adds C: A,B,C',
      'pass 2: no change', 'closure of A: A,B,C', 'A is not a superkey of R.']);
  });

  test('every key the analyses find is a key by the calculator', async () => {
    const text = readFileSync(join(root, 'examples/normal_forms.txt'), 'utf8');
    const want = json(text);
    await paste(text);
    assert.ok(want.analysis.keys.keys.length > 0);
    for (const key of want.analysis.keys.keys) {
      const lines = await closure(key.join(','));
      assert.equal(lines.at(-1), `${key.join(',')} is a key of R.`);
      assert.equal(lines.at(-2),
        `closure of ${key.join(',')}: ${want.analysis.schema.join(',')}`);
    }
  });

  test('follows a new Check, and names X leaves out', async () => {
    await paste('A,B\nA->B\n');
    await closure('A, Q');
    await paste('A,B\nB->A\n');
    await page.waitForFunction(() => document.querySelector('#closure-out')
      .textContent.includes('no change') &&
      !document.querySelector('#closure-out').textContent.includes('A->B'));
    const lines = await page.$eval('#closure-out', (e) =>
      [...e.querySelectorAll('.line')].map((l) => l.textContent));
    assert.equal(lines[0], 'Q is not a name of the input, so it is left out.');
    assert.equal(lines.at(-1), 'A is not a superkey of R.');
  });
});

describe('the link carries the input', () => {
  test('Check writes it and opening it reproduces the page', async () => {
    const text = 'Ä,B #1\nB #1,C&D\n%20->C&D\nB #1->C&D\n';
    await tick('hide-answers', false);
    await page.select('#column-order', 'natural');
    await paste(text);
    const url = await page.evaluate(() => location.href);
    assert.match(url, /#input=/);
    const verdict = await page.$eval('#verdict', (e) => e.textContent);
    const columns = await page.$$eval('#tableau thead th:not(.corner)',
      (t) => t.map((e) => e.textContent));
    const { page: other, errors: otherErrors } = await open(chrome.browser, url);
    try {
      assert.equal(await other.$eval('#input', (e) => e.value), text);
      assert.equal(await other.$eval('#column-order', (e) => e.value), 'natural');
      assert.equal(await other.$eval('#mvd', (e) => e.checked), false);
      assert.equal(await other.$eval('#verdict', (e) => e.textContent), verdict);
      assert.deepEqual(await other.$$eval('#tableau thead th:not(.corner)',
        (t) => t.map((e) => e.textContent)), columns);
      assert.deepEqual(otherErrors, []);
    } finally {
      await other.close();
      await page.select('#column-order', 'bytes');
    }
  });

  test('a link followed in the same tab loads its input', async () => {
    await paste('P,Q\nP,R\nP->Q\n');
    await page.evaluate(() => {
      location.hash = '#input=' + encodeURIComponent('A,B\nB,C\n') + '&mvd=1';
    });
    await page.waitForFunction(() =>
      document.getElementById('verdict').textContent === 'Not lossless');
    assert.equal(await page.$eval('#input', (e) => e.value), 'A,B\nB,C\n');
    assert.equal(await page.$eval('#mvd', (e) => e.checked), true);
    await tick('mvd', false);
  });

  test('every button that changes the input changes the link; back to my input',
    async () => {
      const linked = () => page.evaluate(() =>
        new URLSearchParams(location.hash.slice(1)).get('input'));
      const mine = 'A,B\nB,C\nB->C\n';
      await paste(mine);
      assert.equal(await linked(), mine);
      assert.equal(await page.$eval('#back-to-mine', (e) => e.hidden), true);
      // An example, then the repair: the link follows each.
      const example = async (k) => {
        await page.$$eval('button.example', (b, n) => b[n].click(), k);
        await settled();
      };
      await example(0);
      assert.equal(await linked(), 'P,Q\nP,R\nP->Q\n');
      await example(1);
      const lossy = await page.$eval('#input', (e) => e.value);
      assert.equal(await linked(), lossy);
      await page.click('#analysis button.repair');
      await settled();
      const repaired = await page.$eval('#input', (e) => e.value);
      assert.notEqual(repaired, lossy);
      assert.equal(await linked(), repaired);
      // Back to my input: the learner's own, checked, and in the link.
      await page.click('#back-to-mine');
      await settled();
      assert.equal(await page.$eval('#input', (e) => e.value), mine);
      assert.equal(await linked(), mine);
      assert.equal(await page.$eval('#back-to-mine', (e) => e.hidden), true);
      // Each button's input went in as an edit: Ctrl+Z takes it back.
      await page.focus('#input');
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
      assert.equal(await page.$eval('#input', (e) => e.value), repaired);
      await page.keyboard.down('Control');
      await page.keyboard.press('z');
      await page.keyboard.up('Control');
      assert.equal(await page.$eval('#input', (e) => e.value), lossy);
      await paste(mine);
      assert.equal(await page.$eval('#verdict', (e) => e.textContent), 'Lossless');
    });

  test('a link too long to open is not written, and the page says so', async () => {
    // Each é is six characters of the link.
    const text = `${'é'.repeat(100000)},B\nB,C\n`;
    await page.select('#column-order', 'natural');
    try {
      await paste(text);
      const note = await page.$eval('#link-note', (e) => !e.hidden && e.textContent);
      assert.match(note, /^This input is too long for a link: its link would have [\d,]+ characters, and a link of this page carries up to 500,000\./);
      const hash = await page.evaluate(() => location.hash);
      assert.equal(hash, '#order=natural');
      await paste('P,Q\nP,R\nP->Q\n');
      assert.equal(await page.$eval('#link-note', (e) => e.hidden), true);
      assert.match(await page.evaluate(() => location.hash), /^#input=/);
    } finally {
      await page.select('#column-order', 'bytes');
    }
  });

  test('copy link copies the address', async () => {
    await chrome.browser.defaultBrowserContext()
      .overridePermissions(server.url, ['clipboard-read', 'clipboard-write',
        'clipboard-sanitized-write']);
    await paste('P,Q\nQ,R\n');
    await page.click('#copy-link');
    await page.waitForFunction(() =>
      document.getElementById('copy-said').textContent !== '');
    assert.equal(await page.$eval('#copy-said', (e) => e.textContent), 'Link copied.');
    assert.equal(await page.evaluate(() => navigator.clipboard.readText()),
      await page.evaluate(() => location.href));
  });

  test('typing alone does not change the address', async () => {
    await paste('P,Q\nP,R\nP->Q\n');
    const before = await page.evaluate(() => location.hash);
    await page.type('#input', 'R->P\n');
    assert.equal(await page.evaluate(() => location.hash), before);
  });
});

describe('hidden answers', () => {
  test('each section is revealed on its own', async () => {
    await tick('hide-answers', true);
    try {
      await paste('P,Q\nQ,R\nP->Q\n');
      let shown = await parts();
      assert.ok(shown.length >= 5);
      for (const p of shown) {
        assert.equal(p.visible, false, p.key);
        assert.ok(p.reveal.toLowerCase().includes(p.key), p.reveal);
      }
      assert.equal(await page.$eval('#preservation', (e) => e.offsetParent), null);
      assert.equal(await page.$eval('#verdict', (e) => e.offsetParent), null);
      assert.equal(await page.$eval('#analysis', (e) =>
        e.querySelector('.schema-form').offsetParent), null);
      // Reveal the BCNF decomposition only.
      await page.click('#analysis .part[data-key="bcnf"] button.reveal');
      shown = await parts();
      for (const p of shown) assert.equal(p.visible, p.key === 'bcnf', p.key);
      assert.equal(shown.find((p) => p.key === 'bcnf').reveal, null);
      await page.click('#preservation-section button.reveal');
      assert.equal(await page.$eval('#preservation', (e) => e.offsetParent !== null),
        true);
      assert.equal(await page.$eval('#verdict', (e) => e.offsetParent), null);
      await page.click('#result button.reveal');
      assert.equal(await page.$eval('#verdict', (e) => e.offsetParent !== null),
        true);
      // A new Check is a new exercise.
      await paste('P,Q\nP,R\nP->Q\n');
      assert.ok((await parts()).every((p) => !p.visible));
      assert.equal(await page.$eval('#verdict', (e) => e.offsetParent), null);
    } finally {
      await tick('hide-answers', false);
    }
    assert.ok((await parts()).every((p) => p.visible && p.reveal === null));
    assert.equal(await page.$$eval('button.reveal', (b) => b.length), 0);
  });
});

describe('hidden means hidden', () => {
  test('the outcome, its marks, the step counts and the key verdict hide too; ' +
    'each control keeps the focus', async () => {
    const seen = (sel) => page.$eval(sel, (e) => e.offsetParent !== null);
    // The marks of the counterexample's rows: their labels' fill and the
    // ✗ after their numbers.
    const marks = () => page.$$eval('#tableau tbody tr.counter th.label', (ths) =>
      ths.map((th) => [getComputedStyle(th).backgroundColor,
        getComputedStyle(th.querySelector('.row-number'), '::after').content]));
    await tick('hide-answers', true);
    try {
      // One step, and still lossy.
      await paste('A,B\nB,C\nC,D\nB->C\n');
      await page.click('#last');
      for (const sel of ['#verdict', '#outcome', '#last-pass', '#position',
        '#pass', '#slider']) {
        assert.equal(await seen(sel), false, sel);
      }
      const hiddenMarks = await marks();
      assert.ok(hiddenMarks.length >= 2, hiddenMarks.length);
      for (const [, after] of hiddenMarks) assert.equal(after, 'none');
      // The closure calculator shows its steps, not whether X is a key.
      await page.$eval('#closure-x', (e) => { e.value = 'A'; });
      await page.click('#closure-go');
      // The answer for A: not one still there from before, nor one for the X
      // an earlier test left, which the Check above asked for and which may
      // land after this click (and replace what it shows).
      await page.waitForFunction(() =>
        document.querySelector('#closure-out .line')?.textContent ===
          'closure of A, dependency by dependency:' &&
        document.querySelector('#closure-out .closure-verdict'));
      assert.equal(await seen('#closure-out .closure-verdict p'), false);
      assert.equal(await seen('#closure-out li'), true);
      assert.match(await page.$eval('#closure-out .closure-verdict p',
        (e) => e.textContent), /superkey|key/);
      // Revealed from the keyboard, the control stays and keeps the focus,
      // and only its own answer shows.
      await page.focus('#outcome-part button.reveal');
      await page.keyboard.press('Enter');
      const focus = () => page.evaluate(() =>
        `${document.activeElement.className}: ${document.activeElement.dataset.of}`);
      assert.equal(await focus(), 'rehide: outcome');
      assert.equal(await seen('#outcome'), true);
      assert.equal(await seen('#last-pass'), true);
      assert.equal(await seen('#position'), false);
      assert.equal(await seen('#verdict'), false);
      await page.keyboard.press('Enter');
      assert.equal(await focus(), 'reveal: outcome');
      assert.equal(await seen('#outcome'), false);
      await page.click('#marks button.reveal');
      const shownMarks = await marks();
      for (const [fill, after] of shownMarks) {
        assert.equal(after, '" ✗"');
        assert.notEqual(fill, hiddenMarks[0][0]);
      }
      await page.click('#counts button.reveal');
      assert.equal(await page.$eval('#position', (e) => e.textContent), '1 / 1');
      await page.click('#closure-out .closure-verdict button.reveal');
      assert.equal(await seen('#closure-out .closure-verdict p'), true);
      // A new X is a new question: its answer is hidden again.
      await page.$eval('#closure-out .closure-verdict', (e) => { e.dataset.old = 'yes'; });
      await page.click('#closure-go');
      await page.waitForFunction(() => document.querySelector(
        '#closure-out .closure-verdict:not([data-old]) button.reveal'));
    } finally {
      await page.$eval('#closure-x', (e) => { e.value = ''; });
      await tick('hide-answers', false);
    }
    assert.equal(await page.$$eval('button.reveal, button.rehide', (b) => b.length), 0);
    assert.equal(await seen('#outcome'), true);
  });

  test('a fold opened under hidden answers hides its sections too', async () => {
    let text = '';
    for (let k = 0; k < 10; ++k) text += `A${k},A${k + 1}\n`;
    await tick('hide-answers', true);
    try {
      await paste(text);
      await page.click('#analysis details.components summary');
      await page.waitForFunction(() =>
        document.querySelector('#analysis details.components .part'));
      const inFold = (await parts()).filter((p) => p.key === 'component');
      assert.equal(inFold.length, 10);
      for (const p of inFold) {
        assert.equal(p.visible, false, p.reveal);
        assert.equal(p.reveal, `Reveal: component ${p.row}`);
      }
    } finally {
      await tick('hide-answers', false);
    }
  });
});

describe('the banner of R\'s normal form', () => {
  test('is coloured by the form: green for BCNF alone', async () => {
    const look = async (text) => {
      await paste(text);
      return page.$eval('#analysis .schema-form', (e) => ({
        form: e.dataset.form, text: e.textContent,
        edge: getComputedStyle(e).borderLeftColor }));
    };
    const bcnf = await look('A,B\nA->B\n');
    const third = await look('A,B,C\nA,B->C\nC->B\n');
    const first = await look('P,Q\nP,R\nP->Q\n');
    assert.deepEqual([bcnf.form, third.form, first.form], ['BCNF', '3NF', '1NF']);
    assert.equal(first.text, 'normal form of R: 1NF');
    assert.equal(new Set([bcnf.edge, third.edge, first.edge]).size, 3);
    assert.equal(bcnf.edge, 'rgb(11, 110, 79)');
  });
});

describe('the closure calculator and a new exercise', () => {
  test('an emptied X leaves no answer of the exercise before', async () => {
    await paste('P,Q\nQ,R\nP->Q\n');
    await page.$eval('#closure-x', (e) => { e.value = 'P'; });
    await page.click('#closure-go');
    await page.waitForFunction(() => document.querySelector('#closure-out li'));
    await page.$eval('#closure-x', (e) => { e.value = ''; });
    await paste('A,B\nB,C\nB->C\n');
    assert.equal(await page.$eval('#closure-out', (e) => e.textContent), '');
  });
});

describe('the order of the columns', () => {
  const text = 'B,A10\nA2,b\nA1,A10\nA10->Z10\nZ3->B\n';
  const orders = {
    bytes: null, // the tool's own: the JSON's columns
    written: ['B', 'A10', 'A2', 'b', 'A1', 'Z10', 'Z3'],
    natural: ['A1', 'A2', 'A10', 'b', 'B', 'Z3', 'Z10'],
  };
  for (const [order, names] of Object.entries(orders)) {
    test(order, async () => {
      const want = json(text);
      await page.select('#column-order', order);
      try {
        await paste(text);
        const seen = await page.evaluate(() => ({
          head: [...document.querySelectorAll('#tableau thead th:not(.corner)')]
            .map((e) => e.textContent),
          rows: [...document.querySelectorAll('#tableau tbody tr')].map((tr) =>
            [...tr.querySelectorAll('td')].map((td) => td.textContent)),
          outside: [...document.querySelectorAll('#tableau thead th.outside-first')]
            .map((e) => e.textContent),
        }));
        assert.deepEqual(seen.head, names ?? want.columns);
        // Each cell moves with its column, and the names only dependencies
        // use stay on the right.
        seen.rows.forEach((row, r) => row.forEach((s, k) =>
          assert.equal(s, want.initial[r][want.columns.indexOf(seen.head[k])])));
        assert.deepEqual(seen.outside, [seen.head[want.inside]]);
        assert.deepEqual(new Set(seen.head.slice(want.inside)),
          new Set(want.columns.slice(want.inside)));
      } finally {
        await page.select('#column-order', 'bytes');
      }
    });
  }
});

describe('multivalued dependencies', () => {
  const text = 'A,B\nA,C\nA->>B\n';

  test('the checkbox reads ->> lines as the command line does with --mvd',
    async () => {
      const plain = json(text);
      const mvd = json(text, '--mvd');
      await tick('mvd', false);
      await paste(text);
      assert.equal((await page.$eval('#verdict', (e) => e.textContent))
        .toLowerCase(), plain.verdict);
      assert.equal((await parts()).some((p) => p.key === 'multivalued'), false);
      await tick('mvd', true);
      try {
        await page.waitForFunction(() =>
          document.querySelector('#analysis .part[data-key="multivalued"]'));
        assert.equal((await page.$eval('#verdict', (e) => e.textContent))
          .toLowerCase(), mvd.verdict);
        const shown = await parts();
        const section = (name) => said(mvd.sections.find((s) => s.name === name));
        assert.deepEqual(shown.find((p) => p.key === 'multivalued').lines,
          section('chase'));
        assert.deepEqual(shown.find((p) => p.key === 'fourth').lines,
          section('fourth'));
        assert.match(await page.evaluate(() => location.hash), /mvd=1/);
      } finally {
        await tick('mvd', false);
      }
    });

  // The tableau as drawn: each row's symbols, and the rows marked.
  const drawn = () => page.evaluate(() => {
    const q = (s) => [...document.querySelectorAll(s)];
    const number = (tr) => [...tr.parentNode.children].indexOf(tr);
    return {
      rows: q('#tableau tbody tr').map((tr) =>
        [...tr.querySelectorAll('td .sym')].map((e) => e.textContent)),
      text: document.getElementById('step-text').textContent,
      position: document.getElementById('position').textContent,
      agree: q('#tableau tr.agree').map(number),
      winner: q('#tableau tr.winner').map(number),
      counter: q('#tableau tr.counter').map(number),
      changed: q('#tableau td.changed').map((td) => [+td.dataset.row, +td.dataset.col]),
    };
  });

  // Row-adding steps, a functional step after them that replaces a symbol
  // in two rows (one of them added), a counterexample and a winner.
  const chased = [
    ['tests/data/mvd_counterexample.txt', null],
    ['examples/mvd_courses.txt', null],
    ['functional and multivalued', 'A,B,C\nA,D\nA->>B\nB->D\n'],
    ['a join dependency', null, 'tests/data/mvd_spj.txt'],
  ];
  for (const [name, inline, file = name] of chased) {
    test(`the chase steps as the library's: ${name}`, async () => {
      const text = inline ?? readFileSync(join(root, file), 'utf8');
      const want = json(text, '--mvd');
      const m = want.multivalued;
      assert.ok(m.steps.length > 0 && m.final.length > 0);
      await tick('mvd', true);
      try {
        await paste(text);
        await page.click('#first');
        let now = await drawn();
        assert.deepEqual(now.rows, want.initial);
        assert.equal(now.position, '0 / ' + m.steps.length);
        const rows = want.initial.map((r) => r.slice());
        for (const [k, step] of m.steps.entries()) {
          await page.click('#next');
          now = await drawn();
          assert.equal(now.text, step.text);
          assert.deepEqual(now.agree.slice().sort(),
            step.rows.map((r) => r - 1).sort());
          if (step.multivalued) {
            assert.equal(step.made, rows.length + 1);
            rows.push(step.cells);
            assert.deepEqual(now.changed, []);
          } else {
            const at = rows.flatMap((r, i) => (r[step.column] === step.from
              ? [[i, step.column]] : []));
            assert.ok(at.length > 0);
            for (const [i, c] of at) rows[i][c] = step.to;
            assert.deepEqual(now.changed.slice().sort(), at.sort());
          }
          assert.deepEqual(now.rows, rows, `after step ${k + 1}`);
        }
        // The end: the library's rows, its winner or its counterexample.
        assert.deepEqual(now.rows, m.final);
        assert.deepEqual(now.winner, m.winner === null ? [] : [m.winner - 1]);
        assert.deepEqual(now.counter.slice().sort(),
          (m.counterexample?.labels ?? []).map((l) => l - 1).sort());
        // Back at the start, the added rows are gone again.
        await page.click('#first');
        assert.deepEqual((await drawn()).rows, want.initial);
        await page.click('#last');
        assert.deepEqual((await drawn()).rows, m.final);
      } finally {
        await tick('mvd', false);
      }
    });
  }

  test('the 4NF decomposition loads with its button, and the banner says 4NF',
    async () => {
      const text = readFileSync(join(root, 'tests/data/mvd_counterexample.txt'),
        'utf8');
      const want = json(text, '--mvd');
      const fourth = want.sections.find((s) => s.name === 'fourth');
      const schemaLine = said(fourth).find((l) => l.startsWith('schema R: '));
      assert.match(schemaLine, /not 4NF/);
      const banner = () => page.$eval('#analysis .schema-form', (e) => e.textContent);
      await paste(text);
      assert.match(await banner(), /^normal form of R: /);
      await tick('mvd', true);
      try {
        assert.equal(await banner(), schemaLine);
        const button = await page.$('#analysis .part[data-key="fourth"] button.load');
        assert.equal(await button.evaluate((e) => e.textContent),
          'Check this decomposition');
        await button.click();
        await settled();
        const loaded = want.multivalued.decomposition.text;
        assert.equal(await page.$eval('#input', (e) => e.value), loaded);
        const again = json(loaded, '--mvd');
        assert.equal((await page.$eval('#verdict', (e) => e.textContent))
          .toLowerCase(), again.verdict);
        // The loaded decomposition is in 4NF, and the banner says so in the
        // library's words.
        const line = said(again.sections.find((s) => s.name === 'fourth'))
          .find((l) => l.startsWith('schema R: '));
        assert.equal(await banner(), line);
        assert.equal(await page.$eval('#analysis .schema-form',
          (e) => e.dataset.form), again.multivalued.schema.fourth ? '4NF' : 'not 4NF');
      } finally {
        await tick('mvd', false);
      }
    });

  // The mark legend as shown: each entry's mark and text.
  const legend = () => page.$$eval('#mark-legend li', (lis) => lis.map((li) =>
    [li.querySelector('.swatch').className.replace('swatch ', ''), li.textContent]));

  test('the row a step adds is marked new in that step alone, with its legend',
    async () => {
      const text = readFileSync(join(root, 'tests/data/mvd_counterexample.txt'), 'utf8')
        .replace('A->>B\n', 'A->>B\nB->D\n');
      const m = json(text, '--mvd').multivalued;
      assert.deepEqual(m.steps.map((x) => x.multivalued), [true, true, false]);
      await tick('mvd', true);
      try {
        await paste(text);
        await page.click('#first');
        const seen = async () => ({
          added: await page.$$eval('#tableau tbody tr.added', (trs) =>
            trs.map((tr) => [...tr.parentNode.children].indexOf(tr))),
          legend: await legend(),
          fill: await page.evaluate(() => {
            const tr = document.querySelector('#tableau tbody tr.added');
            return tr && [getComputedStyle(tr.querySelector('th.label')).backgroundColor,
              getComputedStyle(document.querySelector('#mark-legend .swatch.added'))
                .backgroundColor,
              getComputedStyle(tr.querySelector('th.label .row-number'), '::after')
                .content];
          }),
        });
        for (const [k, step] of m.steps.entries()) {
          await page.click('#next');
          const now = await seen();
          const [i, j] = step.rows;
          assert.equal(now.legend[0][1],
            `rows ${i} and ${j}: the two rows that agree on the left side`);
          if (step.multivalued) {
            assert.deepEqual(now.added, [step.made - 1], `step ${k + 1}`);
            assert.deepEqual(now.legend.find(([mark]) => mark === 'added'),
              ['added', `row ${step.made}: the row this step adds`]);
            const [label, swatch, after] = now.fill;
            assert.equal(label, swatch);
            assert.notEqual(label, 'rgba(0, 0, 0, 0)');
            assert.equal(after, '" new"');
          } else {
            // The row added before is an old row now.
            assert.deepEqual(now.added, [], `step ${k + 1}`);
            assert.equal(now.legend.some(([mark]) => mark === 'added'), false);
          }
        }
        // Stepping back marks the row of the step shown again; before the
        // first step nothing is new.
        await page.click('#back');
        assert.deepEqual((await seen()).added, [m.steps[1].made - 1]);
        await page.click('#first');
        assert.deepEqual((await seen()).added, []);
      } finally {
        await tick('mvd', false);
      }
    });

  test('a join\'s step names each of its rows, and no left side', async () => {
    const text = readFileSync(join(root, 'tests/data/mvd_spj.txt'), 'utf8');
    const step = json(text, '--mvd').multivalued.steps[0];
    assert.equal(step.join, true);
    assert.deepEqual(step.rows, [1, 2, 3]);
    await tick('mvd', true);
    try {
      await paste(text);
      await page.click('#first');
      await page.click('#next');
      assert.deepEqual(await legend(), [
        ['agree', 'rows 1, 2 and 3: the rows the join combines, one for each of ' +
          'its parts'],
        ['added', `row ${step.made}: the row this step adds`],
        ['winner', 'the row of distinguished symbols alone ✓'],
      ]);
      assert.equal(await page.$$eval('#tableau thead th.lhs', (t) => t.length), 0);
      // The row added is the winner too: both marks show.
      assert.deepEqual(await page.$eval(`#tableau tbody tr:nth-child(${step.made})`,
        (tr) => [tr.className, getComputedStyle(tr.querySelector('td')).boxShadow !== 'none',
          getComputedStyle(tr.querySelector('.row-number'), '::after').content]),
      ['winner added', true, '" ✓ new"']);
    } finally {
      await tick('mvd', false);
    }
  });

  test('the 4NF banner is coloured by its result: green in 4NF, red not, grey ' +
    'unknown', async () => {
    const edge = () => page.$eval('#analysis .schema-form', (e) =>
      [e.dataset.form, getComputedStyle(e).borderLeftColor]);
    const not = readFileSync(join(root, 'tests/data/mvd_counterexample.txt'), 'utf8');
    const fourth = readFileSync(join(root, 'tests/data/mvd_spj.txt'), 'utf8');
    assert.equal(json(fourth, '--mvd').multivalued.schema.fourth, true);
    // The colours of BCNF and of 1NF without multivalued dependencies.
    await paste('A,B\nA->B\n');
    const [, green] = await edge();
    await paste('P,Q\nP,R\nP->Q\n');
    const [, red] = await edge();
    assert.notEqual(green, red);
    await tick('mvd', true);
    try {
      await paste(not);
      assert.deepEqual(await edge(), ['not 4NF', red]);
      await paste(fourth);
      assert.deepEqual(await edge(), ['4NF', green]);
      // No breach found, but not every left side tried: not known to be
      // in 4NF, the banner grey as one whose keys are not all known.
      const unknown = await page.evaluate(async (input) => {
        const shown = JSON.parse(await window.library.call('explainMvdJson', input));
        shown.multivalued.schema.finished = false;
        const box = document.body.appendChild(document.createElement('section'));
        const body = box.appendChild(document.createElement('div'));
        window.losslessAnalysis.draw(shown, box, body, () => {}, () => {});
        const banner = body.querySelector('.schema-form');
        const seen = [banner.dataset.form, getComputedStyle(banner).borderLeftColor,
          getComputedStyle(document.querySelector('#legend')).color];
        box.remove();
        return seen;
      }, fourth);
      assert.deepEqual(unknown.slice(0, 2), ['', unknown[2]]);
    } finally {
      await tick('mvd', false);
    }
  });
});


describe('the analysis points into the tableau', () => {
  const text = 'A,B,C,D\nC,E\nA,B->C\nB->D\nD->E\n';

  // The tableau's light: each column header's and each row label's fill by
  // name or number, and the columns and rows whose cells are lit.
  const light = () => page.evaluate(() => {
    const q = (s) => [...document.querySelectorAll(s)];
    const fill = (e) => getComputedStyle(e).backgroundColor;
    const lit = (td) => getComputedStyle(td).backgroundImage !== 'none';
    return {
      heads: Object.fromEntries(q('#tableau thead th:not(.corner)')
        .map((th) => [th.textContent.replace(' (left side)', ''), fill(th)])),
      labels: q('#tableau tbody th.label').map(fill),
      columns: [...new Set(q('#tableau td').filter(lit).map((td) => +td.dataset.col))],
      rows: [...new Set(q('#tableau td').filter(lit).map((td) => +td.dataset.row))],
      legend: document.getElementById('point-legend').hidden ? null
        : document.getElementById('point-legend').textContent,
    };
  });

  // Moves the pointer onto `handle`, in sight first.
  async function hover(handle) {
    await handle.evaluate((e) => e.scrollIntoView({ block: 'center' }));
    await page.evaluate(() => new Promise((done) => requestAnimationFrame(done)));
    await handle.hover();
  }

  // The element of `selector` whose text is `said`.
  async function find(selector, said) {
    for (const h of await page.$$(selector)) {
      if (await h.evaluate((e) => e.textContent) === said) return h;
    }
    throw new Error(`no ${selector} says ${said}`);
  }

  // Out of the way of every item, wherever the page is scrolled: the
  // margin left of the page's sections.
  const away = () => page.mouse.move(3, 3);

  test('a dependency lights its left side\'s columns and, apart, its right ' +
    'side\'s; leaving puts them out', async () => {
    await paste(text);
    await away();
    const dark = await light();
    assert.deepEqual([dark.columns, dark.rows, dark.legend], [[], [], null]);
    const paper = dark.heads.A;
    assert.ok(Object.values(dark.heads).every((x) => x === paper));
    const columns = json(text).columns;
    const at = (names) => names.map((n) => columns.indexOf(n)).sort();
    // Where the analyses name dependencies: the cover, a breach, the
    // dependencies a component implies (two in one sentence), and the
    // preservation list.
    const cases = [
      ['#analysis .part[data-key="cover"] .dependency', 'B->D', ['B'], ['D']],
      ['#analysis .part[data-key="keys"] li.breach .dependency', 'B->D', ['B'], ['D']],
      ['#analysis .part[data-row="1"] li .dependency', 'A,B->C', ['A', 'B'], ['C']],
      ['#preservation code', 'D->E', ['D'], ['E']],
    ];
    for (const [selector, said, lhs, rhs] of cases) {
      await hover(await find(selector, said));
      const lit = await light();
      const left = lit.heads[lhs[0]];
      const right = lit.heads[rhs[0]];
      assert.ok(left !== paper && right !== paper && left !== right,
        `${said}: ${left}, ${right}`);
      for (const [name, fill] of Object.entries(lit.heads)) {
        assert.equal(fill, lhs.includes(name) ? left : rhs.includes(name) ? right
          : paper, `${said}: column ${name}`);
      }
      assert.deepEqual(lit.columns.sort(), at([...lhs, ...rhs]), said);
      assert.deepEqual(lit.labels, dark.labels, `${said}: no row lit`);
      assert.match(lit.legend, /left side/);
      await away();
      assert.deepEqual(await light(), dark, `${said}: left`);
    }
    // A list of names that is no dependency (a key) stands for nothing.
    assert.equal(await page.$$eval('#analysis .part[data-key="keys"] li:not(.breach) ' +
      '.dependency', (d) => d.length), 0);
  });

  test('a component lights its row; the keyboard reaches each item', async () => {
    await paste(text);
    await away();
    await page.click('#next');
    const dark = await light();
    const heading = await page.$('#analysis .part[data-row="2"] > h3');
    assert.equal(await heading.evaluate((e) => e.tabIndex), 0);
    await heading.focus();
    const lit = await light();
    assert.deepEqual(lit.rows, [1]);
    assert.notEqual(lit.labels[1], dark.labels[1]);
    assert.deepEqual([lit.labels[0]], [dark.labels[0]]);
    assert.deepEqual(lit.heads, dark.heads);
    assert.equal(lit.legend, 'row 2: the component pointed at');
    // Shift+Tab from component 2's heading reaches the last dependency
    // component 1's section names (its BCNF breach's), which lights its
    // columns, not a row.
    await page.keyboard.down('Shift');
    await page.keyboard.press('Tab');
    await page.keyboard.up('Shift');
    const back = await light();
    assert.equal(await page.evaluate(() => document.activeElement.textContent), 'B->D');
    assert.deepEqual(back.labels, dark.labels);
    assert.deepEqual(back.columns.length, 2);
    // The pointer over the component's section lights its row while the
    // focus is elsewhere, and takes the light back when it leaves.
    await hover(await find('#analysis .part[data-row="1"] li', 'keys: A,B'));
    assert.deepEqual((await light()).rows, [0]);
    await away();
    assert.deepEqual((await light()).columns.length, 2, 'the focus\'s light again');
    await page.$eval(':focus', (e) => e.blur());
    assert.deepEqual(await light(), dark);
  });

  test('on a 2,000-line input: one listener for every item, cells drawn later ' +
    'lit too, and no long task', async () => {
    // 750 components of three names out of 250 and 1,250 dependencies.
    const lines = [];
    for (let i = 0; i < 750; ++i) {
      lines.push([i, i * 7 + 1, i * 13 + 5].map((k) => `A${k % 250}`).join(','));
    }
    for (let k = 0; k < 1250; ++k) lines.push(`A${k % 250}->A${(k * 3 + 1) % 250}`);
    const big = lines.join('\n') + '\n';
    const want = json(big);
    await paste(big);
    await away();
    assert.equal(await page.$eval('#tableau', (t) => t.classList.contains('windowed')),
      true);
    await page.$eval('#preservation details', (d) => { d.open = true; });
    await page.$eval('#analysis .part[data-key="cover"] details', (d) => { d.open = true; });
    await page.waitForSelector('#preservation code');
    await page.waitForSelector('#analysis .part[data-key="cover"] .dependency');
    // A dependency whose left side is a column in sight.
    const drawn = await page.$$eval('#tableau thead th[data-col]', (ths) =>
      ths.map((th) => +th.dataset.col));
    const k = want.preservation.findIndex((p, n) => n < 200 &&
      drawn.includes(want.columns.indexOf(want.dependencies[p.dependency].lhs[0])));
    assert.ok(k >= 0);
    const d = want.dependencies[want.preservation[k].dependency];
    const c = want.columns.indexOf(d.lhs[0]);
    const items = await page.$$('#preservation code');
    assert.equal(await items[k].evaluate((e) => e.textContent), d.text);
    // No listener of its own on an item, nor on the section around it.
    const cdp = await page.createCDPSession();
    for (const expression of [`document.querySelectorAll('#preservation code')[${k}]`,
      'document.querySelector(\'#preservation li\')',
      'document.querySelector(\'#analysis .part[data-key="cover"] .dependency\')',
      'document.querySelector(\'#analysis .part\')']) {
      const { result } = await cdp.send('Runtime.evaluate', { expression });
      assert.ok(result.objectId, expression);
      const { listeners } = await cdp.send('DOMDebugger.getEventListeners',
        { objectId: result.objectId });
      assert.deepEqual(listeners.map((l) => l.type), [], expression);
    }
    await cdp.detach();
    // Pointing at many items and scrolling the tableau runs no long task.
    await page.evaluate(() => {
      window.longTasks = [];
      new PerformanceObserver((list) => {
        for (const e of list.getEntries()) window.longTasks.push(e.duration);
      }).observe({ type: 'longtask' });
    });
    for (const item of items.slice(0, 40)) await item.focus();
    await items[k].focus();
    const lit = () => page.$$eval(`#tableau td[data-col="${c}"]`, (tds) =>
      tds.map((td) => getComputedStyle(td).backgroundImage !== 'none'));
    const first = await lit();
    assert.ok(first.length > 0 && first.every(Boolean));
    // Scrolled far down, the window draws other rows: lit as they come.
    const rows = await page.$$eval('#tableau td[data-col]', (tds) =>
      tds.map((td) => +td.dataset.row));
    await page.$eval('#tableau-scroll', (b) => { b.scrollTop = 12000; });
    await page.waitForFunction((seen) => {
      const td = document.querySelector('#tableau td[data-row]');
      return td && !seen.includes(+td.dataset.row);
    }, {}, rows);
    const later = await lit();
    assert.ok(later.length > 0 && later.every(Boolean));
    await page.$eval(':focus', (e) => e.blur());
    assert.deepEqual([...new Set(await lit())], [false]);
    await new Promise((done) => setTimeout(done, 200));
    const longest = Math.max(0, ...await page.evaluate(() => window.longTasks));
    assert.ok(longest <= 100, `a task of ${longest} ms`);
    await page.$eval('#tableau-scroll', (b) => { b.scrollTop = 0; });
  });
});

describe('lecture mode', () => {
  test('the editor folds away to its buttons: the stepper, the step\'s ' +
    'sentence and the tableau\'s first rows fit on a 1,280×720 screen', async () => {
    const { page: own, errors: said } = await open(chrome.browser, server.url,
      { width: 1280, height: 720 });
    try {
      const text = readFileSync(join(root, 'tests/data/three_passes.txt'), 'utf8');
      await own.$eval('#input', (e, t) => { e.value = t; }, text);
      await own.click('#check');
      await own.waitForFunction(() =>
        !document.getElementById('result').classList.contains('working'));
      await own.click('#next');
      await own.click('#projector');
      await own.evaluate(() => window.scrollTo(0, 0));
      const look = () => own.evaluate(() => {
        const inSight = (e) => {
          const r = e.getBoundingClientRect();
          return r.height > 0 && r.top >= 0 && r.bottom <= window.innerHeight;
        };
        const shown = (id) => document.getElementById(id).offsetParent !== null;
        const toggle = document.getElementById('editor-toggle');
        return {
          input: shown('input'),
          check: shown('check'),
          toggle: toggle.offsetParent !== null && toggle.getAttribute('aria-expanded'),
          fit: ['#chase .stepper', '#step-text', '#tableau thead tr',
            '#tableau tbody tr:nth-child(1)', '#tableau tbody tr:nth-child(2)']
            .filter((s) => !inSight(document.querySelector(s))),
        };
      });
      // Check and the examples stay, in a row with the button that unfolds
      // the rest.
      assert.deepEqual(await look(), { input: false, check: true, toggle: 'false',
        fit: [] });
      assert.notEqual(await own.$eval('#step-text', (e) => e.textContent), '');
      await own.click('#editor-toggle');
      const unfolded = await look();
      assert.deepEqual([unfolded.input, unfolded.check, unfolded.toggle],
        [true, true, 'true']);
      await own.click('#editor-toggle');
      assert.equal((await look()).input, false);
      // Out of lecture mode the editor is always there, and its button not.
      await own.click('#projector');
      const plain = await look();
      assert.deepEqual([plain.input, plain.toggle], [true, false]);
      assert.deepEqual(said, []);
    } finally {
      await own.close();
    }
  });
});


// What `lossless --generate` writes for the spec `text`: the first
// exercise's assignment and model answer.
function generated(text) {
  const dir = mkdtempSync(join(tmpdir(), 'lossless-practice-'));
  try {
    writeFileSync(join(dir, 'spec.txt'), text);
    const run = spawnSync(bin, ['--generate', join(dir, 'spec.txt'),
      join(dir, 'out')], { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    return {
      assignment: readFileSync(join(dir, 'out/exercise-1.txt'), 'utf8'),
      answer: readFileSync(join(dir, 'out/exercise-1.answer.txt'), 'utf8'),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

describe('practice', () => {
  const spec = 'names: 5\nform: 2NF\ntarget: 3NF\nseed: 17\n';
  let own;
  before(async () => {
    ({ page: own } = await open(chrome.browser,
      server.url + '#exercise=' + encodeURIComponent(spec)));
    await own.waitForFunction(() =>
      !document.getElementById('practice-exercise').hidden);
  });
  after(async () => {
    await own?.close();
  });
  const grade = async (answer) => {
    await own.$eval('#practice-answer', (e, v) => { e.value = v; }, answer);
    await own.$eval('#practice-feedback', (e) => { e.textContent = ''; });
    await own.click('#practice-grade');
    await own.waitForFunction(() =>
      document.getElementById('practice-feedback').textContent !== '');
    return own.$eval('#practice-feedback', (e) => e.textContent);
  };

  test('a link with a spec sets the exercise the program draws for it',
    async () => {
      const cli = generated(spec);
      assert.equal(await own.$eval('#practice-task', (e) => e.textContent),
        cli.assignment);
      // The model answer passes, graded by the library, and a wrong one
      // gets the library's feedback on what failed.
      assert.match(await grade(cli.answer), /every check passed/);
      const wrong = await grade('A\n');
      assert.doesNotMatch(wrong, /every check passed/);
      assert.match(wrong, /^\d+(\.\d+)? of \d+ points\./);
      assert.match(wrong, /names: missing/);
      await own.click('#practice-model');
      assert.equal(await own.$eval('#practice-solution', (e) => e.textContent),
        cli.answer);
    });

  test('the worked explanation is the editor checking the exercise',
    async () => {
      await own.click('#practice-explain');
      await own.waitForFunction(() => {
        const result = document.getElementById('result');
        return !document.getElementById('verdict').classList
          .contains('pending') && !result.classList.contains('working');
      });
      const cli = generated(spec);
      assert.equal(await own.$eval('#input', (e) => e.value),
        cli.assignment.replace(/^target:.*\n/m, ''));
      assert.equal(await own.$eval('#practice-task', (e) => e.textContent),
        cli.assignment);
    });

  test('a new exercise is drawn with a new seed and goes in the link',
    async () => {
      const before = await own.$eval('#practice-task', (e) => e.textContent);
      await own.select('#practice-level', 'easy');
      await own.click('#practice-new');
      await own.waitForFunction((was) =>
        document.getElementById('practice-task').textContent !== was, {},
      before);
      const hash = await own.evaluate(() => location.hash);
      const carried = new URLSearchParams(hash.slice(1)).get('exercise');
      assert.match(carried, /difficulty: easy/);
      assert.match(carried, /seed: \d+/);
      assert.equal(await own.$eval('#practice-task', (e) => e.textContent),
        generated(carried).assignment);
    });

  test('a spec that cannot be met says so in the library\'s words',
    async () => {
      await own.evaluate(() => {
        document.getElementById('practice-spec').value = 'names: 2\nform: 1NF\n';
      });
      // The spec box is drawn from as it stands by New exercise, with a seed.
      await own.click('#practice-new');
      await own.waitForFunction(() =>
        !document.getElementById('practice-error').hidden);
      assert.match(await own.$eval('#practice-error', (e) => e.textContent),
        /^no exercise 1 meets the spec in 20000 tries/);
    });
});

describe('the page stays clean', () => {
  test('no script error', () => {
    assert.deepEqual(errors, []);
  });
});
