// Enter in the page starts the drive again at once, in Debian's Chromium:
// the screen is a fresh start's, the drive's recording holds only what was
// driven after it, and the native runner replays that recording to the
// page's screen. The keys still held are pressed in the new drive.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../tools/serve.mjs';
import { readPng } from './png.mjs';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(process.env.VANTREL_SITE || join(source, 'build-web/site'));
const nativeRunner = process.env.VANTREL_NATIVE_RUNNER || join(source, 'build/tools/vantrel-replay');
const noNative = !existsSync(nativeRunner) && `no native runner at ${nativeRunner}`;

let server, browser, address, work;

before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), `no page in ${site}: build it (tools/web.sh build)`);
  server = await serve(site);
  address = `http://127.0.0.1:${server.address().port}/`;
  browser = await chromium.launch({
    executablePath: process.env.VANTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--disable-dev-shm-usage', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
  work = mkdtempSync(join(tmpdir(), 'vantrel-restart-'));
});

after(async () => {
  await browser?.close();
  server?.close();
  if (work) rmSync(work, { recursive: true, force: true });
});

async function openGame(t) {
  const context = await browser.newContext({ viewport: { width: 1000, height: 800 } });
  const page = await context.newPage();
  const problems = [];
  page.on('console', (m) => { if (m.type() === 'error') problems.push(m.text()); });
  page.on('pageerror', (e) => problems.push(e.message));
  t.after(async () => {
    await context.close();
    assert.deepEqual(problems, [], 'the page reported errors');
  });
  await page.goto(address);
  await page.waitForFunction(() => window.vantrel?.firstFrameMs != null);
  return page;
}

const state = (page) => page.evaluate(() => window.vantrel.state());
async function framesOn(page, n) {
  const start = (await state(page)).frames;
  await page.waitForFunction((f) => window.vantrel.state().frames >= f, start + n);
}
async function screen(page) {
  return Buffer.from(await page.evaluate(() => window.vantrel.screen()), 'base64');
}
// The first pixel where two screens differ, or null.
function firstDifference(a, b) {
  for (let i = 0; i < a.length; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2])
      return { x: (i / 4) % 320, y: Math.floor(i / 4 / 320) };
  return null;
}
async function recording(page) {
  const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
  const path = join(work, `drive-${Date.now()}.keys`);
  await download.saveAs(path);
  return { path, script: readFileSync(path, 'utf8') };
}

test('Enter starts again at the start line: a fresh start\'s screen, a new recording',
  { skip: noNative }, async (t) => {
    const page = await openGame(t);
    const fresh = await screen(page);
    // Off the line with a turn, then Enter with no key held.
    await page.keyboard.down('ArrowUp');
    await page.keyboard.down('ArrowLeft');
    await framesOn(page, 30);
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.up('ArrowUp');
    await framesOn(page, 2);
    assert.notEqual(firstDifference(await screen(page), fresh), null, 'the car never moved');
    const before = (await state(page)).frames;
    await page.keyboard.press('Enter');
    await page.waitForFunction((f) => window.vantrel.state().frames < f, before);
    await framesOn(page, 3);
    assert.ok((await state(page)).running);
    assert.equal(firstDifference(await screen(page), fresh), null, 'not the fresh start\'s screen');
    // The drive after Enter: the throttle alone, held into a second Enter.
    await page.keyboard.down('ArrowUp');
    await framesOn(page, 20);
    const second = (await state(page)).frames;
    await page.keyboard.press('Enter');
    await page.waitForFunction((f) => window.vantrel.state().frames < f, second);
    await framesOn(page, 25);
    assert.equal((await state(page)).held.up, 1, 'the throttle held is not held after Enter');
    await page.keyboard.up('ArrowUp');
    await framesOn(page, 3);
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => !window.vantrel.state().running);
    await page.keyboard.up('Escape');
    const shown = await screen(page);
    const { path, script } = await recording(page);
    const events = script.split('\n').filter((l) => l && !l.startsWith('#'));
    assert.match(events[0], /^0 0xE0 \+up$/, `the held throttle is not pressed in frame 0:\n${script}`);
    assert.doesNotMatch(script, /left|enter|0x1C/i, `keys of before Enter recorded:\n${script}`);
    const frames = Number(/^# (\d+) frames/m.exec(script)[1]);
    execFileSync(nativeRunner, ['--keys', path, '--frames', String(frames), '--png',
      `${frames - 1}:drive.png`], { cwd: work, stdio: ['ignore', 'pipe', 'pipe'] });
    assert.equal(firstDifference(shown, readPng(join(work, 'drive.png')).rgba), null,
      'the recording does not replay to the page\'s screen');
  });
