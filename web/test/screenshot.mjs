// Takes the README's pictures of the page: tests/data/three_passes.txt checked
// and stepped to a change of three cells (doc/page.png), and the analyses of
// examples/bcnf.txt with the closure of A,C worked (doc/page-analysis.png).
// Run from web/test after the build:
//   node screenshot.mjs [../../doc/page.png [../../doc/page-analysis.png]]
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, open, root, serve, webDir } from './browser.mjs';

const out = process.argv[2] || join(root, 'doc/page.png');
const analysis = process.argv[3] || join(root, 'doc/page-analysis.png');
const server = await serve(webDir);
const chrome = await launch();
try {
  const { page } = await open(chrome.browser, server.url, { width: 900, height: 600 });
  await page.$eval('#input', (e, t) => { e.value = t; },
    readFileSync(join(root, 'tests/data/three_passes.txt'), 'latin1'));
  await page.click('#check');
  await page.waitForFunction(
    () => !document.getElementById('result').classList.contains('working'));
  for (let k = 0; k < 5; ++k) await page.click('#next');
  await page.mouse.move(0, 0);
  // From the top to the end of the tableau.
  const height = await page.$eval('#chase', (e) =>
    Math.ceil(e.getBoundingClientRect().bottom + window.scrollY + 8));
  await page.screenshot({ path: out, clip: { x: 0, y: 0, width: 900, height },
    captureBeyondViewport: true });
  console.log(`wrote ${out}`);

  await page.$eval('#input', (e, t) => { e.value = t; },
    readFileSync(join(root, 'examples/bcnf.txt'), 'utf8'));
  await page.click('#check');
  await page.waitForFunction(
    () => !document.getElementById('result').classList.contains('working'));
  await page.$eval('#closure-x', (e) => { e.value = 'A,C'; });
  await page.click('#closure-go');
  await page.waitForFunction(() => document.querySelector('#closure-out .line')
    ?.textContent === 'closure of A,C, dependency by dependency:');
  await page.$$eval('#analysis details', (ds) => ds.forEach((d) => { d.open = true; }));
  const box = await page.evaluate(() => {
    const top = document.getElementById('closure-calculator').getBoundingClientRect();
    const end = document.getElementById('analysis').getBoundingClientRect();
    return { x: top.x - 8, y: top.y + window.scrollY - 8, width: top.width + 16,
      height: end.bottom - top.top + 16 };
  });
  await page.screenshot({ path: analysis, clip: box, captureBeyondViewport: true });
  console.log(`wrote ${analysis}`);
} finally {
  await chrome.close();
  server.stop();
}
