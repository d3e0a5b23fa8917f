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
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import * as fixture from './page_fixture.mjs';
import { boardProgram, driveKeys, joinBoard, source, tapped } from './page_fixture.mjs';

fixture.skipWithout([[boardProgram, 'board program']]);
const lapKeys = readFileSync(join(source, 'tests/runs/lap.keys'), 'utf8');
const ghostKeys = readFileSync(join(source, 'tests/runs/ghost.keys'), 'utf8');  // 947 frames, faster

const fx = fixture.pageFixture({ work: 'vantrel-board-outbox-', board: [] });

async function openContext(t) {
  const context = await fixture.openContext(t, fx, { viewport: { width: 1200, height: 800 } });
  await context.grantPermissions(['clipboard-read', 'clipboard-write'], { origin: fx.board.address });
  return context;
}
// The page on the board, its first frame drawn and the board asked.
const openPage = (t, context) => fixture.openPage(t, context, fx.board.address, { board: true });
const outbox = (page) =>
  page.evaluate(() => JSON.parse(localStorage.getItem('vantrel.outbox') || '[]').length);
async function api(path) {
  const response = await fetch(new URL(`api/${path}`, fx.board.address));
  assert.equal(response.status, 200, `GET ${path}`);
  return response.json();
}
// Every lap on the board, by id until the first it has not.
async function allLaps() {
  const laps = [];
  for (let id = 1; ; ++id) {
    const response = await fetch(new URL(`api/laps/${id}`, fx.board.address));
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
    const port = new URL(fx.board.address).port;
    await fixture.stopBoard(fx);

    await driveKeys(page, lapKeys, 1100);
    await page.waitForFunction(() => window.vantrel.waiting === 1 && window.vantrel.inFlight === 0);
    assert.equal(await outbox(page), 1);
    assert.equal(await page.textContent('#board-note'), 'Waiting for the board (1 lap).');

    await fixture.startBoard(fx, port);
    await page.reload();
    await fixture.ready(page);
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
    const env = { ...process.env, XDG_DATA_HOME: join(fx.work, 'data'), XDG_CONFIG_HOME: join(fx.work, 'config') };
    const said = execFileSync(boardProgram, ['login', '--board', fx.board.address, '--player', 'kim'],
      { input: `${key}\n`, env }).toString();
    assert.match(said, /^Kim: the key kept in /);
    writeFileSync(join(fx.work, 'kim.keys'), tapped(lapKeys, 234));
    const sent = execFileSync(boardProgram, ['submit', join(fx.work, 'kim.keys'), '--board', fx.board.address,
      '--track', '1', '--player', 'Kim'], { env }).toString();
    assert.doesNotMatch(sent, /registered/);
    const kims = (await allLaps()).filter((l) => l.player === 'Kim');
    assert.equal(kims.length, 3, JSON.stringify(kims));
  });
});
