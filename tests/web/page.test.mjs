// The page in a real browser: Debian's Chromium, headless, driven by
// playwright-core, the page served from build-web/site/ on 127.0.0.1.
//
//   VANTREL_SITE=build-web/site VANTREL_NATIVE_RUNNER=build/tools/vantrel-replay \
//     node --test tests/web/page.test.mjs
//
// Timing is the page's own (the PC tick from the real clock); the checks wait
// for frames to have run, never for a time, and the pixel checks run their
// frames at once through the page's test hook.
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync, writeFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { readPng } from './png.mjs';
import * as fixture from './page_fixture.mjs';
import { firstDifference, framesOn, nativeRunner, screen, source, state } from './page_fixture.mjs';

const noNative = !existsSync(nativeRunner) && `no native runner at ${nativeRunner}`;
const lapKeys = readFileSync(join(source, 'tests/runs/lap.keys'), 'utf8');

const kSky = [0x55, 0x55, 0xff];  // colour 9 of the default palette
const kCarRed = [0xff, 0x00, 0x00];

const fx = fixture.pageFixture({ work: 'vantrel-page-', server: true });
// A fresh page with the game's first frame drawn; a console error or an
// uncaught exception fails the test.
const openGame = (t, options) => fixture.openGame(t, fx, options);

// Waits for the browser to have drawn n more animation frames, in each of
// which a running game would run a frame of its own.
const animationFrames = (page, n) => page.evaluate((count) => new Promise((done) => {
  const next = () => (count-- > 0 ? requestAnimationFrame(next) : done());
  next();
}), n);
// Whether two boxes on the page overlap.
const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
  b.y < a.y + a.height;
// What the canvas shows, 320 x 240.
async function canvasPixels(page) {
  const data = await page.evaluate(() => {
    const c = document.getElementById('screen');
    return Array.from(c.getContext('2d').getImageData(0, 0, c.width, c.height).data);
  });
  return Buffer.from(data);
}
function pixel(rgba, width, x, y) {
  const at = (y * width + x) * 4;
  return [rgba[at], rgba[at + 1], rgba[at + 2]];
}
function region(rgba, y0, y1) {
  return rgba.subarray(y0 * 320 * 4, y1 * 320 * 4);
}
// The events of a key script in order, without their frames.
function recordedEvents(script) {
  return script.split('\n').filter((l) => l && !l.startsWith('#'))
    .flatMap((l) => l.split(/\s+/).slice(1));
}
function native(args) {
  return execFileSync(nativeRunner, args, { cwd: fx.work, stdio: ['ignore', 'pipe', 'pipe'] });
}

describe('the page', () => {
  test('loads and draws its first frame with no console error: sky across the top, the car', async (t) => {
    const page = await openGame(t);
    const shown = await canvasPixels(page);
    // Canvas rows 10 to 100 are screen rows 8 to 83: below the status line,
    // above the horizon, sky from the left edge to the map in the corner
    // (from column 250).
    for (let y = 10; y < 100; ++y)
      for (let x = 0; x < 250; ++x)
        assert.deepEqual(pixel(shown, 320, x, y), kSky, `canvas pixel (${x}, ${y}) is not the sky`);
    let red = 0;
    for (let y = 150; y < 240; ++y)
      for (let x = 100; x < 220; ++x)
        if (pixel(shown, 320, x, y).every((c, i) => c === kCarRed[i])) ++red;
    assert.ok(red > 500, `only ${red} pixels of the car's red below the horizon`);
    const loadMs = await page.evaluate(() => window.vantrel.firstFrameMs);
    t.diagnostic(`page load to first frame: ${loadMs.toFixed(0)} ms`);
  });

  test('shows the screen at 4:3, sharp, a whole number of pixels per pixel', async (t) => {
    const page = await openGame(t);
    const look = () => page.evaluate(() => {
      const c = document.getElementById('screen');
      const s = getComputedStyle(c);
      return { width: c.getBoundingClientRect().width, height: c.getBoundingClientRect().height,
        rendering: s.imageRendering };
    });
    let seen = await look();
    assert.equal(seen.rendering, 'pixelated');
    assert.deepEqual([seen.width, seen.height], [960, 720]);
    await page.setViewportSize({ width: 700, height: 600 });
    await page.waitForFunction(() => document.getElementById('screen').getBoundingClientRect().width === 640);
    seen = await look();
    assert.deepEqual([seen.width, seen.height], [640, 480]);
  });

  test('holding ArrowUp moves the ground and the status line counts', async (t) => {
    const page = await openGame(t);
    const first = await screen(page);
    await page.keyboard.down('ArrowUp');
    await framesOn(page, 40);
    assert.equal((await state(page)).held.up, 1, 'the game does not hold Up');
    const later = await screen(page);
    await page.keyboard.up('ArrowUp');
    // Rows 100 to 199 are the ground; rows 0 to 7 the status line.
    assert.ok(!region(first, 100, 200).equals(region(later, 100, 200)), 'the ground did not move');
    assert.ok(!region(first, 0, 8).equals(region(later, 0, 8)), 'the status line did not count');
    await framesOn(page, 2);
    assert.equal((await state(page)).held.up, 0, 'Up still held after its release');
  });

  test('the first key starts the sound: the page\'s audio node plays the game\'s samples, M mutes',
    async (t) => {
      const page = await openGame(t);
      assert.equal(await page.evaluate(() => window.vantrel.sound.started), false,
        'the sound started before any key');
      await page.keyboard.down('ArrowUp');
      await page.waitForFunction(() => window.vantrel.sound.heard >= 10);
      const sound = await page.evaluate(() => window.vantrel.sound);
      t.diagnostic(`audio node: ${sound.buffers} buffers of 2,048 samples played, ${sound.heard} with sound`);
      // An AudioWorklet, not the deprecated script node the browser warns of.
      assert.deepEqual(page.warnings.filter((w) => /ScriptProcessor/i.test(w)), []);
      // The game's ring stays short: the sound keeps up with the frames.
      const waiting = await page.evaluate(() => window.vantrel.soundWaiting());
      assert.ok(waiting <= 6144, `${waiting} samples wait for the audio node`);
      assert.ok(await page.locator('#muted').isHidden(), 'a sound-off sign with the sound on');
      await page.keyboard.press('m');
      assert.equal(await page.evaluate(() => window.vantrel.sound.muted), true, 'M did not mute');
      assert.ok(await page.locator('#muted').isVisible(), 'no sign that the sound is off');
      const sign = await page.locator('#muted').boundingBox();
      const picture = await page.locator('#screen').boundingBox();
      assert.ok(sign.x >= picture.x && sign.x + sign.width <= picture.x + picture.width &&
        sign.y >= picture.y + picture.height * 16 / 200 && sign.y + sign.height <= picture.y + picture.height / 3,
        `the sign is not over the picture, under its top lines: ${JSON.stringify({ sign, picture })}`);
      await page.keyboard.press('m');
      assert.equal(await page.evaluate(() => window.vantrel.sound.muted), false, 'M did not unmute');
      assert.ok(await page.locator('#muted').isHidden(), 'the sound-off sign stays');
      assert.equal((await state(page)).held.up, 1, 'M let go of the throttle');
      await page.keyboard.up('ArrowUp');
    });

  test('sends the grey arrows (and W, A, S, D) after E0, the keypad\'s without, and never scrolls on them', async (t) => {
    const page = await openGame(t);
    await page.evaluate(() => {
      window.prevented = [];
      window.addEventListener('keydown', (e) => window.prevented.push(e.defaultPrevented));
    });
    for (const key of ['ArrowUp', 'ArrowDown', 'ArrowLeft', 'ArrowRight', 'Space']) {
      await page.keyboard.down(key);
      await page.keyboard.up(key);
    }
    assert.deepEqual(await page.evaluate(() => window.prevented), [true, true, true, true, true]);
    // The keypad's arrow holds the same key as the grey one; W, as in the
    // window, sends the grey arrow's own bytes.
    await page.keyboard.down('Numpad8');
    await framesOn(page, 1);
    assert.equal((await state(page)).held.up, 1);
    await page.keyboard.up('Numpad8');
    await page.keyboard.down('KeyW');
    await page.keyboard.up('KeyW');
    const events = recordedEvents(await page.evaluate(() => window.vantrel.recording()));
    assert.deepEqual(events, ['0xE0', '+up', '0xE0', '-up', '0xE0', '+down', '0xE0', '-down',
      '0xE0', '+left', '0xE0', '-left', '0xE0', '+right', '0xE0', '-right', '0x39', '0xB9',
      '+up', '-up', '0xE0', '+up', '0xE0', '-up']);
  });

  test('lets go of every key when the page loses focus or is hidden', async (t) => {
    const page = await openGame(t);
    await page.keyboard.down('ArrowLeft');
    await page.keyboard.down('ArrowUp');
    await framesOn(page, 1);
    assert.deepEqual((await state(page)).held, { up: 1, down: 0, left: 1, right: 0, esc: 0 });
    await page.evaluate(() => window.dispatchEvent(new Event('blur')));
    await framesOn(page, 1);
    assert.deepEqual((await state(page)).held, { up: 0, down: 0, left: 0, right: 0, esc: 0 });
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.up('ArrowUp');

    await page.keyboard.down('ArrowRight');
    await framesOn(page, 1);
    assert.equal((await state(page)).held.right, 1);
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => true });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    // Hidden, the page waits as the window does when it loses the keyboard.
    await page.waitForFunction(() => window.vantrel.state().paused);
    assert.equal((await state(page)).held.right, 0, 'Right still held after the page was hidden');
    await page.keyboard.up('ArrowRight');
    await page.evaluate(() => {
      Object.defineProperty(document, 'hidden', { configurable: true, get: () => false });
      document.dispatchEvent(new Event('visibilitychange'));
    });
    const frames = (await state(page)).frames;
    await animationFrames(page, 10);
    assert.equal((await state(page)).frames, frames, 'frames ran while paused');
    await page.keyboard.press('p');
    await framesOn(page, 1);
  });

  test('P pauses and goes on, with a sign over the picture; the game never sees P', async (t) => {
    const page = await openGame(t);
    await page.keyboard.down('ArrowUp');
    await framesOn(page, 2);
    assert.ok(await page.locator('#paused').isHidden());
    await page.keyboard.press('p');
    assert.equal((await state(page)).paused, true, 'P did not pause');
    assert.ok(await page.locator('#paused').isVisible(), 'no sign of the pause');
    const frames = (await state(page)).frames;
    await animationFrames(page, 10);
    assert.equal((await state(page)).frames, frames, 'frames ran while paused');
    await page.keyboard.press('p');
    await framesOn(page, 2);
    assert.ok(await page.locator('#paused').isHidden());
    // Paused, Esc still ends the run.
    await page.keyboard.press('p');
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => !window.vantrel.state().running);
    await page.keyboard.up('Escape');
    await page.keyboard.up('ArrowUp');
    assert.deepEqual(recordedEvents(await page.evaluate(() => window.vantrel.recording())),
      ['0xE0', '+up', '+esc']);
  });

  test('lists its keys under the picture', async (t) => {
    const page = await openGame(t);
    const list = page.locator('#keys');
    assert.ok(await list.isVisible(), 'no list of keys');
    const text = await list.textContent();
    for (const key of ['WASD', 'P', 'G', 'M', 'F', 'Esc', 'Enter'])
      assert.match(text, new RegExp(`\\b${key}\\b`), `the list does not name ${key}`);
    const box = await list.boundingBox(), picture = await page.locator('#screen').boundingBox();
    assert.ok(box.y >= picture.y + picture.height, 'the list is not under the picture');
  });

  // A phone's screen, lying and standing: no touch button over the picture.
  for (const [name, width, height] of [['landscape', 640, 360], ['landscape', 844, 390],
    ['portrait', 360, 640]]) {
    test(`on a phone of ${width} x ${height} in ${name} the touch buttons sit beside the picture, not over it`, async (t) => {
      const page = await openGame(t, { viewport: { width, height }, hasTouch: true, isMobile: true,
        deviceScaleFactor: 3 });
      assert.ok(await page.locator('#touch').isVisible());
      const picture = await page.locator('#screen').boundingBox();
      assert.ok(picture.width >= width / 3, `the picture is only ${picture.width} wide`);
      for (const key of ['left', 'right', 'up', 'down']) {
        const button = await page.locator(`#touch [data-key=${key}]`).boundingBox();
        assert.ok(!overlap(button, picture),
          `the ${key} button ${JSON.stringify(button)} covers the picture ${JSON.stringify(picture)}`);
        assert.ok(button.x >= 0 && button.x + button.width <= width && button.y + button.height <= height,
          `the ${key} button is off the screen`);
      }
    });
  }

  test('Esc ends the run, and the page offers to drive again', async (t) => {
    const page = await openGame(t);
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => !window.vantrel.state().running);
    await page.keyboard.up('Escape');
    assert.ok(await page.locator('#again').isVisible(), 'no offer to drive again');
    const frames = (await state(page)).frames;
    await page.waitForTimeout(300);  // a stopped game runs no frames
    assert.equal((await state(page)).frames, frames);
    await page.keyboard.press('Enter');
    await page.waitForFunction(() => window.vantrel.state().running);
    assert.ok(!(await page.locator('#over').isVisible()));
  });

  test('touch buttons feed the same key bytes as the arrows', async (t) => {
    const page = await openGame(t, { hasTouch: true, isMobile: true });
    assert.ok(await page.locator('#touch').isVisible(), 'no touch buttons on a touch screen');
    for (const [button, key] of [['up', 'up'], ['down', 'down'], ['left', 'left'], ['right', 'right']]) {
      const b = page.locator(`#touch [data-key=${button}]`);
      await b.dispatchEvent('pointerdown', { pointerId: 7, isPrimary: true });
      await framesOn(page, 1);
      assert.equal((await state(page)).held[key], 1, `${button} not held`);
      await b.dispatchEvent('pointerup', { pointerId: 7, isPrimary: true });
      await framesOn(page, 1);
      assert.equal((await state(page)).held[key], 0, `${button} not released`);
    }
    assert.deepEqual(recordedEvents(await page.evaluate(() => window.vantrel.recording())),
      ['0xE0', '+up', '0xE0', '-up', '0xE0', '+down', '0xE0', '-down', '0xE0', '+left', '0xE0',
        '-left', '0xE0', '+right', '0xE0', '-right']);
  });

  test('the full-screen button shows the game on the whole screen, and F leaves it', async (t) => {
    const page = await openGame(t);
    await page.click('#fullscreen');
    await page.waitForFunction(() => document.fullscreenElement?.id === 'stage');
    // The bar is off the screen now; F leaves full screen as it entered it.
    await page.keyboard.press('KeyF');
    await page.waitForFunction(() => document.fullscreenElement === null);
  });

  test('frame 100 of the committed lap is the native runner\'s picture of it, pixel for pixel', async (t) => {
    const page = await openGame(t);
    const run = await page.evaluate(([keys]) => window.vantrel.runFrames(keys, 101), [lapKeys]);
    assert.equal(run.frames, 101);
    const golden = readPng(join(source, 'tests/golden/pictures/lap-000100.png'));
    const got = Buffer.from(run.rgba, 'base64');
    assert.equal(firstDifference(got, golden.rgba, 320), null);
  });

  test('the screen after the committed lap is the native runner\'s --png of the same frame',
    { skip: noNative }, async (t) => {
      const page = await openGame(t);
      const run = await page.evaluate(([keys]) => window.vantrel.runFrames(keys, 5000), [lapKeys]);
      assert.ok(run.frames > 900 && run.frames < 5000, `the lap ran ${run.frames} frames`);
      writeFileSync(join(fx.work, 'lap.keys'), lapKeys);
      native(['--keys', 'lap.keys', '--frames', '5000', '--png', `${run.frames - 1}:lap-end.png`]);
      const wanted = readPng(join(fx.work, 'lap-end.png'));
      const difference = firstDifference(Buffer.from(run.rgba, 'base64'), wanted.rgba, 320);
      assert.equal(difference, null, `frame ${run.frames - 1} differs`);
    });

  for (const track of [1, 2]) {
    test(`a drive made in the page on track ${track} downloads as a key script the native runner replays to the same screen`,
      { skip: noNative }, async (t) => {
        const page = await openGame(t);
        if (track !== 1) {
          await page.selectOption('#track', String(track));
          await page.waitForFunction(() => window.vantrel.state().running);
        }
        await page.keyboard.down('ArrowUp');
        await framesOn(page, 15);
        await page.keyboard.down('ArrowLeft');
        await framesOn(page, 5);
        await page.keyboard.up('ArrowLeft');
        await page.keyboard.up('ArrowUp');
        await framesOn(page, 3);
        await page.keyboard.down('Escape');
        await page.waitForFunction(() => !window.vantrel.state().running);
        await page.keyboard.up('Escape');
        const shown = await screen(page);
        const [download] = await Promise.all([page.waitForEvent('download'), page.click('#download')]);
        assert.equal(download.suggestedFilename(), 'drive.keys');
        const keys = join(fx.work, 'drive.keys');
        await download.saveAs(keys);
        const script = readFileSync(keys, 'utf8');
        const last = /^# (\d+) frames: vantrel-replay --keys drive.keys --frames \d+(?: --track (\d+))?$/m
          .exec(script);
        assert.ok(last, script);
        const frames = Number(last[1]);
        assert.equal(frames, (await state(page)).frames, script);
        assert.equal(Number(last[2] || 1), track);
        assert.match(script, /0xE0 \+up/);
        assert.match(script, /\+esc/);
        native(['--keys', 'drive.keys', '--frames', String(frames), '--track', String(track),
          '--png', `${frames - 1}:drive.png`]);
        assert.equal(firstDifference(shown, readPng(join(fx.work, 'drive.png')).rgba, 320), null);
      });
  }

  test('watches a chosen key script at the game\'s pace, the player\'s keys kept out but Esc', async (t) => {
    const page = await openGame(t);
    await page.setInputFiles('#watch', { name: 'hold.keys', mimeType: 'text/plain',
      buffer: Buffer.from('# hold the throttle\n0 0xE0 +up\n') });
    await page.waitForFunction(() => window.vantrel.state().watching);
    await framesOn(page, 3);
    await page.keyboard.down('ArrowLeft');
    await framesOn(page, 2);
    const seen = await state(page);
    assert.equal(seen.held.up, 1, 'the script\'s Up is not held');
    assert.equal(seen.held.left, 0, 'the player\'s Left reached the game');
    await page.keyboard.up('ArrowLeft');
    await page.keyboard.down('Escape');
    await page.waitForFunction(() => !window.vantrel.state().running);
    await page.keyboard.up('Escape');
    assert.ok(await page.locator('#again').isVisible());
    assert.ok(!(await page.locator('#download').isVisible()), 'a watched drive offered for download');
  });

  test('a drive is timed as in the window: the lap\'s line under the status line, nothing else changed', async (t) => {
    const page = await openGame(t);
    const run = (asDrive) => page.evaluate(([keys, d]) => window.vantrel.runFrames(keys, 5000, 1, d),
      [lapKeys, asDrive]);
    const watched = await run(false), driven = await run(true);
    assert.equal(driven.frames, watched.frames);
    const a = Buffer.from(watched.rgba, 'base64'), b = Buffer.from(driven.rgba, 'base64');
    // Character row 2, screen rows 8 to 15, holds the line; the rest is the same screen.
    assert.ok(!region(a, 8, 16).equals(region(b, 8, 16)), 'no line for the lap just driven');
    assert.ok(region(a, 0, 8).equals(region(b, 0, 8)), 'the status line differs');
    assert.ok(region(a, 16, 200).equals(region(b, 16, 200)), 'the picture under the line differs');
  });

  test('the map in the corner has the car\'s dot where the golden trace has the car', async (t) => {
    const page = await openGame(t);
    const trace = readFileSync(join(source, 'tests/golden/lap.trace.csv'), 'utf8').split('\n');
    // The map: 67 pixels a side from screen column 250, row 19, a pixel to
    // three texels; the car's dot yellow, three by three round the car.
    const kLeft = 250, kTop = 19, kSide = 67, kYellow = [0xff, 0xff, 0x55];
    for (const frames of [101, 301, 701]) {
      const run = await page.evaluate(([keys, n]) => window.vantrel.runFrames(keys, n), [lapKeys, frames]);
      assert.equal(run.frames, frames);
      const [x, y] = trace[frames].split(',').slice(1, 3).map(Number);  // row of frame frames - 1
      const shown = await canvasPixels(page);
      // Canvas row r (of 240) shows screen row (2r + 1) * 200 / 480.
      const columns = [], rows = [];
      for (let r = 0; r < 240; ++r) {
        const row = Math.floor(((2 * r + 1) * 200) / 480);
        if (row < kTop || row >= kTop + kSide) continue;
        for (let c = kLeft; c < kLeft + kSide; ++c)
          if (pixel(shown, 320, c, r).every((v, i) => v === kYellow[i])) columns.push(c), rows.push(row);
      }
      assert.ok(columns.length > 0, `frame ${frames - 1}: no dot on the map`);
      const middle = (v) => Math.floor((Math.min(...v) + Math.max(...v)) / 2);
      assert.deepEqual([middle(columns), middle(rows)],
        [kLeft + Math.floor(x / 3), kTop + Math.floor(y / 3)],
        `frame ${frames - 1}: the car at (${x}, ${y})`);
      // The game's own screen, what the runner's pictures are, has no map.
      const golden = readPng(join(source, `tests/golden/pictures/lap-000${frames - 1}.png`));
      assert.equal(firstDifference(Buffer.from(run.rgba, 'base64'), golden.rgba, 320), null);
    }
  });

  test('a dropped key script with a fault says where, and starts nothing', async (t) => {
    const page = await openGame(t);
    const transfer = await page.evaluateHandle(() => {
      const data = new DataTransfer();
      data.items.add(new File(['0 +up\n5 +sideways\n'], 'bad.keys', { type: 'text/plain' }));
      return data;
    });
    await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
    await page.waitForFunction(() => !document.getElementById('messages').hidden);
    assert.match(await page.textContent('#messages'), /^bad\.keys: line 2: /);
    assert.equal((await state(page)).watching, false);
  });

  // Key scripts dropped on the page, made in the page itself: each is watched,
  // or refused with what the runner says of the same file.
  const dropCases = [
    { name: 'a script of 2 MB', file: 'long.keys', watched: true },
    { name: 'one with a byte-order mark', file: 'marked.keys', watched: true },
    { name: 'one with a NUL in a comment', file: 'nul.keys',
      message: 'nul.keys: line 1: a NUL byte at column 10 (a key script is text)' },
    { name: 'one past the runner\'s 64 MiB', file: 'huge.keys',
      message: 'huge.keys: cannot read the key script: larger than 64 MiB' },
  ];
  for (const c of dropCases) {
    test(`a dropped key script, ${c.name}: ${c.watched ? 'watched' : 'refused in the runner\'s words'}`,
      async (t) => {
        const page = await openGame(t);
        const transfer = await page.evaluateHandle((file) => {
          let parts;
          if (file === 'long.keys') {
            parts = [];
            for (let frame = 0; frame < 150000; ++frame) parts.push(`${frame} 0xE0 +up\n`);
          } else if (file === 'marked.keys') {
            parts = [new Uint8Array([0xef, 0xbb, 0xbf]), '0 0xE0 +up\n'];
          } else if (file === 'nul.keys') {
            parts = ['0 +up # a\0\n1 -up\n'];
          } else {
            parts = [new Uint8Array(64 * 1024 * 1024 + 1)];
          }
          const data = new DataTransfer();
          data.items.add(new File(parts, file, { type: 'text/plain' }));
          return data;
        }, c.file);
        await page.dispatchEvent('#stage', 'drop', { dataTransfer: transfer });
        if (c.watched) {
          await page.waitForFunction(() => window.vantrel.state().watching);
          await framesOn(page, 3);
          assert.equal((await state(page)).held.up, 1, 'the script\'s Up is not held');
          assert.ok(await page.locator('#messages').isHidden());
        } else {
          await page.waitForFunction(() => !document.getElementById('messages').hidden);
          assert.equal(await page.textContent('#messages'), c.message);
          assert.equal((await state(page)).watching, false);
          await framesOn(page, 2);  // the game goes on
        }
      });
  }

  test('the tests\' run of the committed lap and 2 MB of comments is the lap\'s frame 100', async (t) => {
    const page = await openGame(t);
    const padded = lapKeys + `# ${'-'.repeat(98)}\n`.repeat(20000);
    assert.ok(padded.length > 2e6);
    const run = await page.evaluate(([keys]) => window.vantrel.runFrames(keys, 101), [padded]);
    assert.equal(run.frames, 101);
    const golden = readPng(join(source, 'tests/golden/pictures/lap-000100.png'));
    assert.equal(firstDifference(Buffer.from(run.rgba, 'base64'), golden.rgba, 320), null);
  });

  test('drives on the player\'s own track1.pcx, with the native messages for a bad one', async (t) => {
    const page = await openGame(t);
    const builtIn = await screen(page);
    const messages = async () => {
      await page.waitForFunction(() => !document.getElementById('messages').hidden);
      return page.textContent('#messages');
    };
    // Another of the game's tracks as the player's own track1.pcx.
    await page.setInputFiles('#pictures', [
      { name: 'track1.pcx', mimeType: 'image/x-pcx',
        buffer: readFileSync(join(source, 'assets/track2.pcx')) },
      { name: 'notes.pcx', mimeType: 'image/x-pcx', buffer: Buffer.alloc(128) },
    ]);
    assert.equal(await messages(),
      'notes.pcx: the game reads only cars.pcx, track1.pcx, track2.pcx, track3.pcx; name the picture so');
    await framesOn(page, 1);
    assert.ok(!region(await screen(page), 100, 200).equals(region(builtIn, 100, 200)),
      'the ground is the built-in track\'s');
    // One that is no picture: what the game says of it natively.
    await page.setInputFiles('#pictures', [
      { name: 'track1.pcx', mimeType: 'image/x-pcx', buffer: Buffer.alloc(128) }]);
    await page.waitForFunction(() => /first byte/.test(document.getElementById('messages').textContent));
    assert.equal(await messages(),
      'track1.pcx: not a 320 x 200 PCX picture of 256 colours: its first byte is 00h, not 0Ah');
    await page.click('#builtin');
    await framesOn(page, 1);
    const again = await screen(page);
    assert.ok(region(again, 100, 200).equals(region(builtIn, 100, 200)), 'the built-in track is not back');
    assert.ok(await page.locator('#messages').isHidden());
  });
});
