// The racer's loop in the page, against a real vantrel-board on 127.0.0.1
// (a SQLite file of its own) in Debian's Chromium: three ghosts at once (the
// player's best, the board's record, the next rank) drawn where the native
// runner's repeatable --ghost puts them, and the track menu before the first
// run (each track's best, record, medal and theoretical best; the arrows and
// Enter start the chosen track on the runner's first frame).
//
//   VANTREL_SITE=build-web/site VANTREL_NATIVE_RUNNER=build/tools/vantrel-replay \
//     VANTREL_BOARD=build/board/vantrel-board node --test tests/web/rivals_page.test.mjs
//
// VANTREL_SHOTS=DIR also writes the screenshots of the menu and of three ghosts there (the README's).
// Exits 77 when there is no board program or no native runner to compare with.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { before, describe, test } from 'node:test';
import { readPng } from './png.mjs';
import * as fixture from './page_fixture.mjs';
import { boardProgram, firstDifference, nativeRunner, source, tapped } from './page_fixture.mjs';

fixture.skipWithout([[boardProgram, 'board program'], [nativeRunner, 'native runner']]);
const lapKeys = readFileSync(join(source, 'tests/runs/lap.keys'), 'utf8');
const ghostKeys = readFileSync(join(source, 'tests/runs/ghost.keys'), 'utf8');
const track2Keys = readFileSync(join(source, 'tests/runs/lap-track2.keys'), 'utf8');

// Three players of track 1, each a lap of their own (a board takes no lap
// whose path is another's): Ann holds the record, Bob is next above Dan.
const annKeys = tapped(ghostKeys, 89);
const bobKeys = tapped(ghostKeys, 40);
const danKeys = tapped(lapKeys, 60);

// A small sound track of the test's own, as a PCX the board takes: a ring
// road round a block, the finish line across its bottom stretch under the
// car's start; the header and palette those of the built-in track 1's picture.
function ringTrackPicture() {
  const builtin = readFileSync(join(source, 'assets/track1.pcx'));
  const pixels = new Uint8Array(320 * 200).fill(2);  // plain ground
  const kLeft = 40, kRight = 160, kTop = 100, kBottom = 196, kCut = 12, kWall = 1, kFinish = 16;
  for (let y = kTop; y <= kBottom; ++y) {
    for (let x = kLeft; x <= kRight; ++x) {
      const inX = Math.min(x - kLeft, kRight - x), inY = Math.min(y - kTop, kBottom - y);
      const outer = (inX === 0 || inY === 0) && inX + inY >= kCut;
      const corner = (inX + inY === kCut || inX + inY === kCut + 1) && inX <= kCut && inY <= kCut;
      const inner = x >= 62 && x <= 110 && y >= 135 && y <= 160;
      if (outer || corner || inner) pixels[y * 320 + x] = kWall;
    }
  }
  for (let y = 161; y < kBottom; ++y) for (const x of [74, 75]) pixels[y * 320 + x] = kFinish + (y & 1);
  const bytes = [...builtin.subarray(0, 128)];
  for (let y = 0; y < 200; ++y) {
    for (let x = 0; x < 320;) {  // runs of at most 63, a byte of 0xC0 or more always as a run
      const v = pixels[y * 320 + x];
      let n = 1;
      while (x + n < 320 && n < 63 && pixels[y * 320 + x + n] === v) ++n;
      if (n > 1 || v >= 0xc0) bytes.push(0xc0 | n);
      bytes.push(v);
      x += n;
    }
  }
  return Buffer.concat([Buffer.from(bytes), builtin.subarray(builtin.length - 769)]);
}

const fx = fixture.pageFixture({ work: 'vantrel-rivals-page-', board: [] });

function native(args) {
  return execFileSync(nativeRunner, args, { cwd: fx.work, stdio: ['ignore', 'pipe', 'pipe'] }).toString();
}
// The fastest lap the runner drives from a key script: {frames, splits}.
function lapOf(name, keys, track = null) {
  writeFileSync(join(fx.work, name), keys);
  const said = native(['--keys', name, '--laps', '--frames', '3000', ...(track ? ['--track', track] : [])]);
  const m = /lap 1: (\d+) frames \([^)]*\) splits (\d+) (\d+) (\d+)/.exec(said);
  assert.ok(m, `${name} drives no lap: ${said}`);
  return { frames: Number(m[1]), splits: [Number(m[2]), Number(m[3]), Number(m[4])] };
}
async function call(method, path, body, token) {
  const headers = body ? { 'Content-Type': 'application/json' } : {};
  if (token) headers.Authorization = `Bearer ${token}`;
  const response = await fetch(new URL(`api/${path}`, fx.board.address),
    { method, headers, body: body && JSON.stringify(body) });
  assert.ok(response.ok, `${method} ${path}: ${response.status} ${await response.clone().text()}`);
  return response.json();
}

let track1;  // the board's key of track 1
let ring;    // the board's own track: {id, name}
let dan;     // {name, token}
const laps = {};

// A context whose page plays as Dan, his best lap of track 1 kept in the
// browser (with `sectors`, his best sectors there, unless null) and track 2's
// kept as an older page kept it, with no sectors beside it.
async function dansContext(t, sectors) {
  const context = await fixture.openContext(t, fx, { viewport: { width: 1200, height: 800 } });
  await context.addInitScript(([account, best1, best2, kept]) => {
    localStorage.setItem('vantrel.account', account);
    localStorage.setItem('vantrel.best.1', best1);
    localStorage.setItem('vantrel.best.2', best2);
    if (kept) localStorage.setItem('vantrel.sectors.1', kept);
  }, [JSON.stringify(dan), danKeys, track2Keys, sectors && JSON.stringify(sectors)]);
  return context;
}

describe('the racer\'s loop in the page', () => {
  before(async () => {
    track1 = (await call('GET', 'tracks')).find((x) => x.number === 1).id;
    for (const [name, keys] of [['Ann', annKeys], ['Bob', bobKeys], ['Dan', danKeys]]) {
      const player = await call('POST', 'players', { name });
      if (name === 'Dan') dan = { name, token: player.token };
      laps[name] = { ...(await call('POST', 'laps', { track: track1, keys }, player.token)), ...lapOf(`${name}.keys`, keys) };
    }
    assert.deepEqual([laps.Ann.rank, laps.Bob.rank, laps.Dan.rank], [1, 2, 3], 'the laps are not ranked Ann, Bob, Dan');
    const added = await fetch(new URL('api/tracks?name=Ring%20Road', fx.board.address), { method: 'POST',
      headers: { Authorization: `Bearer ${dan.token}`, 'Content-Type': 'image/x-pcx' }, body: ringTrackPicture() });
    assert.equal(added.status, 201, `the ring track was not taken: ${await added.clone().text()}`);
    ring = await added.json();
  });

  test('three ghosts (best, record, next) are drawn where the runner\'s three --ghost put them', async (t) => {
    const page = await fixture.openPage(t, await dansContext(t, null), fx.board.address, { board: true });
    await page.waitForFunction(() => window.vantrel.ghosts.length === 3);
    const seen = await page.evaluate(() => window.vantrel.ghosts);
    assert.deepEqual(seen, [{ name: 'best', frames: laps.Dan.frames }, { name: 'record', frames: laps.Ann.frames },
      { name: 'next', frames: laps.Bob.frames }]);
    assert.match(await page.textContent('#ghost-line'),
      /^Ghosts: your best [\d.]+, the record \(Ann\) [\d.]+, the next rank \(Bob\) [\d.]+ \(G shows or hides them\)$/);

    const shot = await page.evaluate(([keys]) => window.vantrel.runFrames(keys, 151, 1, true), [lapKeys]);
    const shown = Buffer.from(shot.rgba, 'base64');
    writeFileSync(join(fx.work, 'lap.keys'), lapKeys);
    const run = (ghosts, png) => native(['--keys', 'lap.keys', '--frames', '151',
      ...ghosts.flatMap((g) => ['--ghost', `${g}.keys`]), '--png', `150:${png}`]);
    run(['Dan', 'Ann'], 'two.png');
    run(['Dan', 'Ann', 'Bob'], 'three.png');
    const two = readPng(join(fx.work, 'two.png')).rgba, three = readPng(join(fx.work, 'three.png')).rgba;
    assert.notEqual(firstDifference(two, three), null, 'the runner shows no third ghost in frame 150');
    assert.equal(firstDifference(shown, three), null, 'the page\'s frame 150 is not the runner\'s with three ghosts');
    if (process.env.VANTREL_SHOTS) {  // further on, the three ahead, for the README
      await page.evaluate(([keys]) => window.vantrel.runFrames(keys, 700, 1, true), [lapKeys]);
      await page.evaluate(() => { document.getElementById('over').hidden = true; });
      await page.locator('#view').screenshot({ path: join(process.env.VANTREL_SHOTS, 'page-ghosts.png') });
    }
  });

  test('no frame waits on the board\'s rivals: the next rank joins the drive on when it is answered', async (t) => {
    const context = await dansContext(t, null);
    let release;
    const held = new Promise((r) => { release = r; });
    await context.route('**/api/tracks/*/next*', async (route) => {
      await held;
      await route.continue();
    });
    const page = await fixture.openPage(t, context, fx.board.address, { board: true });
    await page.waitForFunction(() => window.vantrel.ghosts.length === 2);
    await fixture.framesOn(page, 30);
    assert.deepEqual((await page.evaluate(() => window.vantrel.ghosts)).map((g) => g.name), ['best', 'record']);
    release();
    await page.waitForFunction(() => window.vantrel.ghosts.length === 3);
    assert.equal((await fixture.state(page)).running, true);
    assert.deepEqual((await page.evaluate(() => window.vantrel.ghosts)).map((g) => g.name), ['best', 'record', 'next']);
  });

  test('a row chosen with "Race" goes first, the others after it, three at most', async (t) => {
    const page = await fixture.openPage(t, await dansContext(t, null), fx.board.address, { board: true });
    await page.waitForFunction(() => window.vantrel.ghosts.length === 3);
    await page.click(`#table tr:has(button[data-lap="${laps.Bob.id}"]) button:text("Race")`);
    await page.waitForFunction(() => window.vantrel.ghosts[0]?.name === 'Bob');
    assert.deepEqual((await page.evaluate(() => window.vantrel.ghosts)).map((g) => g.name), ['Bob', 'best', 'record']);
  });

  test('the menu before the first run: best, record, medal and theoretical best of each track', async (t) => {
    const own = laps.Dan;
    const mine = [own.splits[0], own.splits[1] - own.splits[0], own.splits[2] - own.splits[1], own.frames - own.splits[2]];
    // Best sectors of other laps kept beside the best: two faster, one slower.
    const kept = [mine[0] - 7, mine[1] + 5, mine[2] - 3, mine[3]];
    const theory = Math.min(mine[0], kept[0]) + Math.min(mine[1], kept[1]) + Math.min(mine[2], kept[2]) + mine[3];
    const page = await fixture.openPage(t, await dansContext(t, kept), fx.board.address, { board: true, menu: true });
    await page.waitForFunction(() => window.vantrel.menu?.open && window.vantrel.menu.tracks.length >= 3 &&
      window.vantrel.menu.tracks[0].record !== null);
    const menu = await page.evaluate(() => window.vantrel.menu);
    const byKey = Object.fromEntries(menu.tracks.map((m) => [m.key, m]));
    const author2 = lapOf('author2.keys', track2Keys, '2').frames;
    // The author laps are the committed ones; Dan's 959 frames ties track 1's.
    assert.deepEqual(
      [1, 2, 3].map((n) => { const m = byKey[n]; return [m.best, m.record, m.medal, m.theory]; }),
      [[own.frames, { player: 'Ann', frames: laps.Ann.frames }, 'Author', theory],
        [author2, null, 'Author', author2],  // kept without sectors: its own lap's
        [null, null, '', null]]);
    assert.equal(byKey[1].author, own.frames);
    // The same on the screen, the track the arrows are on ringed.
    const text = await page.textContent('#menu li.at');
    for (const words of ['Track 1: Ice Ring', 'Best 52.67 s', 'Author medal', 'Record 52.01 s (Ann)', 'Theoretical '])
      assert.ok(text.includes(words), `the menu's first track shows no "${words}": ${text}`);
    if (process.env.VANTREL_SHOTS) await page.screenshot({ path: join(process.env.VANTREL_SHOTS, 'page-menu.png') });
  });

  test('the arrows and Enter start the chosen track on the runner\'s first frame of it', async (t) => {
    const context = await fixture.openContext(t, fx, { viewport: { width: 1000, height: 800 } });
    const page = await fixture.openPage(t, context, fx.board.address, { board: true, menu: true });
    assert.equal(await page.isVisible('#menu'), true);
    const standing = (await fixture.state(page)).frames;
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowRight');
    await page.keyboard.press('ArrowLeft');
    assert.equal((await fixture.state(page)).frames, standing, 'the run moved on under the menu');
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vantrel.firstScreen !== null && !window.vantrel.menu.open);
    assert.equal(await page.$eval('#track', (s) => s.value), '2');
    native(['--track', '2', '--frames', '1', '--png', '0:first2.png']);
    const first = Buffer.from(await page.evaluate(() => window.vantrel.firstScreen), 'base64');
    assert.equal(firstDifference(first, readPng(join(fx.work, 'first2.png')).rgba), null,
      'the page\'s first frame of track 2 is not the runner\'s');
    // The board's track, last in the menu, on the runner's first frame of its picture as the board serves it.
    await page.keyboard.press('t');
    await page.waitForFunction((id) => window.vantrel.menu.open && window.vantrel.menu.tracks.some((m) => m.key === id), ring.id);
    const entry = (await page.evaluate(() => window.vantrel.menu.tracks)).at(-1);
    assert.equal(entry.name, 'Ring Road');
    const targets = (await call('GET', 'tracks')).find((x) => x.id === ring.id).targets;
    assert.equal(entry.author, targets?.author || null, 'the menu\'s author time is not the board\'s');
    await page.keyboard.press('ArrowLeft');  // from track 2 to track 1
    await page.keyboard.press('ArrowLeft');  // round to the last
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vantrel.firstScreen !== null && !window.vantrel.menu.open);
    assert.equal(await page.$eval('#track', (s) => s.value), ring.id);
    const served = await fetch(new URL(`api/tracks/${ring.id}/picture`, fx.board.address));
    writeFileSync(join(fx.work, 'ring.pcx'), Buffer.from(await served.arrayBuffer()));
    native(['--track', 'ring.pcx', '--frames', '1', '--png', '0:ring.png']);
    assert.equal(firstDifference(Buffer.from(await page.evaluate(() => window.vantrel.firstScreen), 'base64'),
      readPng(join(fx.work, 'ring.png')).rgba), null, 'the page\'s first frame of the board\'s track is not the runner\'s');
    // T opens it again over the drive, and closes it: the run goes on.
    await page.keyboard.press('t');
    await page.waitForFunction(() => window.vantrel.menu.open && window.vantrel.state().paused);
    await page.keyboard.press('t');
    await fixture.framesOn(page, 5);
    assert.equal(await page.isVisible('#menu'), false);
  });

  test('A in the menu races the track\'s author lap as the first ghost', async (t) => {
    const page = await fixture.openPage(t, await dansContext(t, null), fx.board.address, { board: true, menu: true });
    await page.waitForFunction(() => window.vantrel.menu?.tracks.length >= 3);
    await page.keyboard.press('ArrowRight');  // track 2, whose kept best is its author lap
    await page.keyboard.press('ArrowRight');  // track 3: none kept
    await page.keyboard.press('a');
    assert.match(await page.textContent('#menu li.at'), /Author 77\.94 s, raced/);
    await page.keyboard.press('Enter');
    const author3 = lapOf('author3.keys', readFileSync(join(source, 'tests/runs/lap-track3.keys'), 'utf8'), '3').frames;
    await page.waitForFunction(() => window.vantrel.ghosts.length === 1);
    assert.deepEqual(await page.evaluate(() => window.vantrel.ghosts), [{ name: 'author', frames: author3 }]);
    assert.match(await page.textContent('#ghost-line'), /^Ghost: the author lap 77\.94 /);
  });
});
