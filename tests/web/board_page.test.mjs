// The page with a board: Debian's Chromium, headless, through playwright-core,
// against a real vantrel-board started here on 127.0.0.1 with a SQLite file of
// its own, serving the built site beside its API. Laps are driven through the
// page's test hook (frames at once), never by timing keys.
//
//   VANTREL_SITE=build-web/site VANTREL_NATIVE_RUNNER=build/tools/vantrel-replay \
//     VANTREL_BOARD=build/board/vantrel-board node tests/web/board_page.test.mjs
//
// Exits 77 when there is no board program or no native runner to compare with.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { readPng } from './png.mjs';
import * as fixture from './page_fixture.mjs';
import { boardProgram, driveKeys, firstDifference, joinBoard, nativeRunner, source, tapped } from './page_fixture.mjs';

fixture.skipWithout([[boardProgram, 'board program'], [nativeRunner, 'native runner']]);
const lapKeys = readFileSync(join(source, 'tests/runs/lap.keys'), 'utf8');
const ghostKeys = readFileSync(join(source, 'tests/runs/ghost.keys'), 'utf8');

// Bea's lap: the ghost lap tapped at a frame where it is still 947 frames.
const beaKeys = tapped(ghostKeys, 89);
// Eve's: lap.keys tapped where it is still 959 frames with the same splits.
const eveKeys = tapped(lapKeys, 60);

// The board, and a static host without one; the table test below sends a
// hundred players and their laps from this one address.
const fx = fixture.pageFixture({ work: 'vantrel-board-page-', server: true,
  board: ['--laps-per-address', '1000', '--joins-per-address', '1000'] });

// A fresh browser (its own storage) with the page at `address` (the board's),
// its first frame drawn and the board asked.
const openContext = (t) => fixture.openContext(t, fx, { viewport: { width: 1200, height: 800 } });
const openPage = (t, context, address = fx.board.address) =>
  fixture.openPage(t, context, address, { board: true });
const hook = (page) => page.evaluate(() => {
  const v = window.vantrel;
  return { board: v.board, sent: v.sent, inFlight: v.inFlight, rank: v.rank, refused: v.refused,
    table: v.table, best: v.best, ghost: v.ghost, frames: v.state().frames, running: v.state().running };
});
async function sentLaps(page, n) {
  await page.waitForFunction((m) => window.vantrel.sent >= m && window.vantrel.inFlight === 0, n);
}
async function post(path, body, token) {
  const headers = { 'Content-Type': 'application/json' };
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(new URL(`api/${path}`, fx.board.address),
    { method: 'POST', headers, body: JSON.stringify(body) });
  assert.equal(response.status, 201, `POST ${path}: ${await response.clone().text()}`);
  return response.json();
}
async function api(path) {
  const response = await fetch(new URL(`api/${path}`, fx.board.address));
  assert.equal(response.status, 200, `GET ${path}`);
  return response.json();
}
function native(args) {
  return execFileSync(nativeRunner, args, { cwd: fx.work, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
}

let track1;  // the board's key of track 1

describe('the page with a board', () => {
  test('a lap driven in the page is on the board\'s table with the frames --laps gives, its rank on the line', async (t) => {
    track1 = (await api('tracks')).find((x) => x.number === 1).id;
    writeFileSync(join(fx.work, 'lap.keys'), lapKeys);
    const laps = /lap 1: (\d+) frames/.exec(native(['--keys', 'lap.keys', '--laps']));
    assert.ok(laps, 'the native runner drove no lap');
    const frames = Number(laps[1]);

    const page = await openPage(t, await openContext(t));
    assert.equal((await hook(page)).board, true);
    await joinBoard(page, 'Ann');
    await driveKeys(page, lapKeys, 1100);
    await sentLaps(page, 1);
    const seen = await hook(page);
    assert.equal(seen.refused, null);
    assert.deepEqual(seen.rank, { rank: 1, of: 1, frames });
    const table = await api(`tracks/${track1}/laps`);
    assert.equal(table.length, 1);
    assert.deepEqual([table[0].player, table[0].frames], ['Ann', frames]);
    // The page's own table shows the player's row.
    await page.waitForFunction(() => document.querySelector('#table tbody tr.own') !== null);
    const row = await page.$$eval('#table tbody tr.own td', (tds) => tds.slice(0, 3).map((td) => td.textContent));
    assert.deepEqual(row, ['1', 'Ann', table[0].seconds.toFixed(2)]);
  });

  test('the kept best lap survives a reload, is believed once driven, and is raced as the ghost', async (t) => {
    const context = await openContext(t);
    let page = await openPage(t, context);
    await joinBoard(page, 'Cleo');
    await driveKeys(page, ghostKeys, 1100);
    await sentLaps(page, 1);
    const kept = (await hook(page)).best;
    assert.ok(kept > 0, 'no best lap kept');
    await page.close();
    page = await openPage(t, context);
    const seen = await hook(page);
    assert.equal(seen.best, kept);
    assert.deepEqual(seen.ghost, { player: null, frames: kept });
    assert.match(await page.textContent('#ghost-line'), /^Ghost: your best [\d.]+ \(G shows or hides them\)$/);
    // A kept lap that no longer drives its track is dropped, with one line.
    await page.evaluate(() => localStorage.setItem('vantrel.best.1', '0 +up\n5 -up\n'));
    await page.reload();
    await page.waitForFunction(() => window.vantrel?.firstFrameMs != null && window.vantrel.board !== null);
    assert.equal((await hook(page)).best, null);
    assert.match(await page.textContent('#board-note'), /does not drive it/);
    assert.equal(await page.evaluate(() => localStorage.getItem('vantrel.best.1')), null);
  });

  test('"Race" on a row races that lap: the ghost\'s pixels where the runner\'s --ghost puts them', async (t) => {
    // Bea's lap is the committed ghost lap (tapped), sent through the API as any client does.
    const joined = await fetch(new URL('api/players', fx.board.address), { method: 'POST',
      headers: { 'Content-Type': 'application/json' },
      body: JSON.stringify({ name: 'Bea' }) }).then((r) => r.json());
    const sent = await fetch(new URL('api/laps', fx.board.address), { method: 'POST',
      headers: { Authorization: `Bearer ${joined.token}`, 'Content-Type': 'application/json' },
      body: JSON.stringify({ track: track1, keys: beaKeys }) });
    assert.equal(sent.status, 201);
    const lap = await sent.json();

    const page = await openPage(t, await openContext(t));
    await page.waitForSelector(`#table button[data-lap="${lap.id}"]`);
    await page.click(`#table tr:has(button[data-lap="${lap.id}"]) button:text("Race")`);
    await page.waitForFunction(() => window.vantrel.ghost?.player === 'Bea');
    // Bea's first, then the board's record (Cleo's ghost lap, from before).
    await page.waitForFunction(() => window.vantrel.ghosts.length === 2);
    assert.match(await page.textContent('#ghost-line'), /^Ghosts: Bea [\d.]+, the record \(Cleo\) /);
    const shot = await page.evaluate(([keys]) => window.vantrel.runFrames(keys, 151, 1, true), [lapKeys]);
    const shown = Buffer.from(shot.rgba, 'base64');
    writeFileSync(join(fx.work, 'ghost.keys'), beaKeys);
    writeFileSync(join(fx.work, 'record.keys'), ghostKeys);
    native(['--keys', 'lap.keys', '--frames', '151', '--png', '150:plain.png']);
    native(['--keys', 'lap.keys', '--frames', '151', '--ghost', 'ghost.keys', '--ghost', 'record.keys',
      '--png', '150:ghost.png']);
    const plain = readPng(join(fx.work, 'plain.png')).rgba, ghost = readPng(join(fx.work, 'ghost.png')).rgba;
    assert.notEqual(firstDifference(plain, ghost), null, 'the runner shows no ghost in frame 150');
    assert.equal(firstDifference(shown, ghost), null, 'the page\'s frame 150 is not the runner\'s with the ghost');

    // "Watch" plays the lap at the game's pace, as a watched drive.
    await page.click(`#table tr:has(button[data-lap="${lap.id}"]) button:text("Watch")`);
    await page.waitForFunction(() => window.vantrel.state().watching && window.vantrel.state().frames > 20);
  });

  test('a refused lap says why in one line', async (t) => {
    const page = await openPage(t, await openContext(t));
    await joinBoard(page, 'Dee');
    // The lap's keys altered on their way: the board drives no lap from them.
    await page.route('**/api/laps', (route) => route.continue({ postData: JSON.stringify({
      track: JSON.parse(route.request().postData()).track, keys: '0 +up\n5 -up\n' }) }));
    await driveKeys(page, lapKeys, 1100);
    await sentLaps(page, 1);
    const note = await page.textContent('#board-note');
    assert.match(note, /^The board did not take the lap: .+\.$/);
    assert.ok(!note.includes('\n'));
  });

  test('no frame waits on the board: frames run on while a lap\'s answer is held back', async (t) => {
    const page = await openPage(t, await openContext(t));
    await joinBoard(page, 'Eve');
    let release;
    const held = new Promise((r) => { release = r; });
    await page.route('**/api/laps', async (route) => {
      await held;
      await route.continue();
    });
    await driveKeys(page, eveKeys, 1100);
    await page.click('#again');  // the player drives on at the game's pace
    await page.waitForFunction(() => window.vantrel.inFlight === 1);
    const start = (await hook(page)).frames;
    await page.waitForFunction((f) => window.vantrel.state().frames >= f, start + 30);
    assert.equal((await hook(page)).inFlight, 1, 'the lap was answered before the frames ran');
    release();
    await sentLaps(page, 1);
    assert.deepEqual((await hook(page)).rank, { rank: 4, of: 4, frames: 959 });
  });

  test('on a static host without a board the page plays and says so once, quietly', async (t) => {
    const page = await openPage(t, await openContext(t), fx.address);
    const seen = await hook(page);
    assert.equal(seen.board, false);
    assert.equal(await page.textContent('#no-board'), 'No board answers here; your best laps stay in this browser.');
    assert.equal(await page.isVisible('#board'), false);
    const start = seen.frames;
    await page.waitForFunction((f) => window.vantrel.state().frames >= f, start + 20);
    // A lap is still kept in the browser, and nothing is sent.
    await driveKeys(page, lapKeys, 1100);
    const after = await hook(page);
    assert.ok(after.best > 0);
    assert.equal(after.sent, 0);
  });

  test('the player\'s own row is found below the first hundred', async (t) => {
    if (!track1) track1 = (await api('tracks')).find((x) => x.number === 1).id;
    // A hundred players ahead, each with a lap of their own that the runner
    // times faster than Zoe's: the ghost lap tapped at a frame of its own.
    const fillers = [];
    for (let at = 21; fillers.length < 100 && at < 940; at += 3) {
      const keys = tapped(ghostKeys, at);
      writeFileSync(join(fx.work, 'filler.keys'), keys);
      const m = /lap 1: (\d+) frames/.exec(native(['--keys', 'filler.keys', '--laps', '--frames', '3000']));
      if (m && Number(m[1]) < 959) fillers.push(keys);
    }
    assert.equal(fillers.length, 100);
    for (let i = 0; i < 100; ++i) {
      const { token } = await post('players', { name: `Filler ${i}` });
      await post('laps', { track: track1, keys: fillers[i] }, token);
    }
    const me = await post('players', { name: 'Zoe' });
    const lap = await post('laps', { track: track1, keys: tapped(lapKeys, 89) }, me.token);
    assert.ok(lap.rank > 100, `Zoe is ranked ${lap.rank}`);
    const context = await openContext(t);
    await context.addInitScript((a) => localStorage.setItem('vantrel.account', a),
      JSON.stringify({ name: me.name, token: me.token }));
    const page = await openPage(t, context);
    await page.waitForFunction((r) => document.querySelector('#own')?.textContent.includes(`rank ${r} `), lap.rank);
    const row = await page.$$eval('#table tbody tr.own td', (tds) => tds.slice(0, 2).map((td) => td.textContent));
    assert.deepEqual(row, [String(lap.rank), 'Zoe']);
  });
});
