// What the page's browser tests share: the built site, Debian's Chromium
// (headless, through playwright-core), a static server or a real
// vantrel-board on 127.0.0.1 with a SQLite file of its own, and a fresh page
// whose console errors fail the test. A test file asks for what it needs with
// pageFixture(), which starts it before the file's tests and stops all of it
// after them, whatever happened; a board still running when node exits is
// killed then.
import assert from 'node:assert/strict';
import { spawn } from 'node:child_process';
import { existsSync, mkdtempSync, rmSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';
import { serve } from '../../tools/serve.mjs';

export const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
export const site = resolve(process.env.VANTREL_SITE || join(source, 'build-web/site'));
export const nativeRunner = resolve(process.env.VANTREL_NATIVE_RUNNER || join(source, 'build/tools/vantrel-replay'));
export const boardProgram = resolve(process.env.VANTREL_BOARD || join(source, 'build/board/vantrel-board'));

// Ends the test file with 77 (ctest's skip) when a program it needs is not built.
export function skipWithout(needs) {
  for (const [file, what] of needs) {
    if (!existsSync(file)) {
      console.log(`skipped: no ${what} at ${file}`);
      process.exit(77);
    }
  }
}

// The file's browser, and, as asked, a static server of the site (`server`),
// a board serving it (`board`: the extra arguments of vantrel-board serve)
// and a work folder (`work`: its name's prefix). The record is filled in
// before the first test: browser, address (the static server's), board
// ({child, address}), work.
export function pageFixture({ work = 'vantrel-page-', server = false, board = null } = {}) {
  const f = { browser: null, server: null, address: null, board: null, boardArgs: board, work: null };
  before(async () => {
    assert.ok(existsSync(join(site, 'index.html')), `no page in ${site}: build it (tools/web.sh build)`);
    f.work = mkdtempSync(join(tmpdir(), work));
    if (board) await startBoard(f, 0);
    if (server) {
      f.server = await serve(site);
      f.address = `http://127.0.0.1:${f.server.address().port}/`;
    }
    f.browser = await chromium.launch({
      executablePath: process.env.VANTREL_CHROMIUM || '/usr/bin/chromium',
      headless: true,
      args: ['--disable-dev-shm-usage', '--disable-gpu', '--disable-background-networking',
        '--disable-component-update', '--disable-sync', '--no-first-run'],
    });
  });
  after(async () => {
    await f.browser?.close();
    f.server?.close();
    await stopBoard(f);
    if (f.work) rmSync(f.work, { recursive: true, force: true });
  });
  return f;
}

// vantrel-board serve on `port` (0: any free one) over the fixture's
// board.sqlite; resolves once it says where it listens, into f.board.
export function startBoard(f, port) {
  const child = spawn(boardProgram, ['serve', '--site', site, '--db', join(f.work, 'board.sqlite'),
    '--listen', `127.0.0.1:${port}`, ...f.boardArgs], { stdio: ['ignore', 'pipe', 'pipe'] });
  const kill = () => child.kill('SIGKILL');
  process.on('exit', kill);
  child.once('exit', () => process.off('exit', kill));
  let said = '';
  child.stderr.on('data', () => {});  // one line a request
  return new Promise((done, failed) => {
    child.stdout.on('data', (chunk) => {
      said += chunk;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(said);
      if (m) {
        f.board = { child, address: m[1] };
        done(f.board);
      }
    });
    child.once('exit', (code) => failed(new Error(`vantrel-board ended with ${code}: ${said}`)));
  });
}

// The board stopped, once it has ended.
export function stopBoard(f) {
  const child = f.board?.child;
  f.board = null;
  if (!child || child.exitCode !== null || child.signalCode !== null) return Promise.resolve();
  return new Promise((done) => {
    child.once('exit', done);
    child.kill('SIGTERM');
  });
}

// A fresh browser context (its own storage), closed after the test.
export async function openContext(t, f, options = {}) {
  const context = await f.browser.newContext({ viewport: { width: 1000, height: 800 }, ...options });
  t.after(() => context.close());
  return context;
}

// A page of `context` at `address` with the game's first frame drawn and
// the board asked (whether one answers decides the picture's room). Console errors and uncaught exceptions are
// kept in page.problems and fail the test at its end; with `board`, but the
// browser's own line for an answer it did not like (a static host's 404, a
// refused lap's 422, a fetch that found no server): the page tells those
// itself. Warnings are kept in page.warnings.
export async function openPage(t, context, address, { board = false, menu = false } = {}) {
  const page = await context.newPage();
  page.problems = [];
  page.warnings = [];
  page.on('console', (m) => {
    if (m.type() === 'error' && !(board && /^Failed to load resource/.test(m.text()))) page.problems.push(m.text());
    if (m.type() === 'warning') page.warnings.push(m.text());
  });
  page.on('pageerror', (e) => page.problems.push(e.message));
  t.after(() => assert.deepEqual(page.problems, [], 'the page reported errors'));
  await page.goto(address);
  await ready(page, { menu });
  return page;
}

// Ready with the track menu that opens before the first run closed as its
// key (T) closes it, the run on track 1 going on; with `menu`, left open.
export async function ready(page, { menu = false } = {}) {
  await page.waitForFunction(() => window.vantrel?.firstFrameMs != null && window.vantrel.board !== null &&
    window.vantrel.menu !== null);
  if (!menu && await page.evaluate(() => window.vantrel.menu.open)) {
    await page.evaluate(() => window.vantrel.closeMenu());
    await page.waitForFunction(() => !window.vantrel.menu.open && !window.vantrel.state().paused);
  }
}

// The game's page on the static server, in a context of its own.
export async function openGame(t, f, options = {}) {
  return openPage(t, await openContext(t, f, options), f.address);
}

export const state = (page) => page.evaluate(() => window.vantrel.state());

// Waits for n more frames of the game to have run.
export async function framesOn(page, n) {
  const start = (await state(page)).frames;
  await page.waitForFunction((f) => window.vantrel.state().frames >= f, start + n);
}

// The screen (320 x 200, RGBA) as the game drew it last.
export async function screen(page) {
  return Buffer.from(await page.evaluate(() => window.vantrel.screen()), 'base64');
}

// The first pixel where two screens differ, or null.
export function firstDifference(a, b, width = 320) {
  for (let i = 0; i < a.length; i += 4)
    if (a[i] !== b[i] || a[i + 1] !== b[i + 1] || a[i + 2] !== b[i + 2])
      return { x: (i / 4) % width, y: Math.floor(i / 4 / width), got: [...a.subarray(i, i + 3)],
        wanted: [...b.subarray(i, i + 3)] };
  return null;
}

// The keys with the brake tapped for one frame at `at`: the lap driven a
// little differently, as another player would (a board refuses a lap whose
// path, the car's state frame by frame, is already another player's).
export function tapped(keys, at) {
  const lines = keys.split('\n').filter((l) => l !== '' && !l.startsWith('#'));
  const i = lines.findIndex((l) => parseInt(l, 10) > at);
  lines.splice(i < 0 ? lines.length : i, 0, `${at} +down`, `${at + 1} -down`);
  return `${lines.join('\n')}\n`;
}

// The page's name on its board.
export async function joinBoard(page, name) {
  await page.waitForSelector('#join:not([hidden])');
  await page.fill('#name', name);
  await page.click('#join button');
  await page.waitForFunction(() => localStorage.getItem('vantrel.account') !== null);
}

// Drives the key script as the player's drive, frames at once; the laps it
// drives are taken as the player's.
export const driveKeys = (page, keys, frames) =>
  page.evaluate(([k, n]) => window.vantrel.runFrames(k, n, 1, true).frames, [keys, frames]);
