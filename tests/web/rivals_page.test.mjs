// The racer's loop in the page, against a real vantrel-board on 127.0.0.1
// (a SQLite file of its own) in Debian's Chromium: three ghosts at once in
// the window's order (the board's record, the next rank, the player's best)
// drawn where the native runner's repeatable --ghost puts them, and the track
// menu before the first run (each track's best, theoretical best, record,
// medal and author time; the arrows and Enter start the chosen track on the
// runner's first frame; R drives it with its author lap; Esc ends the run).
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
const slowKeys = readFileSync(join(source, 'tests/runs/three-laps.keys'), 'utf8');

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

  test('three ghosts (record, next, best) are drawn where the runner\'s three --ghost put them', async (t) => {
    const page = await fixture.openPage(t, await dansContext(t, null), fx.board.address, { board: true });
    await page.waitForFunction(() => window.vantrel.ghosts.length === 3);
    const seen = await page.evaluate(() => window.vantrel.ghosts);
    // As the window races ghost = best, record, next: the best last, the next rank named by its player.
    assert.deepEqual(seen, [{ name: 'record', frames: laps.Ann.frames }, { name: 'Bob', frames: laps.Bob.frames },
      { name: 'best', frames: laps.Dan.frames }]);
    assert.match(await page.textContent('#ghost-line'),
      /^Ghosts: the record \(Ann\) [\d.]+, the next rank \(Bob\) [\d.]+, your best [\d.]+ \(G shows or hides them\)$/);

    // A slow drive of the player's, in whose frame 150 each of the three is seen.
    const shot = await page.evaluate(([keys]) => window.vantrel.runFrames(keys, 151, 1, true), [slowKeys]);
    const shown = Buffer.from(shot.rgba, 'base64');
    writeFileSync(join(fx.work, 'slow.keys'), slowKeys);
    const run = (ghosts, png) => {
      native(['--keys', 'slow.keys', '--frames', '151', ...ghosts.flatMap((g) => ['--ghost', `${g}.keys`]),
        '--png', `150:${png}`]);
      return readPng(join(fx.work, png)).rgba;
    };
    const three = run(['Ann', 'Bob', 'Dan'], 'three.png');
    for (const [name, others] of [['Ann', ['Bob', 'Dan']], ['Bob', ['Ann', 'Dan']], ['Dan', ['Ann', 'Bob']]])
      assert.notEqual(firstDifference(run(others, `without-${name}.png`), three), null, `the runner shows no ${name} in frame 150`);
    assert.equal(firstDifference(shown, three), null, 'the page\'s frame 150 is not the runner\'s with three ghosts');
    if (process.env.VANTREL_SHOTS) {  // the three ahead, for the README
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
    assert.deepEqual((await page.evaluate(() => window.vantrel.ghosts)).map((g) => g.name), ['record', 'best']);
    release();
    await page.waitForFunction(() => window.vantrel.ghosts.length === 3);
    assert.equal((await fixture.state(page)).running, true);
    assert.deepEqual((await page.evaluate(() => window.vantrel.ghosts)).map((g) => g.name), ['record', 'Bob', 'best']);
  });

  test('what the player picks goes first, the latest first: a row chosen with "Race", the author lap with R', async (t) => {
    const page = await fixture.openPage(t, await dansContext(t, null), fx.board.address, { board: true });
    await page.waitForFunction(() => window.vantrel.ghosts.length === 3);
    const names = () => page.evaluate(() => window.vantrel.ghosts.map((g) => g.name));
    await page.click(`#table tr:has(button[data-lap="${laps.Bob.id}"]) button:text("Race")`);
    await page.waitForFunction(() => window.vantrel.ghosts[0]?.name === 'Bob');
    // Bob's row is the next rank's very lap: raced once.
    assert.deepEqual(await names(), ['Bob', 'record', 'best']);
    // R on the track driven: its author lap first, the row after it, three at most.
    await page.keyboard.press('t');
    await page.waitForFunction(() => window.vantrel.menu.open);
    await page.keyboard.press('r');
    await page.waitForFunction(() => window.vantrel.ghosts[0]?.name === 'author');
    assert.deepEqual(await names(), ['author', 'Bob', 'record']);
    await page.click(`#table tr:has(button[data-lap="${laps.Ann.id}"]) button:text("Race")`);
    await page.waitForFunction(() => window.vantrel.ghosts[0]?.name === 'Ann');
    assert.deepEqual(await names(), ['Ann', 'author', 'Bob']);
  });

  test('the menu before the first run: best, theoretical best, record, medal and author time of each track', async (t) => {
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
    // The same on the screen, line by line in the window's order, the track the arrows are on ringed.
    const lines = (selector) => page.$$eval(`${selector} :is(strong, span)`, (all) => all.map((e) => e.textContent));
    assert.equal(theory, 949);  // 52.12 s
    assert.deepEqual(await lines('#menu li.at'), ['Track 1: Ice Ring', 'Best 52.67 s', 'Ideal 52.12 s',
      'Record 52.01 s (Ann)', 'Author medal', 'Author 52.67 s']);
    // No best, no record: dashes, and no medal yet.
    assert.deepEqual(await lines('#menu li:nth-child(3)'), ['Track 3: Switchbacks', 'Best -', 'Ideal -', 'Record -',
      'No medal', 'Author 77.94 s']);
    assert.equal(await page.locator('#menu li button.author').count(), menu.tracks.filter((m) => m.author !== null).length);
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
    // Its picture comes from the board first: the drive starts once it has.
    await page.waitForFunction((id) => document.getElementById('track').value === id &&
      window.vantrel.firstScreen !== null && !window.vantrel.menu.open, ring.id);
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

  test('R in the menu drives the track with its author lap as the first ghost; Enter drives it without', async (t) => {
    const page = await fixture.openPage(t, await dansContext(t, null), fx.board.address, { board: true, menu: true });
    await page.waitForFunction(() => window.vantrel.menu?.tracks.length >= 3);
    // A and D move as the arrows do, as the game reads them (A steers).
    await page.keyboard.press('ArrowRight');  // track 2, whose kept best is its author lap
    await page.keyboard.press('d');  // track 3: none kept
    await page.keyboard.press('a');
    await page.keyboard.press('d');
    assert.equal(await page.evaluate(() => window.vantrel.menu.at), 2);
    await page.keyboard.press('r');
    await page.waitForFunction(() => !window.vantrel.menu.open && document.getElementById('track').value === '3' &&
      window.vantrel.firstScreen !== null);
    const author3 = lapOf('author3.keys', readFileSync(join(source, 'tests/runs/lap-track3.keys'), 'utf8'), '3').frames;
    await page.waitForFunction(() => window.vantrel.ghosts.length === 1);
    assert.deepEqual(await page.evaluate(() => window.vantrel.ghosts), [{ name: 'author', frames: author3 }]);
    assert.match(await page.textContent('#ghost-line'), /^Ghost: the author lap 77\.94 /);
    native(['--track', '3', '--frames', '1', '--png', '0:first3.png']);
    assert.equal(firstDifference(Buffer.from(await page.evaluate(() => window.vantrel.firstScreen), 'base64'),
      readPng(join(fx.work, 'first3.png')).rgba), null, 'the page\'s first frame of track 3 is not the runner\'s');
    // Enter restarts with it still; the menu says it is raced, and Enter there drives the track without it.
    await page.keyboard.press('Enter');
    await fixture.framesOn(page, 2);
    assert.equal((await page.evaluate(() => window.vantrel.ghosts)).length, 1);
    await page.keyboard.press('t');
    await page.waitForFunction(() => window.vantrel.menu.open && window.vantrel.menu.at === 2);
    assert.match(await page.textContent('#menu li.at'), /Author 77\.94 s, raced/);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => !window.vantrel.menu.open && window.vantrel.ghosts.length === 0);
    assert.equal(await page.textContent('#ghost-line'), '');
    // The bar's chooser drives a track as Enter does: back on track 3, no author lap.
    await page.keyboard.press('t');
    await page.keyboard.press('r');
    await page.waitForFunction(() => window.vantrel.ghosts[0]?.name === 'author');
    await page.selectOption('#track', '1');
    await page.waitForFunction(() => document.getElementById('track').value === '1' && window.vantrel.ghosts[0]?.name !== 'author');
    await page.selectOption('#track', '3');
    await page.waitForFunction(() => document.getElementById('track').value === '3' && window.vantrel.firstScreen !== null);
    await fixture.framesOn(page, 2);
    assert.deepEqual(await page.evaluate(() => window.vantrel.ghosts), []);
  });

  test('in the menu T closes it, the run going on; Esc ends the run, as it does outside it', async (t) => {
    const page = await fixture.openPage(t, await fixture.openContext(t, fx), fx.board.address, { board: true, menu: true });
    await page.keyboard.press('t');
    await fixture.framesOn(page, 3);
    assert.equal(await page.isVisible('#menu'), false);
    await page.keyboard.press('t');
    await page.waitForFunction(() => window.vantrel.menu.open && window.vantrel.state().paused);
    await page.keyboard.press('Escape');  // a tap, taken on the press
    await page.waitForFunction(() => !window.vantrel.state().running);
    assert.equal(await page.isVisible('#menu'), false);
    assert.equal(await page.isVisible('#over'), true);
    assert.match(await page.evaluate(() => window.vantrel.recording()), /\+esc/);
    // With no run, T opens it over the end, Esc closes it, Enter drives again.
    await page.keyboard.press('t');
    await page.waitForFunction(() => window.vantrel.menu.open);
    assert.ok(await page.evaluate(() => {
      const r = document.getElementById('menu').getBoundingClientRect();
      return !!document.elementFromPoint(r.x + r.width / 2, r.y + r.height / 2)?.closest('#menu');
    }), 'the menu is under the end of the run');
    await page.keyboard.press('Escape');
    await page.waitForFunction(() => !window.vantrel.menu.open);
    assert.equal((await fixture.state(page)).running, false);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vantrel.state().running);
  });

  test('a pause of the player\'s own holds on when the menu closes', async (t) => {
    const page = await fixture.openPage(t, await fixture.openContext(t, fx), fx.board.address, { board: true });
    await page.keyboard.press('p');
    await page.keyboard.press('t');
    await page.waitForFunction(() => window.vantrel.menu.open);
    assert.equal(await page.isVisible('#paused'), false, 'the PAUSED sign over the menu');
    await page.keyboard.press('t');
    assert.equal((await fixture.state(page)).paused, true, 'closing the menu ended the player\'s pause');
    assert.equal(await page.isVisible('#paused'), true);
    await page.keyboard.press('p');
    await fixture.framesOn(page, 2);
  });
});
