// The page on a phone, in Debian's Chromium with touch emulated
// (playwright-core's hasTouch and isMobile, a phone's pixel ratio): the
// picture as large as a whole number of device pixels per pixel allows,
// standing and lying, with every touch button beside it; the buttons of the
// keys P, M and G doing what those keys do; and the tracks button opening the
// track menu as T does, a tap on a track driving it from the native runner's
// first frame of it, a track's button racing its author lap.
//
//   VANTREL_SITE=build-web/site VANTREL_NATIVE_RUNNER=build/tools/vantrel-replay \
//     node --test tests/web/touch_page.test.mjs
import assert from 'node:assert/strict';
import { execFileSync } from 'node:child_process';
import { existsSync, readFileSync } from 'node:fs';
import { join } from 'node:path';
import { describe, test } from 'node:test';
import { readPng } from './png.mjs';
import * as fixture from './page_fixture.mjs';
import { firstDifference, framesOn, nativeRunner, source, state } from './page_fixture.mjs';

const lapKeys = readFileSync(join(source, 'tests/runs/lap.keys'), 'utf8');

const fx = fixture.pageFixture({ work: 'vantrel-touch-', server: true });
const phone = (width, height, deviceScaleFactor = 3) =>
  ({ viewport: { width, height }, hasTouch: true, isMobile: true, deviceScaleFactor });
const openPhone = (t, width, height, scale) => fixture.openGame(t, fx, phone(width, height, scale));

const overlap = (a, b) => a.x < b.x + b.width && b.x < a.x + a.width && a.y < b.y + b.height &&
  b.y < a.y + a.height;
const box = (page, selector) => page.locator(selector).boundingBox();
const buttons = ['[data-key=left]', '[data-key=right]', '[data-key=up]', '[data-key=down]',
  '[data-action=pause]', '[data-action=sound]', '[data-key=ghost]', '[data-action=tracks]'];
// Waits for the browser to have drawn n more animation frames.
const animationFrames = (page, n) => page.evaluate((count) => new Promise((done) => {
  const next = () => (count-- > 0 ? requestAnimationFrame(next) : done());
  next();
}), n);
// The events of a key script in order, without their frames.
const recordedEvents = (script) => script.split('\n').filter((l) => l && !l.startsWith('#'))
  .flatMap((l) => l.split(/\s+/).slice(1));
const recording = (page) => page.evaluate(() => window.vantrel.recording());

// The picture's size in CSS pixels: 320 x 240 at the largest whole number of
// device pixels a pixel for which it fits the screen beside the buttons
// (under them standing, between them lying). A screen lying has all its
// height for it: the bar and the board are below, a swipe away.
const screens = [
  { name: 'standing', width: 360, height: 640, scale: 3, picture: [320, 240] },
  { name: 'standing', width: 390, height: 844, scale: 3, picture: [320, 240] },
  { name: 'standing', width: 412, height: 915, scale: 2.625, picture: [365.71, 274.29] },
  // Four device pixels a pixel need 427 of the 640 beside the pads' 288.
  { name: 'lying', width: 640, height: 360, scale: 3, picture: [320, 240] },
  { name: 'lying', width: 740, height: 360, scale: 3, picture: [426.67, 320] },
  { name: 'lying', width: 844, height: 390, scale: 3, picture: [426.67, 320] },
  { name: 'lying', width: 915, height: 412, scale: 2.625, picture: [487.62, 365.71] },
];

describe('the page on a phone', () => {
  for (const s of screens) {
    test(`${s.name}, ${s.width} x ${s.height} at ${s.scale}: the picture ${s.picture.join(' x ')}, every button beside it`,
      async (t) => {
        const page = await openPhone(t, s.width, s.height, s.scale);
        const picture = await box(page, '#screen');
        assert.ok(Math.abs(picture.width - s.picture[0]) < 0.5 && Math.abs(picture.height - s.picture[1]) < 0.5,
          `the picture is ${picture.width} x ${picture.height}`);
        assert.ok(picture.x >= 0 && picture.y >= 0 && picture.x + picture.width <= s.width &&
          picture.y + picture.height <= s.height, `the picture ${JSON.stringify(picture)} is off the screen`);
        const seen = [];
        for (const selector of buttons) {
          const b = await box(page, `#touch ${selector}`);
          assert.ok(b && b.x >= 0 && b.y >= 0 && b.x + b.width <= s.width && b.y + b.height <= s.height,
            `the button ${selector} ${JSON.stringify(b)} is off the screen`);
          assert.ok(!overlap(b, picture), `the button ${selector} ${JSON.stringify(b)} covers the picture`);
          for (const [other, o] of seen) assert.ok(!overlap(b, o), `the buttons ${selector} and ${other} overlap`);
          seen.push([selector, b]);
        }
        // The bar is below the picture's screen, and scrolled to.
        assert.ok((await box(page, '#bar')).y >= s.height, 'the bar takes the picture\'s room');
        await page.locator('#bar').scrollIntoViewIfNeeded();
        const bar = await box(page, '#bar');
        assert.ok(bar.y >= 0 && bar.y + bar.height <= s.height + 1, `the bar ${JSON.stringify(bar)} is not scrolled to`);
      });
  }

  test('the pause button pauses and goes on as P does, with the sign; the game never sees it', async (t) => {
    const page = await openPhone(t, 844, 390);
    await framesOn(page, 2);
    await page.tap('[data-action=pause]');
    assert.equal((await state(page)).paused, true, 'the button did not pause');
    assert.ok(await page.locator('#paused').isVisible(), 'no sign of the pause');
    assert.equal(await page.getAttribute('[data-action=pause]', 'aria-pressed'), 'true');
    const frames = (await state(page)).frames;
    await animationFrames(page, 10);
    assert.equal((await state(page)).frames, frames, 'frames ran while paused');
    await page.tap('[data-action=pause]');
    await framesOn(page, 2);
    assert.ok(await page.locator('#paused').isHidden(), 'the sign stays');
    // P and the button are one pause: P pauses, the button goes on.
    await page.keyboard.press('p');
    assert.equal(await page.getAttribute('[data-action=pause]', 'aria-pressed'), 'true');
    await page.tap('[data-action=pause]');
    await framesOn(page, 2);
    assert.deepEqual(recordedEvents(await recording(page)), []);
  });

  test('the sound button turns the sound off and on as M does, with the SOUND OFF sign', async (t) => {
    const page = await openPhone(t, 360, 640);
    const muted = () => page.evaluate(() => window.vantrel.sound.muted);
    assert.ok(await page.locator('#muted').isHidden());
    await page.tap('[data-action=sound]');
    assert.equal(await muted(), true, 'the button did not turn the sound off');
    assert.ok(await page.locator('#muted').isVisible(), 'no SOUND OFF sign');
    assert.equal(await page.getAttribute('[data-action=sound]', 'aria-pressed'), 'true');
    await page.tap('[data-action=sound]');
    assert.equal(await muted(), false, 'the button did not turn the sound on');
    assert.ok(await page.locator('#muted').isHidden(), 'the SOUND OFF sign stays');
    await page.keyboard.press('m');
    assert.equal(await page.getAttribute('[data-action=sound]', 'aria-pressed'), 'true');
    assert.deepEqual(recordedEvents(await recording(page)), []);
  });

  test('the ghost button hides the ghost and shows it again, as G does', async (t) => {
    const page = await openPhone(t, 844, 390);
    // A best lap kept, raced as the ghost from the next drive on.
    await page.evaluate(([k]) => window.vantrel.runFrames(k, 1100, 1, true), [lapKeys]);
    await page.tap('#again');
    await page.waitForFunction(() => window.vantrel.state().running && window.vantrel.ghost !== null);
    // Throttle held past the line, where the ghost starts its lap beside the
    // car; the ghost button tapped twice on the way.
    const up = page.locator('#touch [data-key=up]');
    await up.dispatchEvent('pointerdown', { pointerId: 7, isPrimary: true });
    await framesOn(page, 40);
    await page.tap('#touch [data-key=ghost]');
    await framesOn(page, 40);
    await page.tap('#touch [data-key=ghost]');
    await framesOn(page, 40);
    await up.dispatchEvent('pointerup', { pointerId: 7, isPrimary: true });
    await framesOn(page, 1);
    const script = await recording(page);
    assert.deepEqual(recordedEvents(script), ['0xE0', '+up', '0x22', '0xA2', '0x22', '0xA2', '0xE0', '-up'],
      `the drive's keys:\n${script}`);
    // The drive's keys again, frames at once, with and without the button's
    // G: hidden after the first tap, seen again after the second.
    // (A tap's press and release may come in one frame, on one line.)
    const lines = script.split('\n').filter((l) => l && !l.startsWith('#')).map((l) => l.split(/\s+/));
    const taps = lines.filter((l) => l.includes('0x22')).map((l) => Number(l[0]));
    assert.equal(taps.length, 2);
    // The keys without the G of the taps at `frames`.
    const withoutG = (...frames) => lines
      .map((l) => (frames.includes(Number(l[0])) ? l.filter((w) => w !== '0x22' && w !== '0xA2') : l))
      .filter((l) => l.length > 1).map((l) => l.join(' ')).join('\n') + '\n';
    const noG = withoutG(...taps);
    const screenAt = (keys, frames) => page.evaluate(([k, n]) =>
      window.vantrel.runFrames(k, n, 1, true).rgba, [keys, frames]);
    const differ = (keys, frames) => Promise.all([screenAt(keys, frames), screenAt(noG, frames)])
      .then(([a, b]) => firstDifference(Buffer.from(a, 'base64'), Buffer.from(b, 'base64')));
    assert.notEqual(await differ(script, taps[0] + 10), null, 'the ghost is still there after the first tap');
    assert.equal(await differ(script, taps[1] + 10), null, 'the ghost is not back after the second tap');
    // Where it is back, it is seen: the first tap alone hides it there still.
    assert.notEqual(await differ(withoutG(taps[1]), taps[1] + 10), null, 'no ghost to see after the second tap');
  });

  test('the tracks button opens the menu as T does; a tap on a track drives it from the runner\'s first frame',
    { skip: !existsSync(nativeRunner) && `no native runner at ${nativeRunner}` }, async (t) => {
      const page = await openPhone(t, 844, 390);
      const tracks = '#touch [data-action=tracks]';
      const menuOpen = () => page.evaluate(() => window.vantrel.menu.open);
      await page.tap(tracks);
      assert.equal(await menuOpen(), true, 'the button did not open the menu');
      assert.equal(await page.getAttribute(tracks, 'aria-pressed'), 'true');
      await page.waitForFunction(() => window.vantrel.state().paused);
      // While it is open the buttons' keys are the menu's: the car stands.
      const up = page.locator('#touch [data-key=up]');
      await up.dispatchEvent('pointerdown', { pointerId: 3, isPrimary: true });
      await up.dispatchEvent('pointerup', { pointerId: 3, isPrimary: true });
      await page.tap(tracks);
      assert.equal(await menuOpen(), false, 'the button did not close the menu');
      await framesOn(page, 3);
      assert.deepEqual(recordedEvents(await recording(page)), [], 'a button under the menu reached the game');

      await page.tap(tracks);
      await page.tap('#menu-tracks li:nth-child(2)');
      await page.waitForFunction(() => !window.vantrel.menu.open && document.getElementById('track').value === '2' &&
        window.vantrel.firstScreen !== null);
      execFileSync(nativeRunner, ['--track', '2', '--frames', '1', '--png', '0:first2.png'], { cwd: fx.work, stdio: 'pipe' });
      assert.equal(firstDifference(Buffer.from(await page.evaluate(() => window.vantrel.firstScreen), 'base64'),
        readPng(join(fx.work, 'first2.png')).rgba), null, 'the page\'s first frame of track 2 is not the runner\'s');
      assert.deepEqual(await page.evaluate(() => window.vantrel.ghosts), []);

      // A track's own button races its author lap (as R), the close button closes (as T).
      await page.tap(tracks);
      await page.tap('#menu-tracks li:nth-child(3) button.author');
      await page.waitForFunction(() => !window.vantrel.menu.open && document.getElementById('track').value === '3' &&
        window.vantrel.ghosts[0]?.name === 'author');
      await page.tap(tracks);
      await page.tap('#menu-close');
      assert.equal(await menuOpen(), false, 'the close button did not close the menu');
      assert.equal(await page.getAttribute(tracks, 'aria-pressed'), 'false');
      await framesOn(page, 3);
      assert.equal(await page.$eval('#track', (s) => s.value), '3');
    });
});
