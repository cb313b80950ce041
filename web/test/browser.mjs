// The page as a learner reaches it: the build folder served on localhost by
// python3's http.server, opened in the system's headless Chromium.
import { spawn } from 'node:child_process';
import { mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { join, resolve } from 'node:path';
import puppeteer from 'puppeteer-core';

const here = new URL('.', import.meta.url).pathname;
export const root = resolve(here, '../..');
export const webDir = resolve(process.env.LOSSLESS_WEB || join(root, 'build-web'));
export const chromium = process.env.CHROMIUM || '/usr/bin/chromium';

// Serves `dir` on a free port of 127.0.0.1; resolves to { url, stop }.
export function serve(dir) {
  return new Promise((done, fail) => {
    const server = spawn('python3',
      ['-u', '-m', 'http.server', '0', '--bind', '127.0.0.1', '--directory', dir],
      { stdio: ['ignore', 'pipe', 'pipe'] });
    let said = '';
    server.stdout.on('data', (chunk) => {
      said += chunk;
      const m = /port (\d+)/.exec(said);
      if (m) {
        server.stdout.removeAllListeners('data');
        done({
          url: `http://127.0.0.1:${m[1]}/`,
          stop: () => server.kill(),
        });
      }
    });
    server.stderr.resume();
    server.on('error', fail);
    server.on('exit', (code) => fail(new Error(`http.server exited: ${code}`)));
  });
}

// Chromium with a profile of its own that nothing else uses, kept off the
// network but for the page's own server.
export async function launch() {
  const profile = mkdtempSync(join(tmpdir(), 'lossless-chromium-'));
  const browser = await puppeteer.launch({
    executablePath: chromium,
    headless: true,
    userDataDir: profile,
    args: ['--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update',
      '--disable-sync', '--disable-dev-shm-usage'],
  });
  return {
    browser,
    close: async () => {
      await browser.close();
      rmSync(profile, { recursive: true, force: true });
    },
  };
}

// Opens the page and waits for the module to give its first explanation.
export async function open(browser, url, viewport = { width: 1100, height: 900 }) {
  const page = await browser.newPage();
  const errors = [];
  page.on('pageerror', (e) => errors.push(String(e)));
  page.on('console', (m) => {
    if (m.type() === 'error') errors.push(m.text());
  });
  await page.setViewport(viewport);
  await page.goto(url, { waitUntil: 'load' });
  await page.waitForFunction(() => {
    const result = document.getElementById('result');
    return !document.getElementById('verdict').classList.contains('pending') &&
      !result.classList.contains('working');
  });
  return { page, errors };
}
