// The page's outbox and its key, in Debian's Chromium (playwright-core)
// against a real vantrel-board on 127.0.0.1 over a SQLite file of its own,
// serving the built site: a lap driven while the board is down waits in the
// browser's storage and reaches the table once the board is back, after a
// reload, and one driven offline goes when the browser is back online; a key
// copied from one browser signs in another and in vantrel-board login, and a
// lap from each lands under one name. Laps are driven through the page's test
// hook (frames at once), never by timing keys.
//
//   VANTREL_SITE=build-web/site VANTREL_BOARD=build/board/vantrel-board \
//     node tests/web/board_outbox.test.mjs
//
// Exits 77 when there is no board program.
import assert from 'node:assert/strict';
import { execFileSync, spawn } from 'node:child_process';
import { existsSync, mkdtempSync, readFileSync, rmSync, writeFileSync } from 'node:fs';
import { tmpdir } from 'node:os';
import { dirname, join, resolve } from 'node:path';
import { after, before, describe, test } from 'node:test';
import { fileURLToPath } from 'node:url';
import { chromium } from 'playwright-core';

const source = resolve(dirname(fileURLToPath(import.meta.url)), '../..');
const site = resolve(process.env.VANTREL_SITE || join(source, 'build-web/site'));
const boardProgram = resolve(process.env.VANTREL_BOARD || join(source, 'build/board/vantrel-board'));
if (!existsSync(boardProgram)) {
  console.log(`skipped: no board program at ${boardProgram}`);
  process.exit(77);
}
const lapKeys = readFileSync(join(source, 'tests/runs/lap.keys'), 'utf8');
const ghostKeys = readFileSync(join(source, 'tests/runs/ghost.keys'), 'utf8');  // 947 frames, faster

// The lap with the brake tapped for one frame at `at`: the lap driven a
// little differently (a board refuses another player's very path).
function tapped(keys, at) {
  const lines = keys.split('\n').filter((l) => l !== '' && !l.startsWith('#'));
  const i = lines.findIndex((l) => parseInt(l, 10) > at);
  lines.splice(i < 0 ? lines.length : i, 0, `${at} +down`, `${at + 1} -down`);
  return `${lines.join('\n')}\n`;
}

let board, address, browser, work;

// vantrel-board serve on `port` (0: any free one); resolves once it listens.
function startBoard(port) {
  const child = spawn(boardProgram, ['serve', '--site', site, '--db', join(work, 'board.sqlite'),
    '--listen', `127.0.0.1:${port}`], { stdio: ['ignore', 'pipe', 'pipe'] });
  let said = '';
  child.stderr.on('data', () => {});
  return new Promise((done, failed) => {
    child.stdout.on('data', (chunk) => {
      said += chunk;
      const m = /listening on (http:\/\/127\.0\.0\.1:\d+\/)/.exec(said);
      if (m) done({ child, address: m[1] });
    });
    child.once('exit', (code) => failed(new Error(`vantrel-board ended with ${code}: ${said}`)));
  });
}
function stopBoard() {
  return new Promise((done) => {
    board.once('exit', done);
    board.kill('SIGTERM');
  });
}

before(async () => {
  assert.ok(existsSync(join(site, 'index.html')), `no page in ${site}: build it (tools/web.sh build)`);
  work = mkdtempSync(join(tmpdir(), 'vantrel-board-outbox-'));
  ({ child: board, address } = await startBoard(0));
  browser = await chromium.launch({
    executablePath: process.env.VANTREL_CHROMIUM || '/usr/bin/chromium',
    headless: true,
    args: ['--disable-dev-shm-usage', '--disable-gpu', '--disable-background-networking',
      '--disable-component-update', '--disable-sync', '--no-first-run'],
  });
});

after(async () => {
  await browser?.close();
  board?.kill('SIGTERM');
  if (work) rmSync(work, { recursive: true, force: true });
});

async function openContext(t) {
  const context = await browser.newContext({ viewport: { width: 1200, height: 800 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: address });
  t.after(() => context.close());
  return context;
}
// The page, its first frame drawn and the board asked; errors of the page's
// own fail the test (the browser's line for a fetch that found no server is
// the page's to tell, and it does).
async function openPage(t, context) {
  const page = await context.newPage();
  page.problems = [];
  page.on('console', (m) => {
    if (m.type() === 'error' && !/^Failed to load resource/.test(m.text())) page.problems.push(m.text());
  });
  page.on('pageerror', (e) => page.problems.push(e.message));
  t.after(() => assert.deepEqual(page.problems, [], 'the page reported errors'));
  await page.goto(address);
  await ready(page);
  return page;
}
const ready = (page) =>
  page.waitForFunction(() => window.vantrel?.firstFrameMs != null && window.vantrel.board !== null);
async function joinBoard(page, name) {
  await page.waitForSelector('#join:not([hidden])');
  await page.fill('#name', name);
  await page.click('#join button');
  await page.waitForFunction(() => localStorage.getItem('vantrel.account') !== null);
}
const driveKeys = (page, keys, frames) =>
  page.evaluate(([k, n]) => window.vantrel.runFrames(k, n, 1, true).frames, [keys, frames]);
const outbox = (page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('vantrel.outbox') || '[]').length);
async function api(path) {
  const response = await fetch(new URL(`api/${path}`, address));
  assert.equal(response.status, 200, `GET ${path}`);
  return response.json();
}
// Every lap on the board, by id until the first it has not.
async function allLaps() {
  const laps = [];
  for (let id = 1; ; ++id) {
    const response = await fetch(new URL(`api/laps/${id}`, address));
    if (response.status !== 200) return laps;
    laps.push(await response.json());
  }
}

describe('the page\'s outbox and key', () => {
  test('a lap driven with the board down reaches the table once it is back, after a reload', async (t) => {
    const track1 = (await api('tracks')).find((x) => x.number === 1).id;
    const context = await openContext(t);
    const page = await openPage(t, context);
    await joinBoard(page, 'Dana');
    const port = new URL(address).port;
    await stopBoard();

    await driveKeys(page, lapKeys, 1100);
    await page.waitForFunction(() => window.vantrel.waiting === 1 && window.vantrel.inFlight === 0);
    assert.equal(await outbox(page), 1);
    assert.equal(await page.textContent('#board-note'), 'Waiting for the board (1 lap).');

    ({ child: board } = await startBoard(port));
    await page.reload();
    await ready(page);
    await page.waitForFunction(() => window.vantrel.waiting === 0 && window.vantrel.inFlight === 0);
    assert.equal(await outbox(page), 0);
    const table = await api(`tracks/${track1}/laps`);
    assert.deepEqual(table.map((r) => [r.player, r.frames]), [['Dana', 959]]);
    await page.waitForFunction(() => document.querySelector('#table tbody tr.own') !== null);
    assert.match(await page.textContent('#board-note'), /^Sent: rank 1 of 1\.$/);

    // Offline: a faster lap waits, and goes when the browser is back online.
    const before = (await allLaps()).length;
    await context.setOffline(true);
    await driveKeys(page, ghostKeys, 1100);
    await page.waitForFunction(() => window.vantrel.waiting === 1 && window.vantrel.inFlight === 0);
    await context.setOffline(false);
    await page.waitForFunction(() => window.vantrel.waiting === 0 && window.vantrel.inFlight === 0);
    const laps = await allLaps();
    assert.equal(laps.length, before + 1);
    assert.equal(laps[laps.length - 1].player, 'Dana');
  });

  test('a key copied in one browser signs in another and in vantrel-board login; a lap from each lands under one name', async (t) => {
    const first = await openPage(t, await openContext(t));
    await joinBoard(first, 'Kim');
    await driveKeys(first, tapped(lapKeys, 118), 1100);
    await first.waitForFunction(() => window.vantrel.sent >= 1 && window.vantrel.inFlight === 0);
    await first.click('#your-key summary');
    await first.click('#key-copy');
    await first.waitForFunction(() => /copied/.test(document.querySelector('#board-note').textContent));
    const key = await first.evaluate(() => navigator.clipboard.readText());
    assert.match(key, /^[0-9a-f]{32}$/);

    const second = await openPage(t, await openContext(t));
    await second.click('#your-key summary');
    await second.fill('#key-given', 'not-a-key');
    await second.click('#have-key button');
    await second.waitForFunction(() => /knows no player/.test(document.querySelector('#board-note').textContent));
    await second.fill('#key-given', key);
    await second.click('#have-key button');
    await second.waitForFunction(() => document.querySelector('#board-note').textContent === 'On the board as Kim.');
    assert.equal(await second.isVisible('#join'), false);
    await driveKeys(second, tapped(lapKeys, 176), 1100);
    await second.waitForFunction(() => window.vantrel.sent >= 1 && window.vantrel.inFlight === 0);

    // The game's side: the key kept by login, used by submit without a new name.
    const env = { ...process.env, XDG_DATA_HOME: join(work, 'data'), XDG_CONFIG_HOME: join(work, 'config') };
    const said = execFileSync(boardProgram, ['login', '--board', address, '--player', 'kim'],
      { input: `${key}\n`, env }).toString();
    assert.match(said, /^Kim: the key kept in /);
    writeFileSync(join(work, 'kim.keys'), tapped(lapKeys, 234));
    const sent = execFileSync(boardProgram, ['submit', join(work, 'kim.keys'), '--board', address,
      '--track', '1', '--player', 'Kim'], { env }).toString();
    assert.doesNotMatch(sent, /registered/);
    const kims = (await allLaps()).filter((l) => l.player === 'Kim');
    assert.equal(kims.length, 3, JSON.stringify(kims));
  });
});
