// The page in a real browser (Debian's Chromium, driven by Playwright), opened
// from the disk and served from 127.0.0.1: its numbers are the command
// line's, bit for bit; typing and sliding recompute as the command line says;
// a bad value shows the library's message and a good one recovers; nothing
// is fetched from anywhere; no console errors.
//
//   BOREFLEX_PAGE=build-web/boreflex.html BOREFLEX=build/boreflex node --test web/tests/
import { test, before, after } from 'node:test';
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { createServer } from 'node:http';
import { mkdirSync, readFileSync, readdirSync, writeFileSync } from 'node:fs';
import { dirname, join, resolve } from 'node:path';
import { fileURLToPath, pathToFileURL } from 'node:url';
import { chromium } from 'playwright-core';

const root = resolve(dirname(fileURLToPath(import.meta.url)), '..', '..');
const pagePath = resolve(process.env.BOREFLEX_PAGE || join(root, 'build-web', 'boreflex.html'));
const program = resolve(process.env.BOREFLEX || join(root, 'build', 'boreflex'));
const examples = join(root, 'examples');
const shots = join(root, 'build-web', 'screenshots');

const native = (...args) => execFileSync(program, args, { cwd: root }).toString();

let browser, server, served;
before(async () => {
  browser = await chromium.launch({
    executablePath: '/usr/bin/chromium',
    args: ['--headless', '--no-sandbox', '--disable-gpu', '--disable-quic', '--no-first-run',
      '--disable-background-networking', '--disable-component-update', '--disable-sync'],
  });
  const html = readFileSync(pagePath);
  server = createServer((request, response) => {
    response.writeHead(200, { 'content-type': 'text/html; charset=utf-8' });
    response.end(html);
  });
  await new Promise((done) => server.listen(0, '127.0.0.1', done));
  served = `http://127.0.0.1:${server.address().port}/boreflex.html`;
  mkdirSync(shots, { recursive: true });
});
after(async () => {
  await browser?.close();
  server?.close();
});

// Runs body on a fresh page at url, every console error, page error and
// request that leaves the page's own origin recorded; there must be none.
async function onPage(url, body) {
  const context = await browser.newContext({ viewport: { width: 1280, height: 1000 } });
  try {
    const page = await context.newPage();
    const problems = [];
    page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
    page.on('pageerror', (e) => problems.push(e.message));
    await context.route('**/*', (route) => {
      const target = route.request().url();
      if (target.startsWith('file:') || target.startsWith(served) || target.startsWith('data:')) return route.continue();
      problems.push('fetched ' + target);
      return route.abort();
    });
    await page.goto(url);
    await page.waitForSelector('body[data-ready="yes"]', { timeout: 30000 });
    await body(page);
    assert.deepEqual(problems, []);
  } finally {
    await context.close();
  }
}

const firstFrequency = (page) => page.$eval('#modes-table tbody tr td:nth-child(2)', (cell) => Number(cell.dataset.value));

for (const [where, url] of [['from the disk', () => pathToFileURL(pagePath).href], ['served', () => served]]) {
  test(`every example gives the command line's JSON, bit for bit (${where})`, async () => {
    await onPage(url(), async (page) => {
      for (const name of readdirSync(examples).filter((n) => n.endsWith('.toml'))) {
        const text = readFileSync(join(examples, name), 'utf8');
        const file = join(examples, name);
        const analysed = await page.evaluate((t) => window.boreflex.analyze(window.boreflex.fromToml(t)), text);
        assert.equal(analysed, native('analyze', file, '--format', 'json'), name);
        if (text.includes('[load]')) {
          const shot = await page.evaluate((t) => window.boreflex.shot(window.boreflex.fromToml(t)), text);
          assert.equal(shot, native('shot', file, '--format', 'json'), name + ' shot');
        }
      }
    });
  });
}

test('the table shows the numbers of the command line', async () => {
  await onPage(pathToFileURL(pagePath).href, async (page) => {
    await page.selectOption('#example', { label: 'suppressor.toml' });
    await page.waitForFunction(() => document.querySelectorAll('#modes-table tbody tr').length === 3);
    const expected = JSON.parse(native('analyze', join(examples, 'suppressor.toml'), '--format', 'json'));
    const rows = await page.$$eval('#modes-table tbody tr', (trs) => trs.map((tr) => [...tr.cells].map((c) => c.dataset.value)));
    expected.modes.forEach((m, i) => {
      assert.equal(Number(rows[i][1]), m.frequency);
      assert.equal(Number(rows[i][2]), m.period);
      assert.equal(Number(rows[i][3]), m.muzzle.slope);
    });
    const shown = await page.$eval('#modes-table tbody tr td:nth-child(2)', (c) => c.textContent);
    assert.equal(shown, expected.modes[0].frequency.toFixed(2));
  });
});

test('every example, opened in the form, computes what the command line does', async () => {
  await onPage(pathToFileURL(pagePath).href, async (page) => {
    for (const name of readdirSync(examples).filter((n) => n.endsWith('.toml'))) {
      await page.selectOption('#example', { label: name });
      const expected = JSON.parse(native('analyze', join(examples, name), '--format', 'json'));
      assert.equal(await firstFrequency(page), expected.modes[0].frequency, name);
    }
  });
});

test('a file opened from the disk, a classic profile among them, computes what the command line does', async () => {
  await onPage(pathToFileURL(pagePath).href, async (page) => {
    const text = '[barrel]\nbore = 0.308\nsteel = "4140"\nprofile = { a = 1.2, b = 1.15, c = 0.95, d = 0.7, ab = 2.5, bc = 3, cd = 20.5 }\n';
    const folder = join(root, 'build-web', 'saved');
    mkdirSync(folder, { recursive: true });
    const file = join(folder, 'profile.toml');
    writeFileSync(file, text);
    await page.setInputFiles('#open', file);
    await page.waitForFunction(() => document.querySelectorAll('#contour tbody tr').length === 4);
    const expected = JSON.parse(native('analyze', file, '--format', 'json'));
    await page.waitForFunction((f) => Number(document.querySelector('#modes-table tbody tr td:nth-child(2)').dataset.value) === f,
      expected.modes[0].frequency);
  });
});

test('typing a mass and dragging the slider recompute as the command line says', async () => {
  await onPage(pathToFileURL(pagePath).href, async (page) => {
    await page.selectOption('#example', { label: 'suppressor.toml' });
    const file = join(examples, 'suppressor.toml');
    await page.fill('[data-field="attachment[0].mass"]', '0.5');
    await page.waitForFunction(() => document.querySelector('[data-field="attachment[0].mass"]').value === '0.5');
    const typed = JSON.parse(native('analyze', file, '--set', 'attachment[0].mass=0.5', '--format', 'json'));
    assert.equal(await firstFrequency(page), typed.modes[0].frequency);

    // The slider over the can's mass: the page writes the value it slid to.
    await page.selectOption('#slider-path', 'attachment[0].mass');
    await page.$eval('#slider', (s) => { s.value = '250'; s.dispatchEvent(new Event('input', { bubbles: true })); });
    const slid = await page.inputValue('[data-field="attachment[0].mass"]');
    assert.notEqual(slid, '0.5');
    const expected = JSON.parse(native('analyze', file, '--set', `attachment[0].mass=${slid}`, '--format', 'json'));
    assert.equal(await firstFrequency(page), expected.modes[0].frequency);
    await page.screenshot({ path: join(shots, 'slider.png'), fullPage: true });
  });
});

test('a bad value shows its message by the field, and a good one recovers', async () => {
  await onPage(pathToFileURL(pagePath).href, async (page) => {
    await page.selectOption('#example', { label: 'suppressor.toml' });
    const before = await firstFrequency(page);
    await page.fill('#bore', 'abc');
    const message = await page.$eval('#bore', (input) => input.closest('label').querySelector('.error').textContent);
    assert.match(message, /must be a number/);
    await page.fill('#bore', '0.308');
    assert.equal(await page.$eval('#bore', (input) => input.closest('label').querySelector('.error').textContent), '');
    assert.equal(await firstFrequency(page), before);
    // No steel: the library's message by the steel, as the command line refuses it.
    await page.selectOption('#steel', '');
    assert.match(await page.$eval('#steel', (s) => s.closest('label').querySelector('.error').textContent), /barrel.steel: is missing/);
    await page.selectOption('#steel', '416R');
    assert.equal(await firstFrequency(page), before);
  });
});

test('the shot appears once the rifle and the load are given', async () => {
  await onPage(pathToFileURL(pagePath).href, async (page) => {
    await page.selectOption('#example', { label: 'benchrest-tuner.toml' });
    await page.waitForSelector('#shot-results:not([hidden])', { timeout: 30000 });
    const expected = JSON.parse(native('shot', join(examples, 'benchrest-tuner.toml'), '--format', 'json'));
    const launch = await page.$$eval('#exits-table tbody tr td:nth-child(4)', (cells) => cells.map((c) => Number(c.dataset.value)));
    assert.deepEqual(launch, expected.exits.map((e) => e.launch_angle_moa));
    // The tuner chart over the tuner's place: each point the command line's
    // compensation for that place.
    await page.selectOption('#slider-path', 'attachment[0].at');
    await page.click('#chart');
    await page.waitForSelector('#tuner-chart:not([hidden])', { timeout: 60000 });
    const chart = JSON.parse(await page.evaluate(() => {
      const file = window.boreflex.fromToml(document.querySelector('script[data-name="benchrest-tuner.toml"]').textContent);
      return window.boreflex.shotSweep(file, 'attachment[0].at', 11, 22, 3);
    }));
    const sweep = native('sweep', join(examples, 'benchrest-tuner.toml'), '--shot', '--vary', 'attachment[0].at=11:22:5.5');
    const compensation = sweep.trim().split('\n').slice(1).map((row) => Number(row.split(',')[5]));
    assert.deepEqual(chart.compensation, compensation);
    await page.screenshot({ path: join(shots, 'shot.png'), fullPage: true });
  });
});

test('a saved barrel file reads back as the same barrel under the command line', async () => {
  await onPage(pathToFileURL(pagePath).href, async (page) => {
    await page.selectOption('#example', { label: 'fluted.toml' });
    const text = await page.evaluate(() => window.boreflex.toToml(window.boreflex.fromToml(document.querySelector('script[data-name="fluted.toml"]').textContent)));
    const folder = join(root, 'build-web', 'saved');
    mkdirSync(folder, { recursive: true });
    const saved = join(folder, 'fluted.toml');
    writeFileSync(saved, text);
    assert.equal(native('analyze', saved, '--format', 'json'), native('analyze', join(examples, 'fluted.toml'), '--format', 'json'));
  });
});
