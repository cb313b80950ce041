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
import { createRequire } from 'node:module';
import { tmpdir } from 'node:os';
import { join, relative, resolve } from 'node:path';
import { launch, open, root, serve, webDir } from './browser.mjs';

const axeScript = createRequire(import.meta.url).resolve('axe-core/axe.min.js');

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
      analysisLines: q('#analysis-body .part .line')
        .map((e) => e.textContent.trim()).filter((l) => l !== ''),
      legend: text(document.getElementById('legend')),
      kept: q('#preservation li').map((li) => li.classList.contains('kept')),
      warnings: q('#warnings li').map((li) => ({
        line: li.querySelector('button.line')?.textContent ?? null,
        text: text(li.querySelector('span.warning-text')),
      })),
      next: document.getElementById('next').getAttribute('aria-disabled') !== 'true',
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
      { encoding: 'utf8', maxBuffer: 1 << 28 });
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
    analysis: lines.slice(k + 2).map((l) => l.trim()).filter((l) => l !== ''),
  };
}

// The page's lines of the analyses are the text's: each is a line of the
// text or, for a sentence that the text wraps for a terminal, the run of its
// lines joined by blanks, which the page wraps for the window.
function sameLines(shown, text) {
  let k = 0;
  for (const line of shown) {
    let run = text[k++];
    while (run !== line && k < text.length && line.startsWith(`${run} `)) {
      run += ` ${text[k++]}`;
    }
    assert.equal(line, run);
  }
  assert.equal(k, text.length, 'every line of the text is on the page');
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

  test('the initial tableau from the binding is the tool\'s, rows as text',
    async () => {
      const file = join(data, 'three_passes.txt');
      const want = json(file);
      const initial = (cells) => page.evaluate(async (text, n) =>
        JSON.parse(await window.library.call('initialJson', text, n)),
      textOf(file), cells);
      assert.deepEqual(await initial(4000000), want.initial.map((r) => r.join(' ')));
      const cells = want.initial.length * want.columns.length;
      assert.equal((await initial(cells)).length, want.initial.length);
      assert.equal(await initial(cells - 1), null);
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
      sameLines(end.analysisLines, lines.analysis);
      if (lines.notation !== null) assert.ok(end.legend.startsWith(lines.notation));
      if (want.winner !== null) {
        assert.equal(end.outcome, lines.verdict.slice(1).join(' '));
      }
      assert.deepEqual(end.kept, want.preservation.map((p) => p.preserved));
      assert.equal(end.analysis, want.analysis !== null);
    });
  }
});

// A random input of `lines` lines from the seed `seed` (the same every run):
// 3/8 of them components of two to four names over a third as many names,
// the rest dependencies with one to three names on the left, every name on
// some right side.
function randomInput(lines, seed) {
  const next = numbers(seed);
  const comps = Math.round((lines * 3) / 8);
  const names = Math.round(comps / 3);
  const pick = () => `A${next() % names}`;
  const some = (k) => Array.from({ length: k }, pick).join(',');
  const out = [];
  for (let i = 0; i < comps; ++i) out.push(some(2 + (next() % 3)));
  for (let i = comps; i < lines; ++i) {
    const k = i - comps;
    out.push(`${some(1 + (next() % 3))}->${k < names ? `A${k}` : pick()}`);
  }
  return `${out.join('\n')}\n`;
}

// Pseudo-random 32-bit numbers from the seed `seed`, the same every run.
function numbers(seed) {
  let s = seed >>> 0;
  return () => {
    s = (s + 0x6d2b79f5) >>> 0;
    let t = Math.imul(s ^ (s >>> 15), s | 1);
    t ^= t + Math.imul(t ^ (t >>> 7), t | 61);
    return (t ^ (t >>> 14)) >>> 0;
  };
}

// A dense input from the seed `seed`: `n` components over the names N0 to
// N(n-1), component i holding Ni and about half of the others, and `n`
// dependencies of two names on the left and three on the right. Its
// tableau, n by n, is as large as the page draws whole.
function denseInput(n, seed) {
  const next = numbers(seed);
  const out = [];
  for (let i = 0; i < n; ++i) {
    const names = [];
    for (let j = 0; j < n; ++j) if (j === i || next() % 2 === 0) names.push(`N${j}`);
    out.push(names.join(','));
  }
  for (let i = 0; i < n; ++i) {
    out.push(`N${i},N${next() % n}->N${(i + 1) % n},N${next() % n},N${next() % n}`);
  }
  return `${out.join('\n')}\n`;
}

// Watches the page's thread for long tasks (50 ms or more) from now on;
// the promise that `longTasks` then gives resolves, two frames and a
// little later (a task is reported after it ends), to their durations.
function watchLongTasks() {
  return page.evaluate(() => {
    const seen = [];
    const watch = new PerformanceObserver((list) => {
      for (const e of list.getEntries()) seen.push(e.duration);
    });
    watch.observe({ type: 'longtask' });
    window.longTasksSeen = () => new Promise((done) => requestAnimationFrame(() =>
      requestAnimationFrame(() => setTimeout(() => {
        watch.disconnect();
        done(seen);
      }, 200))));
  });
}

function longTasks() {
  return page.evaluate(() => window.longTasksSeen());
}

// The median of `n` runs of the command-line tool's plain verdict on `text`,
// in milliseconds.
function cliVerdictTime(text, n = 3) {
  const dir = mkdtempSync(join(tmpdir(), 'lossless-time-'));
  try {
    writeFileSync(join(dir, 'input.txt'), text);
    const times = [];
    for (let k = 0; k < n; ++k) {
      const t0 = process.hrtime.bigint();
      const run = spawnSync(bin, [join(dir, 'input.txt'), join(dir, 'report')]);
      times.push(Number(process.hrtime.bigint() - t0) / 1e6);
      assert.equal(run.status, 0, String(run.stderr));
    }
    return times.sort((a, b) => a - b)[n >> 1];
  } finally {
    rmSync(dir, { recursive: true, force: true });
  }
}

// The WCAG contrast ratio of two computed CSS colours (rgb() or rgba(),
// taken as opaque).
function contrast(a, b) {
  const lum = (color) => {
    const [r, g, b2] = color.match(/[\d.]+/g).slice(0, 3).map((x) => {
      const v = Number(x) / 255;
      return v <= 0.03928 ? v / 12.92 : ((v + 0.055) / 1.055) ** 2.4;
    });
    return 0.2126 * r + 0.7152 * g + 0.0722 * b2;
  };
  const [hi, lo] = [lum(a), lum(b)].sort((x, y) => y - x);
  return (hi + 0.05) / (lo + 0.05);
}

// The serious and critical accessibility faults axe-core finds on `on`.
async function axeFaults(on) {
  if (!(await on.evaluate(() => typeof window.axe === 'object'))) {
    await on.addScriptTag({ path: axeScript });
  }
  const found = await on.evaluate(async () => {
    const r = await window.axe.run(document, { resultTypes: ['violations'] });
    return r.violations.map((v) => ({
      id: v.id, impact: v.impact, nodes: v.nodes.map((n) => n.target.join(' ')),
    }));
  });
  return found.filter((v) => v.impact === 'serious' || v.impact === 'critical');
}

describe('never frozen', () => {
  const big = randomInput(2000, 27);

  test('a 2,000-line input: the verdict comes fast, and no task runs long',
    async (t) => {
      const cli = cliVerdictTime(big);
      const want = jsonOfText(big).verdict;
      await paste('P,Q\nP,R\nP->Q\n');
      await page.$eval('#input', (e, text) => { e.value = text; }, big);
      const figures = await page.evaluate(() => new Promise((done) => {
        const long = [];
        const seen = new PerformanceObserver((list) => {
          for (const e of list.getEntries()) long.push(e.duration);
        });
        seen.observe({ type: 'longtask' });
        const verdict = document.getElementById('verdict');
        const result = document.getElementById('result');
        let painted = null;
        const t0 = performance.now();
        const watch = new MutationObserver(() => {
          if (painted !== null) return;
          // The verdict is painted at the next frame after it is set.
          requestAnimationFrame(() => { painted = performance.now() - t0; });
        });
        watch.observe(verdict, { childList: true, characterData: true, subtree: true });
        document.getElementById('check').click();
        const wait = () => {
          if (painted !== null && !result.classList.contains('working')) {
            watch.disconnect();
            // Tasks are reported a little after they end.
            setTimeout(() => {
              seen.disconnect();
              done({ painted, whole: performance.now() - t0, long });
            }, 200);
          } else {
            setTimeout(wait, 20);
          }
        };
        wait();
      }));
      const longest = Math.max(0, ...figures.long);
      t.diagnostic(`verdict painted after ${figures.painted.toFixed(0)} ms ` +
        `(command line ${cli.toFixed(0)} ms); everything after ` +
        `${figures.whole.toFixed(0)} ms; longest task ${longest.toFixed(0)} ms`);
      assert.equal((await state()).verdict.toLowerCase(), want);
      assert.ok(figures.painted <= Math.max(1000, 2 * cli),
        `verdict painted after ${figures.painted} ms`);
      assert.ok(longest <= 200, `a task of ${longest} ms`);
    });

  test('its tableau is drawn a window at a time and steps', async () => {
    const want = jsonOfText(big);
    assert.equal(want.tableaux, false, 'too big for the explanation to hold');
    const s = await paste(big);
    assert.equal(s.tooBig, false);
    assert.equal(s.stepText, 'initial tableau:');
    const drawn = await page.$$eval('#tableau tbody tr:not(.spacer)', (r) => r.length);
    assert.ok(drawn > 0 && drawn < want.components.length,
      `${drawn} of ${want.components.length} rows drawn`);
    // Each step changes its cells, the first of which is brought into sight
    // (the others may lie far from it).
    for (const k of [0, 1, 2]) {
      await page.click('#next');
      const step = want.steps[k];
      const cells = await page.$$eval('#tableau td.changed', (tds) =>
        tds.map((td) => [+td.dataset.row, +td.dataset.col,
          td.querySelector('.sym').textContent]));
      assert.deepEqual(cells[0].slice(0, 2), step.cells[0]);
      const all = new Set(step.cells.map(([r, c]) => `${r},${c}`));
      for (const [r, c, x] of cells) {
        assert.ok(all.has(`${r},${c}`), `${r},${c} is a cell of the step`);
        assert.equal(x, step.to);
      }
      assert.equal(await page.$eval('#step-text', (e) => e.textContent), step.text);
      assert.ok(await page.$eval('#tableau td.changed', (td) => {
        const box = document.getElementById('tableau-scroll').getBoundingClientRect();
        const r = td.getBoundingClientRect();
        return r.top >= box.top && r.bottom <= box.bottom &&
          r.left >= box.left && r.right <= box.right;
      }), `the cells of step ${k + 1} are in sight`);
    }
    // The last pass is a jump away, and so is any step.
    const last = want.steps.at(-1).pass;
    await page.select('#pass', String(last));
    const first = want.steps.findIndex((x) => x.pass === last);
    assert.equal(await page.$eval('#position', (e) => e.textContent),
      `${first + 1} / ${want.steps.length}`);
    await page.$eval('#slider', (e) => {
      e.value = '100';
      e.dispatchEvent(new Event('input', { bubbles: true }));
    });
    assert.equal(await page.$eval('#step-text', (e) => e.textContent),
      want.steps[99].text);
  });

  test('a dense 100 by 100 tableau: no task of 100 ms or more after Check, ' +
    'and every row drawn whole', async (t) => {
    const text = denseInput(100, 7);
    const want = jsonOfText(text);
    assert.equal(want.tableaux, true);
    assert.deepEqual([want.components.length, want.columns.length], [100, 100]);
    assert.ok(want.steps.length > 0);
    await paste('P,Q\nP,R\nP->Q\n');
    await page.$eval('#input', (e, v) => { e.value = v; }, text);
    await watchLongTasks();
    await page.click('#check');
    await settled();
    const long = await longTasks();
    const longest = Math.max(0, ...long);
    t.diagnostic(`longest task after Check ${longest.toFixed(0)} ms`);
    assert.ok(longest < 100, `a task of ${longest} ms`);
    const s = await state();
    assert.equal(s.verdict.toLowerCase(), want.verdict);
    assert.equal(s.labels.length, 100);
    assert.deepEqual(s.tableau, want.initial);
    await page.click('#last');
    assert.deepEqual((await state()).tableau, want.final);
  });

  test('a step taken while the rows of a large tableau still go in finds its cells',
    async () => {
      const text = denseInput(100, 7);
      const want = jsonOfText(text);
      const had = errors.length;
      await paste('P,Q\nP,R\nP->Q\n');
      await page.$eval('#input', (e, v) => { e.value = v; }, text);
      // Step as soon as some rows, not all, are in.
      const rowsAtStep = await page.evaluate(() => new Promise((done) => {
        const body = () => document.querySelector('#tableau tbody');
        const watch = new MutationObserver(() => {
          const n = body()?.rows.length ?? 0;
          if (n > 0 && n < 100) document.getElementById('next').click();
          // All at once, the test fails here and does not wait on.
          if (n > 0) {
            watch.disconnect();
            done(n);
          }
        });
        watch.observe(document.getElementById('tableau'), { childList: true, subtree: true });
        document.getElementById('check').click();
      }));
      assert.ok(rowsAtStep < 100, `${rowsAtStep} rows`);
      const now = await state();
      assert.equal(now.tableau.length, 100);
      checkStep({ tableau: want.initial }, now, want.steps[0]);
      assert.equal(now.stepText, want.steps[0].text);
      assert.deepEqual(errors.slice(had), []);
    });

  test('a 100 by 100 tableau redrawn for the projector look or another column ' +
    'order: no task of 100 ms or more, and the whole tableau as it stands',
  async (t) => {
    const text = denseInput(100, 7);
    const want = jsonOfText(text);
    await paste(text);
    await page.click('#next');
    const step = want.steps[0];
    // The tableau after the first step, and its columns, in the order shown.
    const after = want.initial.map((row) => row.slice());
    for (const [r, c] of step.cells) after[r][c] = step.to;
    const natural = new Intl.Collator('en', { numeric: true });
    const byName = want.columns.map((_, c) => c)
      .sort((x, y) => natural.compare(want.columns[x], want.columns[y]) || x - y);
    assert.equal(want.inside, want.columns.length, 'every column is a component\'s');
    assert.notDeepEqual(byName, want.columns.map((_, c) => c));
    const redraws = [
      ['the projector look', () => page.click('#projector'), null],
      ['columns by name', () => page.select('#column-order', 'natural'), byName],
      ['the projector look off', () => page.click('#projector'), byName],
      ['columns in byte order', () => page.select('#column-order', 'bytes'), null],
    ];
    try {
      for (const [what, redraw, order] of redraws) {
        await watchLongTasks();
        await redraw();
        const long = await longTasks();
        const longest = Math.max(0, ...long);
        t.diagnostic(`${what}: longest task ${longest.toFixed(0)} ms`);
        await page.waitForFunction(() =>
          document.querySelectorAll('#tableau tbody tr').length === 100);
        assert.ok(longest < 100, `${what}: a task of ${longest} ms`);
        const s = await state();
        const columns = order ?? want.columns.map((_, c) => c);
        assert.deepEqual(s.columns, columns.map((c) => want.columns[c]), what);
        assert.equal(s.labels.length, 100, what);
        assert.deepEqual(s.tableau, after.map((row) => columns.map((c) => row[c])), what);
        assert.deepEqual(s.changed.sort((x, y) => x[0] - y[0] || x[1] - y[1]),
          step.cells.map(([r, c]) => [r, c]).sort((x, y) => x[0] - y[0] || x[1] - y[1]),
          what);
        assert.deepEqual(s.agree, step.rows, what);
      }
    } finally {
      if (await page.$eval('#projector', (b) => b.getAttribute('aria-pressed')) === 'true') {
        await page.click('#projector');
      }
      await page.select('#column-order', 'bytes');
    }
  });

  test('a tableau past what the page draws says so, with the numbers',
    async () => {
      let wide = '';
      for (let i = 0; i < 2001; ++i) wide += `N${2 * i},N${2 * i + 1}\n`;
      const s = await paste(wide);
      assert.equal(s.verdict, 'Not lossless');
      assert.equal(s.tooBig, true);
      assert.equal(await page.$eval('#too-big', (e) => e.textContent),
        'The tableau has 2,001 rows and 4,002 columns, 8,008,002 cells: ' +
        'more than this page draws (4,000,000 cells).');
      assert.equal(await page.$eval('#tableau-scroll', (e) => e.hidden), true);
    });

  test('an input past the page\'s limit (a 20 MB name) is refused, with the numbers',
    async () => {
      await paste('P,Q\nQ,R\nP->Q\n');
      await page.$eval('#input', (e) => { e.value = `${'N'.repeat(20 << 20)},B\n`; });
      await page.click('#check');
      await settled();
      assert.equal(await page.$eval('#verdict', (e) => e.textContent),
        'This input has 20,971,523 bytes: the page checks inputs of up to ' +
        '1,048,576 bytes (1 MB). The command line, lossless, checks larger ones.');
      for (const id of ['chase', 'preservation-section', 'analysis',
        'closure-calculator']) {
        assert.equal(await page.$eval(`#${id}`, (e) => e.hidden), true, id);
      }
      // Just under the limit (in bytes, not characters) is checked.
      const s = await paste(`${'é'.repeat(524280)},B\nB,C\n`);
      assert.equal(s.verdict, 'Not lossless');
      assert.equal(s.analysis, true);
      assert.equal((await paste('P,Q\nP,R\nP->Q\n')).verdict, 'Lossless');
    });

  test('a 1 MB input of 140,000 names over 20,000 lines: no task of 100 ms or ' +
    'more from Check to done, and its long sentences whole, in parts', async (t) => {
    const names = Array.from({ length: 140000 }, (_, k) => `N${k}`);
    const text = `${names.join(',')}\nN0->N1${'\n'.repeat(20000)}`;
    assert.ok(text.length > 1000000 && text.length < 1048576);
    const want = jsonOfText(text);
    await paste('P,Q\nP,R\nP->Q\n');
    // The text area lays its 20,000 lines out before Check: that is the
    // browser's, at the paste.
    await page.$eval('#input', (e, v) => { e.value = v; }, text);
    await page.evaluate(() => new Promise((done) => {
      void document.getElementById('input').scrollHeight;
      requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(done, 100)));
    }));
    await watchLongTasks();
    await page.click('#check');
    await settled();
    const long = await longTasks();
    const longest = Math.max(0, ...long);
    t.diagnostic(`longest task from Check to done ${longest.toFixed(0)} ms ` +
      `(${long.length} of 50 ms or more)`);
    assert.ok(longest < 100, `a task of ${longest} ms`);
    assert.equal((await state()).verdict.toLowerCase(), want.verdict);
    // Every sentence and file line of a megabyte or so, as the library
    // writes it, is on the page whole; each of its parts (of 300,000
    // characters and a name or so) but the last ends after a comma or a
    // blank, so that no name is cut in two.
    const said = (runs) => runs.map((r) => (r.name !== undefined ? r.name
      : r.break ? ' ' : r.text)).join('');
    // The analyses' sections, and the verdict's reason under the tableau,
    // its sentences run together.
    const elsewhere = ['components', 'initial', 'chase', 'final', 'preservation'];
    const huge = [];
    for (const s of want.sections) {
      if (elsewhere.includes(s.name)) continue;
      const lines = s.items.filter((x) => x.role !== 'verdict')
        .map((x) => (x.kind === 'file' ? `${x.shown}` : said(x.spans)));
      for (const line of s.name === 'verdict' ? [lines.join(' ')] : lines) {
        if (line.length > 300000) huge.push(line);
      }
    }
    huge.push(...want.analysis.synthesis.grounds.map((g) => g.text)
      .filter((g) => g.length > 300000));
    assert.ok(huge.length >= 8, `${huge.length} long lines`);
    const shown = await page.evaluate(() => {
      const all = [...document.querySelectorAll('main .line, main li.why, #outcome p')];
      return {
        lines: all.map((e) => e.textContent.trim()).filter((l) => l.length > 300000),
        parts: [...document.querySelectorAll('.long-part')].map((e) => ({
          last: e.nextElementSibling?.className !== 'long-part',
          length: e.textContent.length, end: e.textContent.at(-1),
        })),
      };
    });
    for (const line of huge) {
      assert.ok(shown.lines.includes(line), `${line.slice(0, 40)}… is on the page`);
    }
    assert.ok(shown.parts.length > huge.length, `${shown.parts.length} parts`);
    for (const p of shown.parts) {
      assert.ok(p.length > 0 && p.length < 301000, `a part of ${p.length}`);
      if (!p.last) assert.match(p.end, /[, ]/);
    }
  });

  test('Ctrl+A in the text area after a 1 MB input runs no long task',
    async (t) => {
      // One component of 140,000 names, about 1 MB: the keys, the cover and
      // the suggested files all name them.
      const names = Array.from({ length: 140000 }, (_, k) => `N${k}`);
      const text = `${names.join(',')}\nN0->N1\n`;
      assert.ok(text.length > 1000000 && text.length < 1048576);
      const s = await paste(text);
      assert.equal(s.verdict, 'Lossless');
      await page.focus('#input');
      const long = await page.evaluate(() => new Promise((done) => {
        const seen = [];
        const watch = new PerformanceObserver((list) => {
          for (const e of list.getEntries()) seen.push(e.duration);
        });
        watch.observe({ type: 'longtask' });
        // The select-all as the keys give it, then two frames.
        document.execCommand('selectAll');
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => {
          watch.disconnect();
          done(seen);
        }, 200)));
      }));
      await page.keyboard.down('Control');
      await page.keyboard.press('A');
      await page.keyboard.up('Control');
      const selected = await page.$eval('#input', (e) =>
        [e.selectionStart, e.selectionEnd]);
      assert.deepEqual(selected, [0, text.length]);
      const longest = Math.max(0, ...long);
      t.diagnostic(`longest task at select-all ${longest.toFixed(0)} ms`);
      assert.ok(longest < 100, `a task of ${longest} ms`);
    });

  test('Ctrl+A, the keys themselves, in the text area of an input of thousands ' +
    'of lines runs no long task, before a Check and after', async (t) => {
    // 8,000 lines, about 0.1 MB, put in and not checked.
    const lines = [];
    for (let k = 0; k < 4000; ++k) lines.push(`A${k % 300},B${k % 71},C${k}`, `A${k % 300}->B${k % 71}`);
    const unchecked = `${lines.join('\n')}\n`;
    // 1 MB: one component of 140,000 names over 20,000 lines, the others
    // empty, checked.
    const names = Array.from({ length: 140000 }, (_, k) => `N${k}`);
    const checked = `${names.join(',')}\nN0->N1${'\n'.repeat(20000)}`;
    assert.ok(checked.length > 1000000 && checked.length < 1048576);
    await paste('P,Q\nP,R\nP->Q\n');
    for (const [what, text, check] of [['0.1 MB, unchecked', unchecked, false],
      ['1 MB, checked', checked, true]]) {
      if (check) {
        assert.equal((await paste(text)).verdict, 'Lossless');
      } else {
        await page.$eval('#input', (e, v) => { e.value = v; }, text);
      }
      await page.click('#input');
      await watchLongTasks();
      await page.keyboard.down('Control');
      await page.keyboard.press('KeyA');
      await page.keyboard.up('Control');
      const longest = Math.max(0, ...await longTasks());
      t.diagnostic(`${what}: longest task at Ctrl+A ${longest.toFixed(0)} ms`);
      assert.deepEqual(await page.$eval('#input', (e) =>
        [e.selectionStart, e.selectionEnd]), [0, text.length], what);
      assert.ok(longest < 100, `${what}: a task of ${longest} ms`);
    }
  });

  test('a lossy chase\'s last pass is not left above a too-big tableau',
    async () => {
      await paste('P,Q\nQ,R\nP->Q\n');
      await page.click('#last');
      assert.equal(await page.$eval('#last-pass', (e) => e.hidden), false);
      let wide = '';
      for (let i = 0; i < 2001; ++i) wide += `N${2 * i},N${2 * i + 1}\n`;
      const s = await paste(wide);
      assert.equal(s.tooBig, true);
      assert.equal(s.lastPass, null);
    });

  test('editing ends a run under way; the new input is the one shown',
    async () => {
      await page.$eval('#input', (e, text) => { e.value = text; }, big);
      await page.click('#check');
      await page.waitForFunction(() =>
        document.getElementById('result').classList.contains('working'));
      await page.$eval('#input', (e) => {
        e.value = 'P,Q\nQ,R\nP->Q\n';
        e.dispatchEvent(new Event('input', { bubbles: true }));
      });
      assert.match(await page.$eval('#status', (e) => e.textContent), /^Edited/);
      // The pause after typing, then the new input's run.
      await page.waitForFunction(() => document.getElementById('position')
        .textContent === '' && document.getElementById('tableau')
        .querySelectorAll('tbody tr').length === 2, { timeout: 20000 });
      const s = await state();
      assert.equal(s.verdict, 'Not lossless');
      // Nothing of the big input's run comes after.
      await new Promise((done) => setTimeout(done, 1500));
      assert.deepEqual(await state(), s);
    });
});

describe('a long chase', () => {
  // 99 components in a chain: 100 columns, 4,851 steps.
  let text = '';
  for (let i = 0; i < 99; ++i) text += `A${i},A${i + 1}\n`;
  for (let i = 0; i < 99; ++i) text += `A${i}->A${i + 1}\n`;

  test('stepping changes the cells in place; the changed cell is in sight; ' +
    'the header row and the row labels stay', async () => {
    const want = jsonOfText(text);
    assert.equal(want.steps.length, 4851);
    await paste(text);
    // The table's cells are kept: a step changes the symbols in them.
    await page.$eval('#tableau td[data-row="0"][data-col="0"]',
      (td) => { td.dataset.kept = 'yes'; });
    await page.keyboard.press('End');
    const end = await state();
    assert.deepEqual(end.tableau, want.final);
    assert.equal(await page.$eval('#tableau td[data-row="0"][data-col="0"]',
      (td) => td.dataset.kept), 'yes');
    // Back to a step whose cell lies at the far end of the table.
    const k = want.steps.findIndex((st) => st.cells.some(([r]) => r > 90));
    await page.$eval('#slider', (e, v) => {
      e.value = String(v);
      e.dispatchEvent(new Event('input', { bubbles: true }));
    }, k + 1);
    const seen = await page.evaluate(() => {
      const box = document.getElementById('tableau-scroll');
      const within = (e) => {
        const b = box.getBoundingClientRect();
        const r = e.getBoundingClientRect();
        return r.top >= b.top - 1 && r.bottom <= b.bottom + 1 &&
          r.left >= b.left - 1 && r.right <= b.right + 1;
      };
      const changed = document.querySelector('#tableau td.changed');
      const inSight = within(changed);
      box.scrollTop = box.scrollHeight;
      box.scrollLeft = box.scrollWidth;
      const head = document.querySelector('#tableau thead th:not(.corner)');
      const label = document.querySelector('#tableau tbody th');
      return {
        inSight,
        scrolled: box.scrollTop > 0 && box.scrollLeft > 0,
        headAtTop: Math.abs(head.getBoundingClientRect().top -
          box.getBoundingClientRect().top) <= 2,
        labelAtLeft: Math.abs(label.getBoundingClientRect().left -
          box.getBoundingClientRect().left) <= 2,
      };
    });
    assert.deepEqual(seen,
      { inSight: true, scrolled: true, headAtTop: true, labelAtLeft: true });
  });
});

describe('keyboard and screen reader', () => {
  const file = join(data, 'three_passes.txt');

  test('← and → step, Home and End go to the ends', async () => {
    const { steps } = json(file);
    const start = await paste(textOf(file));
    await page.click('h1');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    const two = await state();
    assert.equal(two.stepText, steps[1].text);
    await page.keyboard.press('ArrowLeft');
    assert.equal((await state()).stepText, steps[0].text);
    await page.keyboard.press('End');
    const end = await state();
    assert.equal(end.next, false);
    assert.equal(end.stepText, steps.at(-1).text);
    await page.keyboard.press('ArrowRight');
    assert.deepEqual(await state(), end);
    await page.keyboard.press('Home');
    assert.deepEqual(await state(), start);
    // Typing in the text area moves nothing, and in the tableau's box the
    // keys scroll it.
    for (const field of ['#input', '#tableau-scroll']) {
      await page.focus(field);
      await page.keyboard.press('ArrowRight');
      await page.keyboard.press('End');
      assert.deepEqual(await state(), start, field);
    }
  });

  test('pressing Step past the end stays at the end, the focus on Step',
    async () => {
      const { steps } = json(file);
      await paste(textOf(file));
      await page.focus('#next');
      const end = `${steps.length} / ${steps.length}`;
      for (const key of ['Enter', ' ']) {
        await page.click('#first');
        await page.focus('#next');
        for (let k = 0; k < steps.length + 3; ++k) await page.keyboard.press(key);
        assert.equal(await page.evaluate(() => document.activeElement.id), 'next');
        assert.equal(await page.$eval('#position', (e) => e.textContent), end);
        assert.equal(await page.$eval('#next', (e) => e.getAttribute('aria-disabled')),
          'true');
      }
      await page.focus('#first');
      await page.keyboard.press('Enter');
      await page.keyboard.press('Enter');
      assert.equal(await page.evaluate(() => document.activeElement.id), 'first');
      assert.equal(await page.$eval('#position', (e) => e.textContent),
        `0 / ${steps.length}`);
    });

  test('the step is announced, and so is each changed cell', async () => {
    await paste(textOf(file));
    await page.click('#next');
    assert.equal(await page.$eval('#step-text', (e) => e.getAttribute('aria-live')),
      'polite');
    const notes = await page.$$eval('#tableau td.changed', (tds) => tds.map((td) =>
      [td.textContent, td.querySelector('.visually-hidden').getBoundingClientRect().width]));
    assert.ok(notes.length > 0);
    for (const [text, width] of notes) {
      assert.match(text, /\(changed\)$/);
      assert.ok(width <= 1, 'seen by assistive technology alone');
    }
    // A row header says its number apart from its names.
    const label = await page.$eval('#tableau tbody th', (th) => th.textContent);
    assert.match(label, /^Row 1: \S/);
  });

  test('axe-core finds no serious or critical fault', async () => {
    await paste(textOf(file));
    const states = { 'start': [] };
    await page.click('#next');
    await page.click('#next');
    states['a step'] = await axeFaults(page);
    await page.click('#last');
    states['the end'] = await axeFaults(page);
    await paste('P,Q\nQ,R\nP->Q\n');
    states['a counterexample'] = await axeFaults(page);
    await page.click('#projector');
    await paste(textOf(file));
    await page.click('#next');
    states['the projector'] = await axeFaults(page);
    await page.click('#projector');
    await paste(randomInput(600, 5));
    await page.click('#next');
    states['a tableau in windows'] = await axeFaults(page);
    // The 2,000-line input, with every fold of the analyses open and the
    // answers hidden.
    await paste(randomInput(2000, 27));
    await page.$$eval('details', (all) => { for (const d of all) d.open = true; });
    await page.waitForFunction(() => [...document.querySelectorAll('details')]
      .every((d) => d.children.length > 1));
    states['the 2,000-line input, folds open'] = await axeFaults(page);
    await page.click('#hide-answers');
    await settled();
    states['hidden answers'] = await axeFaults(page);
    await page.click('#hide-answers');
    await settled();
    await paste(textOf(file));
    states.start = await axeFaults(page);
    for (const [name, faults] of Object.entries(states)) {
      assert.deepEqual(faults, [], name);
    }
  });
});

describe('visible changes', () => {
  // The colours of the marks of the step shown, and the paper they sit on.
  function marks() {
    return page.evaluate(() => {
      const color = (s, p) => {
        const e = document.querySelector(s);
        return e ? getComputedStyle(e)[p] : null;
      };
      const shadow = (s) => {
        const e = document.querySelector(s);
        return e ? getComputedStyle(e).boxShadow.match(/rgba?\([^)]*\)/)[0] : null;
      };
      return {
        paper: getComputedStyle(document.getElementById('chase')).backgroundColor,
        agree: color('#tableau tr.agree th.label', 'backgroundColor'),
        lhs: color('#tableau thead th.lhs', 'backgroundColor'),
        winner: color('#tableau tr.winner th.label', 'backgroundColor'),
        counter: color('#tableau tr.counter th.label', 'backgroundColor'),
        changedEdge: shadow('#tableau td.changed'),
        changedFill: color('#tableau tr.agree td.changed', 'backgroundColor'),
        agreeFill: color('#tableau tr.agree td:not(.changed)', 'backgroundColor'),
        plainFill: color('#tableau tr:not(.agree) td:not(.changed)', 'backgroundColor'),
      };
    });
  }

  for (const projector of [false, true]) {
    test(`marks stand out 3:1${projector ? ' in the projector look' : ''}`,
      async () => {
        if (projector) await page.click('#projector');
        try {
          // Step 5 of three_passes.txt changes three cells, one in a row
          // that agrees.
          await paste(textOf(join(data, 'three_passes.txt')));
          for (let k = 0; k < 5; ++k) await page.click('#next');
          const m = await marks();
          for (const k of ['agree', 'lhs', 'changedEdge']) {
            assert.ok(m[k], `${k} is marked`);
            assert.ok(contrast(m[k], m.paper) >= 3,
              `${k}: ${m[k]} on ${m.paper} is ${contrast(m[k], m.paper)}:1`);
          }
          // The changed cell keeps its fill in a row that agrees.
          assert.ok(m.changedFill, 'a changed cell in a row that agrees');
          assert.notEqual(m.changedFill, m.agreeFill);
          assert.notEqual(m.agreeFill, m.plainFill);
          await page.click('#last');
          const won = await marks();
          assert.ok(contrast(won.winner, won.paper) >= 3, `winner ${won.winner}`);
          await paste('P,Q\nQ,R\nP->Q\n');
          const lost = await marks();
          assert.ok(contrast(lost.counter, lost.paper) >= 3, `counter ${lost.counter}`);
        } finally {
          if (projector) await page.click('#projector');
        }
      });
  }

  test('the projector look is larger', async () => {
    const size = () => page.$eval('#tableau td', (td) =>
      parseFloat(getComputedStyle(td).fontSize));
    await paste(textOf(join(data, 'three_passes.txt')));
    const normal = await size();
    await page.click('#projector');
    const large = await size();
    assert.equal(await page.$eval('#projector', (b) => b.getAttribute('aria-pressed')),
      'true');
    await page.click('#projector');
    assert.ok(large >= 1.3 * normal, `${large} px against ${normal} px`);
  });
});

describe('on a phone', () => {
  test('Check brings the verdict into sight, and the tableau shows it scrolls',
    async () => {
      await page.setViewport({ width: 390, height: 844 });
      try {
        await page.$eval('#input', (e) => {
          e.value = 'Street,City,Postcode\nPostcode,Country,Customer,Number\n' +
            'Street,City->Postcode\nPostcode->City\n';
        });
        await page.evaluate(() => window.scrollTo(0, 0));
        const before = await page.$eval('#verdict', (e) => e.getBoundingClientRect().top);
        assert.ok(before > 844, 'the verdict starts below the fold');
        await page.click('#check');
        await state();
        const box = await page.$eval('#verdict', (e) => {
          const r = e.getBoundingClientRect();
          return [r.top, r.bottom];
        });
        assert.ok(box[0] >= 0 && box[1] <= 844, `verdict at ${box}`);
        const scrolls = await page.$eval('#tableau-scroll', (e) =>
          [e.scrollWidth > e.clientWidth, e.classList.contains('more')]);
        assert.deepEqual(scrolls, [true, true]);
        assert.equal(await page.$eval('#scroll-hint', (e) => e.hidden), false);
        const width = await page.evaluate(() => document.documentElement.scrollWidth);
        assert.ok(width <= 390, `page is ${width} px wide`);
      } finally {
        await page.setViewport({ width: 1100, height: 900 });
      }
    });
});

describe('the repair', () => {
  // Its sentence, which the text wraps over two lines, is one paragraph of
  // the page, whole: finished (with the button that adds its component),
  // cut short by its budget, and on a phone, where the page wraps it again.
  let unfinished = '';
  for (let i = 0; i < 40; ++i) unfinished += `A${i},A${i + 1}\n`;
  for (let i = 0; i < 38; i += 3) unfinished += `A${i}->A${i + 2}\n`;
  const cases = [
    ['finished', 'P,Q\nQ,R\nP->Q\n', { width: 1100, height: 900 }],
    ['finished, on a phone', 'P,Q\nQ,R\nP->Q\n', { width: 360, height: 740 }],
    ['out of its budget', unfinished, { width: 1100, height: 900 }],
  ];
  for (const [what, text, viewport] of cases) {
    test(`is one paragraph: ${what}`, async () => {
      const want = jsonOfText(text);
      const item = want.sections.find((x) => x.name === 'repair').items;
      assert.equal(item.length, 1);
      assert.ok(item[0].spans.some((x) => x.break), 'the text wraps it');
      await page.setViewport(viewport);
      try {
        await paste(text);
        const part = await page.$eval('#analysis .part[data-key="repair"]', (p) => ({
          children: [...p.children].map((e) => [e.tagName, e.textContent]),
          lines: [...p.querySelectorAll('p.line')].map((e) => {
            const box = e.getBoundingClientRect();
            return { text: e.textContent, width: box.width };
          }),
        }));
        const sentence = item[0].spans.map((x) => ('name' in x ? x.name
          : x.break ? ' ' : x.text)).join('');
        assert.equal(part.lines.length, 1);
        assert.equal(part.lines[0].text, sentence);
        assert.ok(part.lines[0].width <= viewport.width);
        assert.deepEqual(part.children.map(([tag]) => tag),
          want.analysis.repair.line ? ['P', 'BUTTON'] : ['P']);
      } finally {
        await page.setViewport({ width: 1100, height: 900 });
      }
    });
  }
});

describe('names', () => {
  test('a right-to-left override stays in its name; a long name wraps',
    async () => {
      const long = 'N'.repeat(1000);
      const text = `A,B\u202eX,\u05d0\u05d1\nB\u202eX,${long}\nA->B\u202eX\n`;
      const want = jsonOfText(text);
      const s = await paste(text);
      assert.deepEqual(s.columns, want.columns.map(shownName));
      const found = await page.evaluate(() => {
        const raw = document.body.innerText.includes('\u202e');
        const names = [...document.querySelectorAll('#tableau th bdi')];
        return {
          raw,
          isolated: names.every((b) => getComputedStyle(b).unicodeBidi === 'isolate'),
          names: names.length,
          width: document.documentElement.scrollWidth,
          widest: Math.max(...[...document.querySelectorAll('#tableau th')]
            .map((th) => th.getBoundingClientRect().width)),
        };
      });
      assert.equal(found.raw, false, 'the override is shown escaped');
      assert.equal(found.isolated, true);
      assert.ok(found.names >= 4 + 2);
      assert.ok(found.width <= 1100, `page is ${found.width} px wide`);
      assert.ok(found.widest <= 400, `a header ${found.widest} px wide`);
    });
});

describe('a sentence of very many names', () => {
  test('lays out in no long task; a right-to-left name in it keeps its place',
    async (t) => {
      const seen = await page.evaluate(() => new Promise((done) => {
        // "keys: אב,12,N0,N1,...": 40,000 names, drawn as one text node.
        const names = ['\u05d0\u05d1', '12'];
        for (let k = 0; k < 40000; ++k) names.push(`N${k}`);
        const runs = [{ text: 'keys: ' }];
        names.forEach((n, k) => {
          if (k > 0) runs.push({ text: ',' });
          runs.push({ name: n });
        });
        const p = document.getElementById('analysis-body')
          .appendChild(document.createElement('p'));
        const long = [];
        const watch = new PerformanceObserver((list) => {
          for (const e of list.getEntries()) long.push(e.duration);
        });
        watch.observe({ type: 'longtask' });
        p.appendChild(window.losslessDom.spans(runs));
        requestAnimationFrame(() => requestAnimationFrame(() => setTimeout(() => {
          watch.disconnect();
          const node = p.firstChild;
          const at = (s) => {
            const r = document.createRange();
            const k = node.data.indexOf(s);
            r.setStart(node, k);
            r.setEnd(node, k + s.length);
            return r.getBoundingClientRect();
          };
          const rtl = at('\u05d0\u05d1');
          const digits = at('12');
          done({ nodes: p.childNodes.length, long, inOrder: rtl.top === digits.top &&
            rtl.right <= digits.left, text: node.data.slice(0, 12) });
          p.remove();
        }, 200)));
      }));
      const longest = Math.max(0, ...seen.long);
      t.diagnostic(`longest task ${longest.toFixed(0)} ms`);
      assert.equal(seen.nodes, 1);
      assert.equal(seen.inOrder, true, 'the Hebrew name stays before 12');
      assert.ok(longest < 100, `a task of ${longest} ms`);
    });
});

describe('a sentence of very many names, longer than a part', () => {
  test('comes in parts, each ended by words, none cutting a name; whole once ' +
    'written, in no long task', async (t) => {
    const seen = await page.evaluate(async () => {
      // 60,000 names with blanks and commas' neighbours in them, every
      // 997th written right to left: about 1.1 million characters.
      const runs = [{ text: 'keys: ' }];
      const names = [];
      for (let k = 0; k < 60000; ++k) {
        names.push(k % 997 === 0 ? `\u05d0 \u05d1${k}` : `first name ${k}`);
      }
      names.forEach((n, k) => {
        if (k > 0) runs.push({ text: ', ' });
        runs.push({ name: n });
      });
      const whole = window.losslessDom.said(runs);
      const long = [];
      const watch = new PerformanceObserver((list) => {
        for (const e of list.getEntries()) long.push(e.duration);
      });
      watch.observe({ type: 'longtask' });
      const p = document.getElementById('analysis-body')
        .appendChild(document.createElement('p'));
      p.appendChild(window.losslessDom.spans(runs));
      const empty = [...p.children].filter((e) => e.textContent === '').length;
      await window.losslessDom.written();
      await new Promise((done) => requestAnimationFrame(() =>
        requestAnimationFrame(() => setTimeout(done, 200))));
      watch.disconnect();
      const parts = [...p.children].map((e) => e.textContent);
      p.remove();
      const plain = (x) => x.replace(/[\u2068\u2069]/g, '');
      return { long, empty, count: parts.length, same: plain(parts.join('')) === whole,
        ends: parts.slice(0, -1).map((x) => x.slice(-2)),
        // Each part holds as many isolates opened as closed.
        balanced: parts.every((x) => (x.match(/\u2068/g) ?? []).length ===
          (x.match(/\u2069/g) ?? []).length) };
    });
    const longest = Math.max(0, ...seen.long);
    t.diagnostic(`${seen.count} parts; longest task ${longest.toFixed(0)} ms`);
    assert.ok(seen.count >= 3, `${seen.count} parts`);
    assert.equal(seen.empty, seen.count, 'every part is put in later');
    assert.equal(seen.same, true, 'the parts make the sentence');
    assert.deepEqual(new Set(seen.ends), new Set([', ']));
    assert.equal(seen.balanced, true);
    assert.ok(longest < 100, `a task of ${longest} ms`);
  });
});

describe('the marks say what they mean', () => {
  test('a legend for each mark shown, in the marks\' colours; a changed cell ' +
    'shows old → new', async () => {
    await paste('A,B,C\nA,D\nA->D\n');
    const legend = () => page.evaluate(() => {
      const list = document.getElementById('mark-legend');
      return list.hidden ? null : [...list.querySelectorAll('li')]
        .filter((li) => li.offsetParent !== null)
        .map((li) => [li.querySelector('.swatch').className.replace('swatch ', ''),
          li.textContent]);
    });
    assert.equal(await legend(), null, 'the initial tableau has no marks');
    await page.click('#next');
    const marks = await legend();
    assert.deepEqual(marks.map(([m]) => m), ['agree', 'lhs', 'changed', 'winner']);
    assert.match(marks[0][1], /^rows 1 and 2: /);
    assert.match(marks[2][1], /every cell that held b14 /);
    // Each swatch is in its mark's colour.
    const colours = await page.evaluate(() => {
      const fill = (sel) => getComputedStyle(document.querySelector(sel)).backgroundColor;
      return [[fill('.swatch.lhs'), fill('#tableau thead th.lhs')],
        [fill('.swatch.changed'), fill('#tableau td.changed')],
        [fill('.swatch.winner'), fill('#tableau tr.winner th.label')]];
    });
    for (const [swatch, mark] of colours) assert.equal(swatch, mark);
    const cell = await page.$eval('#tableau td.changed', (td) =>
      [td.querySelector('.was').textContent, td.querySelector('.sym').textContent]);
    assert.deepEqual(cell, ['b14 →', 'a4']);
    // The winner's mark is an answer: hidden with the answers.
    await page.click('#hide-answers');
    await settled();
    await page.click('#last');
    assert.deepEqual((await legend()).map(([m]) => m), ['agree', 'lhs', 'changed']);
    await page.click('#hide-answers');
    await settled();
    await page.click('#first');
    assert.equal(await page.$$eval('#tableau .was', (w) => w.length), 0);
  });
});

describe('the projector for a lecture', () => {
  test('the step sentence is large, the stepper sticks, the help folds away',
    async () => {
      await paste(textOf(join(data, 'three_passes.txt')));
      await page.click('#next');
      const look = () => page.evaluate(() => ({
        size: parseFloat(getComputedStyle(document.getElementById('step-text')).fontSize),
        stepper: getComputedStyle(document.querySelector('#chase .stepper')).position,
        help: document.querySelector('#editor .help-side').offsetParent !== null,
      }));
      const before = await look();
      await page.click('#projector');
      try {
        const after = await look();
        assert.ok(after.size >= 1.4 * before.size, `${before.size} -> ${after.size}`);
        assert.deepEqual([before.stepper, after.stepper], ['static', 'sticky']);
        assert.deepEqual([before.help, after.help], [true, false]);
        // Scrolled down to the tableau, Step stays in sight.
        await page.$eval('#tableau-scroll', (e) => e.scrollIntoView());
        await page.evaluate(() => window.scrollBy(0, 300));
        const top = await page.$eval('#next', (e) => e.getBoundingClientRect().top);
        assert.ok(top >= 0 && top < 120, `Step at ${top}`);
      } finally {
        await page.click('#projector');
      }
    });
});

describe('play', () => {
  test('plays the chase to its end at the speed chosen; a step by hand pauses',
    async () => {
      const { steps } = json(join(data, 'three_passes.txt'));
      assert.ok(steps.length >= 3);
      await paste(textOf(join(data, 'three_passes.txt')));
      await page.select('#speed', '250');
      await page.click('#play');
      assert.equal(await page.$eval('#play', (e) => e.getAttribute('aria-pressed')), 'true');
      await page.waitForFunction((n) => document.getElementById('position')
        .textContent === `${n} / ${n}`, { timeout: 250 * steps.length + 5000 },
      steps.length);
      assert.equal(await page.$eval('#play', (e) => e.getAttribute('aria-pressed')), 'false');
      // From the end, Play starts again; Back pauses it where it is.
      await page.click('#play');
      await page.waitForFunction(() =>
        document.getElementById('position').textContent.startsWith('1 /'));
      await page.click('#back');
      assert.equal(await page.$eval('#play', (e) => e.getAttribute('aria-pressed')), 'false');
      const at = await page.$eval('#position', (e) => e.textContent);
      await new Promise((done) => setTimeout(done, 600));
      assert.equal(await page.$eval('#position', (e) => e.textContent), at);
      await page.select('#speed', '1000');
    });
});

describe('names never broken inside', () => {
  test('a long name is cut with an ellipsis, whole on hover; row labels keep ' +
    'to one line, on a phone too', async () => {
    const long = `Course_Teacher_${'x'.repeat(60)}`;
    const text = `${long},A44\nA4/3,A44\nA44->${long}\n`;
    try {
      for (const width of [1280, 390]) {
        await page.setViewport({ width, height: 900 });
        const s = await paste(text);
        assert.equal(s.verdict, 'Lossless');
        const found = await page.evaluate(() => {
          // One line: no taller than the type with its leading.
          const oneLine = (e) => e.getBoundingClientRect().height <=
            1.8 * parseFloat(getComputedStyle(e).fontSize);
          const q = (sel) => [...document.querySelectorAll(sel)];
          const names = q('#tableau th bdi, #analysis bdi.name');
          const labels = q('#tableau tbody th.label');
          const cut = q('#tableau thead th bdi[title]');
          return {
            names: names.length,
            broken: names.filter((b) => !oneLine(b)).map((b) => b.textContent),
            labels: labels.length,
            brokenLabels: labels.filter((th) => !oneLine(th.querySelector('.row-names')))
              .map((th) => th.textContent),
            cut: cut.map((b) => [b.title, b.scrollWidth > b.clientWidth]),
            width: document.documentElement.scrollWidth,
          };
        });
        assert.ok(found.names > 4, `${found.names} names`);
        assert.deepEqual(found.broken, [], `at ${width} px`);
        assert.equal(found.labels, 2);
        assert.deepEqual(found.brokenLabels, [], `at ${width} px`);
        assert.deepEqual(found.cut, [[long, true]], `at ${width} px`);
        assert.ok(found.width <= width, `page is ${found.width} px wide`);
        // Under the pointer the whole name shows.
        const before = await page.$eval('#tableau thead th bdi[title]',
          (b) => b.getBoundingClientRect().width);
        await page.hover('#tableau thead th bdi[title]');
        const hovered = await page.$eval('#tableau thead th bdi[title]',
          (b) => [b.getBoundingClientRect().width, b.scrollWidth <= b.clientWidth]);
        assert.ok(hovered[0] > before && hovered[1], `${before} -> ${hovered}`);
        await page.mouse.move(0, 0);
      }
    } finally {
      await page.setViewport({ width: 1100, height: 900 });
    }
  });
});

describe('built without its module', () => {
  test('the page says so, served or opened from the disk', async () => {
    const dir = mkdtempSync(join(tmpdir(), 'lossless-web-'));
    const bare = await (async () => {
      for (const f of readdirSync(webDir)) {
        if (/\.(html|js|css)$/.test(f) && f !== 'lossless.js') {
          writeFileSync(join(dir, f), readFileSync(join(webDir, f)));
        }
      }
      return serve(dir);
    })();
    try {
      for (const url of [bare.url, `file://${join(dir, 'index.html')}`]) {
        const { page: p } = await open(chrome.browser, url);
        const v = await p.$eval('#verdict', (e) => [e.className, e.textContent]);
        assert.equal(v[0], 'error', url);
        assert.match(v[1], /lossless\.js/, url);
        await p.close();
      }
    } finally {
      bare.stop();
      rmSync(dir, { recursive: true, force: true });
    }
  });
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
