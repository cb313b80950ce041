// The page in a real browser: what a learner types, sees and clicks, and the
// same verdicts, steps, tableaux and preservation lines as the command-line
// tool's --explain on every golden input.
//
//   LOSSLESS_WEB   the built page (default build-web/)
//   LOSSLESS_BIN   the command-line tool (default build/lossless)
//   LOSSLESS_DATA  the golden inputs (default tests/data/)
import { after, before, describe, test } from 'node:test';
import assert from 'node:assert/strict';
import { spawnSync } from 'node:child_process';
import { mkdtempSync, readdirSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import { launch, open, root, serve, webDir } from './browser.mjs';

const bin = resolve(process.env.LOSSLESS_BIN || join(root, 'build/lossless'));
const data = resolve(process.env.LOSSLESS_DATA || join(root, 'tests/data'));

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

// Everything the page shows of the explanation, as text.
function state() {
  return page.evaluate(() => {
    const text = (e) => e.textContent;
    const q = (s) => [...document.querySelectorAll(s)];
    const number = (tr) => [...tr.parentNode.children].indexOf(tr);
    return {
      verdict: text(document.getElementById('verdict')),
      stepText: text(document.getElementById('step-text')),
      tableau: q('#tableau tbody tr').map((tr) =>
        [...tr.querySelectorAll('td')].map(text)),
      changed: q('#tableau td.changed').map((td) => [+td.dataset.row, +td.dataset.col]),
      agree: q('#tableau tr.agree').map(number),
      winner: q('#tableau tr.winner').map(number),
      distinguished: q('#tableau td .sym.dist').map(text),
      counterexample: q('#outcome table.counterexample tbody tr').map((tr) =>
        [...tr.querySelectorAll('td')].map(text)),
      outcome: document.getElementById('outcome').hidden ? null
        : text(document.getElementById('outcome')),
      preservation: q('#preservation li').map(text),
      warnings: q('#warnings li').map((li) => ({
        line: text(li.querySelector('button.line')),
        text: text(li.querySelector('span')),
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

// Puts the exact text of a file into the text area and checks it.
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

// The parts of `lossless --explain FILE` that the page shows too.
function explained(file) {
  const dir = mkdtempSync(join(tmpdir(), 'lossless-page-'));
  try {
    const run = spawnSync(bin, ['--explain', file, join(dir, 'report')],
      { encoding: 'utf8' });
    assert.equal(run.status, 0, run.stderr);
    const lines = run.stdout.split('\n');
    const after = (head) => lines.slice(lines.indexOf(head) + 1);
    const rows = (head) => {
      if (!lines.includes(head)) return [];
      const out = [];
      for (const l of after(head).slice(1)) {
        if (!/^\s+\d+\s/.test(l)) break;
        out.push(l.trim().split(/\s+/).slice(1).filter((x) => x !== '|'));
      }
      return out;
    };
    const preservation = [];
    for (const l of after('dependency preservation:')) {
      if (!l.startsWith('  ')) break;
      preservation.push(l.trim());
    }
    return {
      verdict: lines.find((l) => l.startsWith('verdict: '))
        .slice('verdict: '.length, -1),
      steps: lines.filter((l) => /^ {2}pass \d+: /.test(l) &&
        !l.endsWith(': no change')).map((l) => l.trim()),
      initial: rows('initial tableau:'),
      final: rows('final tableau:'),
      preservation,
      warnings: run.stderr.split('\n').filter((l) => l !== ''),
    };
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// Each step changes exactly the cells it names, from its "from" symbol to its
// "to" symbol, and marks its two rows.
function checkStep(before, now) {
  const m = /rows (\d+),(\d+) agree on .*: (\S+) := (\S+)(?: in (\d+) cells)?$/
    .exec(now.stepText);
  assert.ok(m, `step text: ${now.stepText}`);
  const [, i, j, from, to, count] = m;
  assert.deepEqual(now.agree, [+i - 1, +j - 1]);
  assert.equal(now.changed.length, count ? +count : 1);
  for (const [r, c] of now.changed) {
    assert.equal(before.tableau[r][c], from);
    assert.equal(now.tableau[r][c], to);
  }
  const changed = new Set(now.changed.map(([r, c]) => `${r},${c}`));
  now.tableau.forEach((row, r) => row.forEach((s, c) => {
    if (!changed.has(`${r},${c}`)) assert.equal(s, before.tableau[r][c]);
  }));
}

describe('a learner at the page', () => {
  test('a typed lossless input, stepped forward and back', async () => {
    const start = await type('P,Q\nP,R\nP->Q\n');
    assert.equal(start.verdict, 'Lossless');
    assert.deepEqual(start.tableau, [['a1', 'a2', 'b13'], ['a1', 'b22', 'a3']]);
    assert.deepEqual(start.changed, []);
    assert.equal(start.stepText, 'Initial tableau.');
    assert.deepEqual(start.distinguished, ['a1', 'a2', 'a1', 'a3']);
    assert.equal(start.outcome, null);

    await page.click('#next');
    const step = await state();
    assert.equal(step.stepText, 'pass 1: P->Q rows 1,2 agree on P: b22 := a2');
    assert.deepEqual(step.changed, [[1, 1]]);
    assert.deepEqual(step.agree, [0, 1]);
    assert.deepEqual(step.winner, [1]);
    assert.match(step.outcome, /^Row 2 \(P,R\) is all distinguished\./);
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
    assert.deepEqual(start.counterexample,
      [['a1', 'a2', 'b13'], ['b21', 'a2', 'a3']]);
    assert.match(await page.$eval('#outcome .tuple', (e) => e.textContent),
      /^a1 a2 a3$/);
  });

  test('a multi-cell step highlights every cell it changed', async () => {
    await paste(readFileSync(join(data, 'three_passes.txt'), 'latin1'));
    const seen = await walk();
    assert.ok(seen.some((s) => s.changed.length > 1), 'no multi-cell step');
    for (let k = 1; k < seen.length; ++k) checkStep(seen[k - 1], seen[k]);
  });

  test('a warning shows its line number next to the text area', async () => {
    const s = await paste('A,B\n\nB,C\nB->Z\n');
    assert.deepEqual(s.warnings,
      [{ line: 'line 4', text: 'WARNING: dependency attribute "Z" is in no component' }]);
    await page.click('#warnings button.line');
    const picked = await page.$eval('#input',
      (e) => e.value.slice(e.selectionStart, e.selectionEnd));
    assert.equal(picked, 'B->Z');
  });

  test('a suggested decomposition loads and checks', async (t) => {
    const s = await paste(readFileSync(join(data, 'synthesis.txt'), 'latin1'));
    if (!s.analysis) {
      t.skip('the library gives no analysis yet: nothing to load');
      return;
    }
    const buttons = await page.$$('#analysis button.load');
    assert.ok(buttons.length >= 2, 'two suggested decompositions');
    for (let k = 0; k < buttons.length; ++k) {
      await paste(readFileSync(join(data, 'synthesis.txt'), 'latin1'));
      await (await page.$$('#analysis button.load'))[k].click();
      const loaded = await state();
      assert.equal(loaded.verdict, 'Lossless');
      assert.notEqual(await page.$eval('#input', (e) => e.value), '');
    }
  });

  test('on a phone-sized window nothing spills sideways', async () => {
    await page.setViewport({ width: 360, height: 740 });
    await paste(readFileSync(join(data, 'outside.txt'), 'latin1'));
    const width = await page.evaluate(() => document.documentElement.scrollWidth);
    await page.setViewport({ width: 1100, height: 900 });
    assert.ok(width <= 360, `page is ${width} px wide`);
  });

  test('no script error and no failed request', () => {
    assert.deepEqual(errors, []);
  });
});

describe('the page and the command-line tool agree on every golden input', () => {
  const inputs = readdirSync(data).filter((f) => f.endsWith('.txt')).sort();
  for (const name of inputs) {
    test(name, async () => {
      const file = join(data, name);
      const cli = explained(file);
      // The text area holds text, not bytes: the golden inputs are ASCII.
      await paste(readFileSync(file, 'latin1'));
      const [start, ...rest] = await walk();
      const end = rest.at(-1) ?? start;
      assert.equal(start.verdict.toLowerCase(), cli.verdict);
      assert.deepEqual(rest.map((s) => s.stepText), cli.steps);
      assert.deepEqual(start.tableau, cli.initial);
      assert.deepEqual(end.tableau, cli.final);
      assert.deepEqual(end.preservation, cli.preservation);
      assert.deepEqual(end.warnings.map((w) => w.text), cli.warnings);
      rest.forEach((s, k) => checkStep(k === 0 ? start : rest[k - 1], s));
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
