// The page in a real browser: what a learner types, sees and clicks, and,
// on every golden input, the same verdict, steps, tableaux, winner or
// counterexample, preservation and warnings as the command-line tool's --json
// (and the same step and preservation lines as its --explain).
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
const data = folders[0];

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

// Waits for the run under way to paint all it has.
function settled(on = page) {
  return on.waitForFunction(
    () => !document.getElementById('result').classList.contains('working'));
}

// Everything the page shows of the explanation, as text, once painted.
async function state() {
  await settled();
  return page.evaluate(() => {
    const text = (e) => e.textContent;
    const q = (s) => [...document.querySelectorAll(s)];
    const number = (tr) => [...tr.parentNode.children].indexOf(tr);
    const shownIf = (id) => {
      const e = document.getElementById(id);
      return e.hidden ? null : e.textContent;
    };
    return {
      verdict: text(document.getElementById('verdict')),
      stepText: text(document.getElementById('step-text')),
      lastPass: shownIf('last-pass'),
      columns: q('#tableau thead th:not(.corner) bdi').map(text),
      labels: q('#tableau tbody th').map(text),
      tableau: q('#tableau tbody tr').map((tr) =>
        [...tr.querySelectorAll('td .sym')].map(text)),
      changed: q('#tableau td.changed').map((td) => [+td.dataset.row, +td.dataset.col]),
      agree: q('#tableau tr.agree').map(number),
      winner: q('#tableau tr.winner').map(number),
      counter: q('#tableau tr.counter').map(number),
      distinguished: q('#tableau td .sym.dist').map(text),
      counterexample: q('#outcome table.counterexample tbody tr').map((tr) =>
        [...tr.querySelectorAll('td .sym')].map(text)),
      counterLabels: q('#outcome table.counterexample tbody th .row-number')
        .map(text),
      tuple: q('#outcome .tuple').map(text),
      outcome: shownIf('outcome'),
      tooBig: shownIf('too-big') !== null,
      preservation: q('#preservation li').map(text),
      summary: text(document.getElementById('preservation-summary')),
      analysisText: q('#analysis-body pre.lines').map(text).join('\n\n'),
      legend: text(document.getElementById('legend')),
      kept: q('#preservation li').map((li) => li.classList.contains('kept')),
      warnings: q('#warnings li').map((li) => ({
        line: li.querySelector('button.line')?.textContent ?? null,
        text: text(li.querySelector('span.warning-text')),
      })),
      next: !document.getElementById('next').disabled,
      analysis: !document.getElementById('analysis').hidden,
    };
  });
}

// Types `text` into the emptied text area as a person would, and checks it.
async function type(text) {
  await page.click('#input', { clickCount: 3 });
  await page.keyboard.down('Control');
  await page.keyboard.press('A');
  await page.keyboard.up('Control');
  await page.keyboard.press('Backspace');
  await page.type('#input', text);
  await page.click('#check');
  return state();
}

// Puts `text` into the text area as it is and checks it.
async function paste(text) {
  await page.$eval('#input', (e, t) => { e.value = t; }, text);
  await page.click('#check');
  return state();
}

// Clicks through the chase to its end; the state before and after each step.
async function walk() {
  const seen = [await state()];
  while (seen.at(-1).next) {
    await page.click('#next');
    seen.push(await state());
  }
  return seen;
}

// A file's text, or null when it is not UTF-8: a text area holds
// characters, and the page hands the library their UTF-8.
function textOf(file) {
  try {
    return new TextDecoder('utf-8', { fatal: true }).decode(readFileSync(file));
  } catch {
    return null;
  }
}

// Runs the command-line tool on `file` with `option`; its standard output.
function cli(option, file) {
  const dir = mkdtempSync(join(tmpdir(), 'lossless-page-'));
  try {
    const run = spawnSync(bin, [option, file, join(dir, 'report')],
      { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    return run.stdout;
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// `lossless --json` on a file, or on a text written to one.
function json(file) {
  return JSON.parse(cli('--json', file));
}

function jsonOfText(text) {
  const dir = mkdtempSync(join(tmpdir(), 'lossless-text-'));
  try {
    writeFileSync(join(dir, 'input.txt'), text);
    return json(join(dir, 'input.txt'));
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The lines of `lossless --explain` that the page shows in the same words:
// the chase (every step, and the pass that changed nothing), the verdict's
// reason, the notation, preservation with its summary, and the analyses.
function explainedLines(file) {
  const lines = cli('--explain', file).split('\n');
  const preservation = [];
  let k = lines.indexOf('dependency preservation:') + 1;
  for (; lines[k].startsWith('  '); ++k) preservation.push(lines[k].trim());
  const from = lines.findIndex((l) => l.startsWith('verdict: '));
  const verdict = lines.slice(from, lines.indexOf('', from));
  return {
    chase: lines.filter((l) => /^ {2}pass \d+: /.test(l)).map((l) => l.trim()),
    verdict,
    notation: lines.find((l) => l.startsWith('a1 is column 1')) ?? null,
    preservation,
    summary: lines[k],
    analysis: lines.slice(k + 2).join('\n').replace(/\n+$/, ''),
  };
}

// How the page shows a name: the empty one as "".
const shownName = (n) => (n === '' ? '""' : n);

// How the page lists a warning: its line on a button that selects it, none
// for line 0 (the whole input).
const shownWarning = (w) =>
  ({ line: w.line > 0 ? `line ${w.line}` : null, text: w.text });

// Step `step` (of the --json steps) took the page from `before` to `now`:
// exactly its cells are highlighted, each went from its "from" symbol to its
// "to" symbol, no other cell changed, and its two rows are marked.
function checkStep(before, now, step) {
  const sorted = (cells) => cells.map(([r, c]) => [r, c])
    .sort((x, y) => x[0] - y[0] || x[1] - y[1]);
  assert.deepEqual(sorted(now.changed), sorted(step.cells));
  assert.deepEqual(now.agree, step.rows);
  for (const [r, c] of step.cells) {
    assert.equal(before.tableau[r][c], step.from);
    assert.equal(now.tableau[r][c], step.to);
  }
  const changed = new Set(step.cells.map(([r, c]) => `${r},${c}`));
  now.tableau.forEach((row, r) => row.forEach((x, c) => {
    if (!changed.has(`${r},${c}`)) assert.equal(x, before.tableau[r][c]);
  }));
}

describe('a learner at the page', () => {
  test('a typed lossless input, stepped forward and back', async () => {
    const start = await type('P,Q\nP,R\nP->Q\n');
    assert.equal(start.verdict, 'Lossless');
    assert.deepEqual(start.tableau, [['a1', 'a2', 'b13'], ['a1', 'b22', 'a3']]);
    assert.deepEqual(start.changed, []);
    assert.equal(start.stepText, 'initial tableau:');
    assert.deepEqual(start.distinguished, ['a1', 'a2', 'a1', 'a3']);
    assert.equal(start.outcome, null);

    await page.click('#next');
    const step = await state();
    assert.equal(step.stepText, 'pass 1: P->Q rows 1,2 agree on P: b22 := a2');
    assert.deepEqual(step.changed, [[1, 1]]);
    assert.deepEqual(step.agree, [0, 1]);
    assert.deepEqual(step.winner, [1]);
    assert.match(step.outcome, /^Row 2 \(P,R\) is all distinguished\./);
    assert.equal(step.lastPass, null);
    assert.equal(step.next, false);
    assert.deepEqual(step.preservation, ['P->Q: preserved']);

    await page.click('#back');
    assert.deepEqual(await state(), start);
  });

  test('a typed lossy input shows its counterexample', async () => {
    await type('P,Q\nQ,R\nP->Q\n');
    const [start, ...steps] = await walk();
    assert.equal(start.verdict, 'Not lossless');
    assert.deepEqual(steps, []);
    assert.deepEqual(start.winner, []);
    assert.deepEqual(start.counter, [0, 1]);
    assert.equal(start.lastPass, 'pass 1: no change');
    assert.deepEqual(start.counterexample,
      [['a1', 'a2', 'b13'], ['b21', 'a2', 'a3']]);
    assert.deepEqual(start.counterLabels, ['1', '2']);
    assert.deepEqual(start.tuple, ['a1 a2 a3']);
    assert.match(start.outcome, /\(found by exact search\)/);
  });

  test('stepping back and forth over a step that changes three cells',
    async () => {
      const file = join(data, 'three_passes.txt');
      const { steps } = json(file);
      const k = steps.findIndex((s) => s.cells.length === 3);
      assert.ok(k > 0, 'three_passes.txt has a three-cell step');
      const start = await paste(textOf(file));
      for (let n = 0; n <= k; ++n) await page.click('#next');
      const at = await state();
      assert.equal(at.changed.length, 3);
      await page.click('#back');
      const before = await state();
      checkStep(before, at, steps[k]);
      await page.click('#last');
      const end = await state();
      assert.equal(end.next, false);
      assert.deepEqual(end.winner, [json(file).winner]);
      await page.click('#first');
      assert.deepEqual(await state(), start);
    });

  test('a warning shows its line number next to the text area', async (t) => {
    const text = 'A,B\n\nB,C\nB->Z\n';
    const { warnings } = jsonOfText(text);
    if (warnings.length === 0) {
      t.skip('the library reports no warnings on this input yet');
      return;
    }
    const s = await paste(text);
    assert.deepEqual(s.warnings, warnings.map(shownWarning));
    // The first button is the first warning with a line.
    const { line } = warnings.find((x) => x.line > 0);
    await page.click('#warnings button.line');
    const picked = await page.$eval('#input',
      (e) => e.value.slice(e.selectionStart, e.selectionEnd));
    assert.equal(picked, text.split('\n')[line - 1]);
  });

  test('a suggested decomposition loads and checks', async (t) => {
    const file = join(data, 'synthesis.txt');
    const s = await paste(textOf(file));
    if (!s.analysis) {
      t.skip('the library gives no analysis yet (--json "analysis" is ' +
        'null): nothing to load');
      return;
    }
    const count = (await page.$$('#analysis button.load')).length;
    assert.ok(count >= 2, 'two suggested decompositions');
    for (let k = 0; k < count; ++k) {
      await paste(textOf(file));
      await (await page.$$('#analysis button.load'))[k].click();
      const loaded = await state();
      const text = await page.$eval('#input', (e) => e.value);
      assert.notEqual(text.trim(), '');
      const expected = jsonOfText(text);
      assert.equal(loaded.verdict.toLowerCase(), expected.verdict);
      assert.equal(expected.verdict, 'lossless');
    }
  });

  test('on a phone-sized window nothing spills sideways', async () => {
    await page.setViewport({ width: 360, height: 740 });
    await paste(textOf(join(data, 'outside.txt')));
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    await page.setViewport({ width: 1100, height: 900 });
    assert.ok(width <= 360, `page is ${width} px wide`);
  });

  test('no script error and no failed request', () => {
    assert.deepEqual(errors, []);
  });
});

describe('the page and the command-line tool agree on every golden input', () => {
  const inputs = folders.flatMap((dir) => readdirSync(dir)
    .filter((f) => f.endsWith('.txt')).sort().map((f) => join(dir, f)));
  for (const file of inputs) {
    test(relative(root, file), async (t) => {
      const text = textOf(file);
      if (text === null) {
        t.skip('not UTF-8: a text area cannot hold these bytes');
        return;
      }
      const want = json(file);
      const lines = explainedLines(file);
      await paste(text);
      const [start, ...rest] = await walk();
      const end = rest.at(-1) ?? start;
      const names = (c) => c.names.map(shownName).join(',');

      assert.equal(start.verdict.toLowerCase(), want.verdict);
      assert.deepEqual(end.warnings, want.warnings.map(shownWarning));
      if (want.tableaux) {
        assert.equal(end.tooBig, false);
        assert.deepEqual(start.columns, want.columns.map(shownName));
        assert.deepEqual(start.labels,
          want.components.map((c, r) => `Row ${r + 1}: ${names(c)}`));
        assert.deepEqual(start.tableau, want.initial);
        assert.equal(rest.length, want.steps.length);
        rest.forEach((s, k) =>
          checkStep(k === 0 ? start : rest[k - 1], s, want.steps[k]));
        assert.deepEqual(end.tableau, want.final);
        // The chase as --explain writes it: every step, then the pass that
        // changed nothing when no row won.
        assert.deepEqual([...rest.map((s) => s.stepText),
          ...(end.lastPass === null ? [] : [end.lastPass])], lines.chase);
        assert.deepEqual(end.winner, want.winner === null ? [] : [want.winner]);
        assert.deepEqual(end.counter, want.counterexample?.indices ?? []);
      } else {
        assert.equal(end.tooBig, true);
      }
      if (want.counterexample) {
        const ce = want.counterexample;
        assert.deepEqual(end.counterexample, ce.rows);
        if (ce.rows.length > 0) {
          assert.deepEqual(end.counterLabels, ce.indices.map((r) => `${r + 1}`));
        }
        assert.deepEqual(end.tuple, [ce.missing.join(' ')]);
      } else {
        assert.deepEqual(end.counterexample, []);
      }
      assert.deepEqual(end.preservation, lines.preservation);
      assert.equal(end.summary, lines.summary);
      assert.equal(end.analysisText, lines.analysis);
      if (lines.notation !== null) assert.ok(end.legend.startsWith(lines.notation));
      if (want.winner !== null) {
        assert.equal(end.outcome, lines.verdict.slice(1).join(' '));
      }
      assert.deepEqual(end.kept, want.preservation.map((p) => p.preserved));
      assert.equal(end.analysis, want.analysis !== null);
    });
  }
});

describe('opened from the disk', () => {
  test('file:// gives the same verdict', async () => {
    const { page: local, errors: localErrors } =
      await open(chrome.browser, `file://${join(webDir, 'index.html')}`);
    assert.equal(await local.$eval('#verdict', (e) => e.textContent), 'Lossless');
    assert.deepEqual(localErrors, []);
    await local.close();
  });
});
