// Takes the README's picture of the page: tests/data/three_passes.txt checked
// and stepped to a change of three cells. Run from web/test after the build:
//   node screenshot.mjs ../../doc/page.png
import { readFileSync } from 'node:fs';
import { join } from 'node:path';
import { launch, open, root, serve, webDir } from './browser.mjs';

const out = process.argv[2] || join(root, 'doc/page.png');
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
  await page.screenshot({ path: out, fullPage: true });
  console.log(`wrote ${out}`);
} finally {
  await chrome.close();
  server.stop();
}
